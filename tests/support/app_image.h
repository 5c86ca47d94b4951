// What tests of AppImages need to know of the machine that they run on.
#pragma once

#include <filesystem>

namespace test {

// Whether the runtime of `app_image` can mount its image here: it names the folder once it has.
bool CanMount(const std::filesystem::path& app_image);

}  // namespace test
