/*
 * Builds AppImages for tests and finds out whether this machine can mount them. A squashfs image
 * is made beside the target, its digests are patched into a section of the ELF runtime, and the
 * image is appended to the runtime before the whole is committed as one file. The digests are
 * computed from the image's own header fields, so they need the finished image.
 */
#include "tests/support/app_image.h"

// Has to come before the include, since libfuse's headers choose their API by it.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse_lowlevel.h>

#include <cstring>
#include <optional>

#include "appimage/image.h"
#include "appimage/sha256.h"
#include "qor/base/byte_order.h"
#include "qor/base/file.h"
#include "qor/base/process.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace test {

namespace {

// Copies the bytes, since `at` need not be aligned for T. The caller keeps `at` + sizeof(T) within
// `bytes`.
template <typename T>
T LittleAt(const std::string& bytes, size_t at) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Where the section `name` of the runtime lies in its file.
std::optional<size_t> SectionOffset(const std::string& elf, std::string_view name) {
  // The offsets are those of a 64-bit ELF header: the section table's place, the size and number
  // of its entries, and at 0x3E the index of the entry for the names.
  const auto table = LittleAt<uint64_t>(elf, 0x28);
  const auto entry_size = LittleAt<uint16_t>(elf, 0x3A);
  const auto count = LittleAt<uint16_t>(elf, 0x3C);
  const auto names_entry = table + LittleAt<uint16_t>(elf, 0x3E) * entry_size;
  const auto names = LittleAt<uint64_t>(elf, names_entry + 0x18);
  for (uint16_t index = 0; index < count; ++index) {
    const size_t entry = table + index * entry_size;
    // An entry starts with its name's offset among the names. The view ends at the name's
    // terminator, so a longer name with the same beginning does not match.
    if (std::string_view(elf.c_str() + names + LittleAt<uint32_t>(elf, entry)) == name) {
      return LittleAt<uint64_t>(elf, entry + 0x18);
    }
  }
  return std::nullopt;
}

std::string Sha256Of(std::string_view bytes) {
  Sha256 sha;
  Sha256Begin(&sha);
  Sha256Absorb(&sha, bytes.data(), bytes.size());
  char digits[kSha256Digits + 1];
  Sha256End(&sha, digits);
  return digits;
}

// What the release's maker writes into the runtime: the digests of the image's metadata and of
// the whole image.
void CarryDigests(std::string& elf, const std::string& image) {
  // The squashfs superblock holds the bytes in use at 40 and the start of the inode table at 64.
  // Padding that follows the bytes in use enters neither digest.
  const auto used = LittleAt<uint64_t>(image, 40);
  const auto inode_table = LittleAt<uint64_t>(image, 64);
  // The superblock joined to everything from the inode table on; the files' data between them is
  // left out.
  const std::string metadata =
      image.substr(0, kSquashfsSuperBlockSize) + image.substr(inode_table, used - inode_table);
  const std::string digests = Sha256Of(metadata) + Sha256Of(image.substr(0, used));
  // Replaces as many bytes as it writes, so nothing in the runtime moves. The section must have
  // room for both digests, one after the other; a runtime without the section throws here.
  elf.replace(SectionOffset(elf, ".image_sha256").value(), digests.size(), digests);
}

}  // namespace

// The probe runs once in a process, and later calls get the first answer.
bool CanMount() {
  static const bool can = [] {
    const TempDir folder;
    char program[] = "probe", option[] = "-o", options[] = "ro,nodev,nosuid";
    char* arguments[] = {program, option, options, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);
    const fuse_lowlevel_ops operations{};
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
    // Freed before the check, so that a failed session does not leak them.
    fuse_opt_free_args(&args);
    if (session == nullptr) return false;
    const bool mounted = fuse_session_mount(session, folder.path().c_str()) == 0;
    if (mounted) fuse_session_unmount(session);
    fuse_session_destroy(session);
    return mounted;
  }();
  return can;
}

std::string MakeAppImage(const std::filesystem::path& app_dir,
                         const std::filesystem::path& app_image,
                         const std::vector<std::string>& image_options, bool digests) {
  namespace fs = std::filesystem;
  const fs::path image = app_image.native() + ".squashfs";
  // Without -noappend, mksquashfs would add to an image that an earlier run left at this path.
  std::vector<std::string> arguments = {"mksquashfs", app_dir,  image,
                                        "-noappend",  "-quiet", "-no-progress"};
  arguments.insert(arguments.end(), image_options.begin(), image_options.end());
  const std::optional<qor::ProcessResult> made =
      qor::RunProcess({.arguments = arguments, .capture_output = true, .merge_errors = true});
  if (!made || made->exit_code != 0) return made ? made->output : "no mksquashfs";
  std::string bytes = qor::ReadTextFile(fs::path(BinaryDir()) / "appimage_runtime").value();
  // Bytes 8 to 10 of the ELF identification mark an AppImage of type 2. Three bytes replace three,
  // so the header's other offsets hold.
  bytes.replace(8, 3, "AI\x02");
  const std::string payload = qor::ReadTextFile(image).value();
  if (digests) CarryDigests(bytes, payload);
  bytes += payload;
  fs::remove(image);
  qor::AtomicFile file(app_image);
  file.Write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  file.SetPermissions(fs::perms(0755));
  return file.Commit() ? "" : "cannot write " + app_image.native();
}

}  // namespace test
