#include "tests/support/app_image.h"

#include <array>
#include <csignal>
#include <optional>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"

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

std::string MakeAppImage(const std::filesystem::path& app_dir,
                         const std::filesystem::path& app_image,
                         const std::vector<std::string>& image_options) {
  namespace fs = std::filesystem;
  const fs::path image = app_image.native() + ".squashfs";
  std::vector<std::string> arguments = {"mksquashfs", app_dir,  image,
                                        "-noappend",  "-quiet", "-no-progress"};
  arguments.insert(arguments.end(), image_options.begin(), image_options.end());
  const std::optional<qor::ProcessResult> made =
      qor::RunProcess({.arguments = arguments, .capture_output = true, .merge_errors = true});
  if (!made || made->exit_code != 0) return made ? made->output : "no mksquashfs";
  std::string bytes = qor::ReadTextFile(fs::path(BinaryDir()) / "appimage_runtime").value();
  bytes.replace(8, 3, "AI\x02");
  bytes += qor::ReadTextFile(image).value();
  fs::remove(image);
  qor::AtomicFile file(app_image);
  file.Write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  file.SetPermissions(fs::perms(0755));
  return file.Commit() ? "" : "cannot write " + app_image.native();
}

}  // namespace test
