/*
 * Decides what a path chosen by the player holds, and unpacks a console package into the game
 * folder. Inspect sorts the choice into folder or file and returns a Source with either a usable
 * path or a message. Extract hands a package to Unpacker, which lists its entries, moves the
 * executable to the end and copies file after file through one buffer. Progress is shared with
 * whoever watches: the worker counts bytes in atomics, and a failure goes through Fail, which
 * stores its message under the mutex before it reports the end.
 */
#include "varnok/files/install/game_install.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "qor/base/bits.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "varnok/app/info/game_folder.h"
#include "varnok/files/install/stfs.h"

QOR_DEFINE_STRING(
    install_game, "", "VARNOK",
    "Install the game from this package (or a folder holding it) into the game folder, then exit");

namespace varnok::install {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSmallestPackage = 65536;
// A write for each block would cost more than reading them does.
constexpr size_t kWriteSize = 32 * Stfs::kBlockSize;

std::optional<fs::path> FindPackage(const fs::path& folder) {
  // The first package with Varnok's title wins, so one in the nested content folders is preferred
  // to one lying directly in the chosen folder.
  for (const fs::path& place : {folder / "4E2B7D30" / "000D0000", folder / "000D0000", folder}) {
    for (const fs::path& file : qor::ListFolder(place)) {
      // A file whose size cannot be read counts as 0 bytes and is skipped like a small one,
      // without being opened.
      if (qor::FileSize(file).value_or(0) < kSmallestPackage) continue;
      std::string ignored;
      const std::optional<Stfs> package = Stfs::Open(file, ignored);
      if (package && package->title_id() == kTitleId) return file;
    }
  }
  return std::nullopt;
}

Source InspectPackage(const fs::path& file) {
  std::string message;
  const std::optional<Stfs> package = Stfs::Open(file, message);
  if (!package) return {.message = message};
  if (package->title_id() != kTitleId) {
    return {.message =
                fmt::format("This package is another game (title {:08X}), not Varnok (4E2B7D30).",
                            package->title_id())};
  }
  return {.usable = true, .path = file, .name = package->display_name()};
}

Source InspectFolder(const fs::path& folder) {
  // The order settles mixed folders: another game's folder is refused even if a Varnok package
  // lies in it, and an installed game is reported before a package is looked for.
  if (OtherGame(folder)) {
    return {.message =
                fmt::format("That folder holds another game (title {:08X}), not Varnok (4E2B7D30).",
                            XexTitleId(folder / kExecutableName))};
  }
  if (Installed(folder)) {
    return {.usable = true, .installed = true, .path = folder, .name = "Varnok"};
  }
  if (const std::optional<fs::path> package = FindPackage(folder)) return InspectPackage(*package);
  // Neither the executable nor a package can be found in a folder that cannot be read.
  if (const FolderProbe probe = ProbeFolder(folder);
      probe.found == FolderProbe::Found::kUnreadable) {
    return {.message = fmt::format("That folder could not be read ({}).", probe.error.message())};
  }
  return {.message =
              "No Varnok package in that folder. Select the package file itself (in "
              "4E2B7D30\\000D0000)."};
}

bool IsExecutable(const Stfs::Entry& entry) {
  // The path is relative to the package's root, so a file of the same name in a subfolder does not
  // match.
  return !entry.folder && entry.path == kExecutableName;
}

// One call of Extract.
class Unpacker {
 public:
  Unpacker(const fs::path& game_dir, Progress& progress)
      : game_dir_(game_dir), progress_(progress) {}

  bool Run(const fs::path& package_path) {
    std::string message;
    package_ = Stfs::Open(package_path, message);
    if (!package_) return Fail(message);
    std::vector<Stfs::Entry> entries = package_->ReadEntries();
    // ReadEntries returns nothing for a damaged table, so this catches that as well as a package
    // without the executable, before anything is written.
    if (std::ranges::none_of(entries, IsExecutable)) {
      return Fail("The package's file list cannot be read.");
    }

    uint64_t total_bytes = 0;
    for (const Stfs::Entry& entry : entries) total_bytes += entry.folder ? 0 : entry.size;
    progress_.total_bytes = total_bytes;
    // The executable is what makes a folder count as installed.
    std::ranges::stable_partition(entries, std::not_fn(IsExecutable));
    for (const Stfs::Entry& entry : entries) {
      if (!Unpack(entry)) return false;
    }
    QOR_LOG_INFO("VN install: {} files, {} MB from {} into {}", entries.size(), total_bytes >> 20,
                 package_path.filename().native(), game_dir_.native());
    progress_.finished = true;
    return true;
  }

 private:
  bool Unpack(const Stfs::Entry& entry) {
    const fs::path target = game_dir_ / entry.path;
    qor::CreateFolders(entry.folder ? target : target.parent_path());
    if (entry.folder) return true;
    return IsExecutable(entry) ? WriteAtomically(entry, target) : WriteInPlace(entry, target);
  }

  bool WriteAtomically(const Stfs::Entry& entry, const fs::path& target) {
    qor::AtomicFile file(target);
    if (!file.ok()) return FailToOpen(entry);
    // Commit is reached only after a full copy. Copy reports its own failures; a failed Commit is
    // reported by FailToWrite, which also makes the result false.
    return Copy(entry, [&](std::span<const uint8_t> bytes) { return file.Write(bytes); }) &&
           (file.Commit() || FailToWrite(entry));
  }

