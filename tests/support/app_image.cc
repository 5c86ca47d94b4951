#include "tests/support/app_image.h"

#include <array>
#include <csignal>
#include <optional>

#include "qor/base/process.h"

namespace test {

bool CanMount(const std::filesystem::path& app_image) {
  std::optional<qor::ChildProcess> mount = qor::ChildProcess::Start(
      {.arguments = {app_image, "--appimage-mount"}, .capture_output = true});
  if (!mount) return false;
  std::array<uint8_t, 1> first{};
  const bool named = mount->Read(first) == 1 && first[0] == '/';
  mount->Signal(SIGTERM);
  return mount->Wait() == 0 && named;
}

}  // namespace test
