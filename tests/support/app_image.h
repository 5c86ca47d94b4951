// What tests of AppImages need to know of the machine that they run on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// Whether FUSE can be used here as the runtime uses it: a file system of no files mounts
// read-only on a folder and unmounts. Nothing of an AppImage's own takes part, so that a runtime
// that refuses its image fails a test instead of skipping it.
bool CanMount();

// Makes `app_image`, executable: the runtime that the build made, marked as an AppImage's is and,
// when `digests`, carrying the digests of its image as the release's does, with the image of
// `app_dir` that mksquashfs makes with `image_options` behind it. What mksquashfs said when it
// failed, else empty.
std::string MakeAppImage(const std::filesystem::path& app_dir,
                         const std::filesystem::path& app_image,
                         const std::vector<std::string>& image_options = {}, bool digests = true);

}  // namespace test