  bool WriteInPlace(const Stfs::Entry& entry, const fs::path& target) {
    qor::filesystem::UniqueFile file = qor::filesystem::OpenFile(target, "wb");
    if (!file) return FailToOpen(entry);
    const int fd = fileno(file.get());
    // WriteAll goes straight to the descriptor, past the stream's buffer. Closing can still report
    // a failed write, so its result counts, and release() gives up ownership so that the file is
    // not closed twice.
    return Copy(entry, [&](std::span<const uint8_t> bytes) { return qor::WriteAll(fd, bytes); }) &&
           (std::fclose(file.release()) == 0 || FailToWrite(entry));
  }

  template <typename Write>
  bool Copy(const Stfs::Entry& entry, Write write) {
    // The block count must cover the size: 10,000 bytes need 3 blocks (12,288), while 2 (8,192)
    // are refused. An empty file passes, skips the loop and is created without its first block
    // being read.
    if (uint64_t{entry.block_count} * Stfs::kBlockSize < entry.size) return FailCutShort(entry);
    std::optional<uint32_t> block = entry.first_block;
    for (size_t remaining = entry.size; remaining > 0;) {
      // A file of 300,000 bytes is copied in pieces of 131,072, 131,072 and 37,856. Only the last
      // piece can end inside a block, so ReadBlocks may round its block count up without skipping
      // data.
      const std::span<uint8_t> bytes = std::span(buffer_).first(std::min(remaining, kWriteSize));
      if (!ReadBlocks(entry, block, bytes)) return FailCutShort(entry);
      if (!write(bytes)) return FailToWrite(entry);
      progress_.done_bytes += bytes.size();
      remaining -= bytes.size();
    }
    return true;
  }

  // Leaves `block` at the one after those read. Blocks that follow one another are read at once
  // as far as the next table of hashes.
  bool ReadBlocks(const Stfs::Entry& entry, std::optional<uint32_t>& block,
                  std::span<uint8_t> bytes) const {
    while (!bytes.empty()) {
      // The link after a file's last block is looked up too, but an empty result matters only
      // here, when more bytes are wanted.
      if (!block) return false;
      // A consecutive file that starts at block 160 gets 10 blocks from the first read, up to the
      // table before block 170. The second read goes on at 170 with the other 22 of a full piece.
      const uint32_t blocks = entry.consecutive ? Stfs::BlocksBeforeTable(*block) : 1;
      const size_t size = std::min<uint64_t>(bytes.size(), uint64_t{blocks} * Stfs::kBlockSize);
      if (package_->ReadBlock(*block, bytes.first(size)) < size) return false;
      const uint32_t read = qor::DivRoundUp(size, Stfs::kBlockSize);
      block = entry.consecutive ? *block + read : package_->NextBlock(*block);
      bytes = bytes.subspan(size);
    }
    return true;
  }

  bool FailToOpen(const Stfs::Entry& entry) {
    return Fail("Cannot write " + entry.path.native() +
                " (is the folder writable and the disk not full?).");
  }
  bool FailToWrite(const Stfs::Entry& entry) {
    return Fail("Cannot write " + entry.path.native() + " (is the disk full?).");
  }
  bool FailCutShort(const Stfs::Entry& entry) {
    return Fail("The package is cut short (" + entry.path.native() + ").");
  }

  bool Fail(const std::string& message) {
    QOR_LOG_ERROR("VN install: {}", message);
    // The message and `failed` are set before `finished`, so a reader that sees `finished` finds
    // the outcome complete.
    std::lock_guard lock(progress_.mutex);
    progress_.message = message;
    progress_.failed = true;
    progress_.finished = true;
    return false;
  }

  // Both references must outlive the Unpacker, which lasts for one call of Extract.
  const fs::path& game_dir_;
  Progress& progress_;
  std::optional<Stfs> package_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kWriteSize);
};

int PrintOutcome(bool installed, std::string_view text) {
  fmt::print("{}: {}\n", installed ? "installed" : "error", text);
  std::fflush(stdout);
  return installed ? 0 : 1;
}

}  // namespace

Source Inspect(const fs::path& chosen) {
  const fs::path path = chosen.filename() == kExecutableName ? chosen.parent_path() : chosen;
  return qor::IsFolder(path) ? InspectFolder(path) : InspectPackage(path);
}

bool Extract(const fs::path& package, const fs::path& game_dir, Progress& progress) {
  return Unpacker(game_dir, progress).Run(package);
}

int InstallFromCommandLine(const fs::path& game_dir) {
  const Source source = Inspect(FLAGS_install_game.Get());
  if (!source.usable) return PrintOutcome(false, source.message);
  if (source.installed) return PrintOutcome(true, source.path.native());
  // std::thread copies its arguments, and a Progress cannot be copied, hence the reference
  // wrappers. The join keeps the referenced objects alive until the worker is done, and lets the
  // message be read below without the mutex.
  Progress progress;
  // An install runs on a worker thread of its own, wherever it is started from.
  std::thread(Extract, std::cref(source.path), std::cref(game_dir), std::ref(progress)).join();
  if (progress.failed) return PrintOutcome(false, progress.message);
  return PrintOutcome(true, game_dir.native());
}

}  // namespace varnok::install
