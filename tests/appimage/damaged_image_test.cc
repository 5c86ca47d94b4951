// A small AppImage with each byte of its image's metadata inverted in turn, started in each of the
// runtime's three ways: every byte of the super block and of the tables from the inode table to
// the image's end. With the digests that a release carries, each start is refused as damaged;
// without them, no start ends by a signal or hangs. Either way nothing of the start is left.
#include <dirent.h>
#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <set>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/app_image.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDamaged[] = "cannot start: the AppImage is damaged: download it again";

constexpr char kAppRun[] = "#!/bin/sh\necho started; exit 7\n";

const std::vector<std::string> kModes[] = {
    {"--help"}, {"--appimage-extract-and-run", "--help"}, {"--appimage-extract"}};

struct Form {
  const char* name;
  bool digests;
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

const Form kForms[] = {{"WithDigests", true}, {"WithoutDigests", false}};

uint64_t LittleAt(const std::string& bytes, size_t at) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

class DamagedImage : public testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    MakeImage(kAppRun, "usr/lib/libgame.so",
              {"-comp", "lz4", "-Xhc", "-b", "128K", "-noD", "-noF"});
  }

  // The AppImage of a folder that holds `app_run`, 70,000 bytes in the file `data` and, unless
  // `alone`, a few small files and a link, its image made with `image_options`.
  void MakeImage(std::string_view app_run, const fs::path& data,
                 const std::vector<std::string>& image_options, bool alone = false) {
    const test::TempDir app_dir;
    fs::permissions(app_dir.Write("AppRun", app_run), fs::perms(0755));
    app_dir.Write(data, std::string(70000, 'x'));
    if (!alone) {
      app_dir.Write("usr/share/game/levels/first.txt", "first level");
      app_dir.Write("usr/share/game/levels/second.txt", "second level");
      fs::create_directory_symlink("usr/lib", app_dir / "lib");
    }
    ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image_, image_options, GetParam().digests),
              "");
    image_ = qor::ReadTextFile(app_image_).value();
    // The image follows the runtime's bytes, which the maker keeps as they are: known so even of
    // an image that the runtime refuses, with every option.
    offset_ = fs::file_size(fs::path(test::BinaryDir()) / "appimage_runtime");
  }

  void WriteDamaged(size_t place) const {
    std::string damaged = image_;
    damaged[offset_ + place] = static_cast<char>(~damaged[offset_ + place]);
    WriteAppImage(damaged);
  }

  void WriteAppImage(const std::string& damaged) const {
    qor::AtomicFile file(app_image_);
    file.Write(std::span(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()));
    file.SetPermissions(fs::perms(0755));
    ASSERT_TRUE(file.Commit());
  }

  // The image's offsets of its super block and of its metadata tables.
  std::vector<size_t> MetadataPlaces() const {
    std::vector<size_t> places;
    for (size_t at = 0; at < 96; ++at) places.push_back(at);
    const uint64_t used = LittleAt(image_, offset_ + 40);
    for (uint64_t at = LittleAt(image_, offset_ + 64); at < used; ++at) places.push_back(at);
    return places;
  }

  qor::ProcessResult Start(const std::vector<std::string>& mode,
                           const std::vector<std::string>& more_environment = {}) const {
    std::vector<std::string> arguments = {app_image_};
    arguments.insert(arguments.end(), mode.begin(), mode.end());
    std::vector<std::string> environment{"TMPDIR=" + temporary_.path().native(),
                                         "PATH=/usr/bin:/bin"};
    environment.insert(environment.end(), more_environment.begin(), more_environment.end());
    return qor::RunProcess({.arguments = arguments,
                            .environment = environment,
                            .folder = work_.path(),
                            .capture_output = true,
                            .merge_errors = true})
        .value();
  }

  // What the start left: folders of its own and mounts.
  int Leftovers() const {
    std::ifstream mountinfo("/proc/self/mountinfo");
    const std::string mounts(std::istreambuf_iterator<char>(mountinfo), {});
    for (const fs::path& unpacked : qor::ListFolder(work_.path())) fs::remove_all(unpacked);
    return static_cast<int>(qor::ListFolder(temporary_.path()).size()) +
           static_cast<int>(qor::Contains(mounts, " " + temporary_.path().native() + "/"));
  }

  const test::TempDir folder_, temporary_, work_;
  const fs::path app_image_ = folder_ / "Small.AppImage";
  std::string image_;
  size_t offset_ = 0;
  const bool can_mount_ = test::CanMount();
};

TEST_P(DamagedImage, EveryInvertedByteOfTheMetadataEndsTheStartSoundly) {
  int refused = 0, starts = 0;
  for (const size_t place : MetadataPlaces()) {
    WriteDamaged(place);
    for (const std::vector<std::string>& mode : kModes) {
      if (mode.size() == 1 && mode[0] == "--help" && !can_mount_) continue;
      const qor::ProcessResult run = Start(mode);
      const std::string where = "byte " + std::to_string(place) + ", " + mode[0] + ": ";
      ++starts;
      if (GetParam().digests) {
        EXPECT_EQ(run.exit_code, 1) << where << run.output;
        EXPECT_THAT(run.output, testing::HasSubstr(kDamaged)) << where;
      } else {
        // Refused, or, where the byte leaves an image that holds together, run or unpacked.
        EXPECT_THAT(run.exit_code, testing::AnyOf(0, 1, 7, 127)) << where << run.output;
      }
      refused += qor::Contains(run.output, kDamaged);
      ASSERT_EQ(Leftovers(), 0) << where << run.output;
    }
  }
  std::cout << refused << " of " << starts << " starts were refused as damaged\n";
}

// Images compressed with each of squashfs's compressors, and with one that squashfs does not know:
// the runtime runs and unpacks those that it reads, and names the way of the others, in each way of
// starting. A damaged id, which the digests that a release carries find, is damage.
TEST_P(DamagedImage, AnImageCompressedInAWayThatTheRuntimeCannotReadIsNamedSo) {
  constexpr char kReads[] = "(it reads gzip, lzo, xz, lz4 and zstd).\n";
  const std::string lzma = std::string(
                               "cannot start: the AppImage is compressed with lzma, which "
                               "this runtime cannot read ") +
                           kReads;
  const std::string unknown = GetParam().digests
                                  ? std::string(kDamaged) + ".\n"
                                  : std::string(
                                        "cannot start: the AppImage is compressed with "
                                        "squashfs compressor 9, which this runtime does "
                                        "not know ") +
                                        kReads;
  const struct {
    const char* compressor;
    // The id written over the one that mksquashfs wrote, where it is not 0.
    uint16_t id;
    // Empty where the image starts.
    std::string refusal;
  } kCompressions[] = {
      {"gzip", 0, ""}, {"lzo", 0, ""},    {"xz", 0, ""},        {"lz4", 0, ""},
      {"zstd", 0, ""}, {"lzma", 0, lzma}, {"gzip", 9, unknown},
  };
  for (const auto& compression : kCompressions) {
    MakeImage(kAppRun, "data", {"-comp", compression.compressor});
    if (compression.id != 0) {
      std::string patched = image_;
      std::memcpy(patched.data() + offset_ + 20, &compression.id, sizeof compression.id);
      WriteAppImage(patched);
    }
    for (const std::vector<std::string>& mode : kModes) {
      if (mode.size() == 1 && mode[0] == "--help" && !can_mount_) continue;
      const qor::ProcessResult run = Start(mode);
      const std::string where =
          fmt::format("{} as {}, {}: ", compression.compressor, compression.id, mode[0]);
      if (compression.refusal.empty()) {
        EXPECT_EQ(run.exit_code, mode[0] == "--appimage-extract" ? 0 : 7) << where << run.output;
      } else {
        EXPECT_EQ(run.exit_code, 1) << where << run.output;
        EXPECT_EQ(run.output, app_image_.native() + " " + compression.refusal) << where;
      }
      ASSERT_EQ(Leftovers(), 0) << where << run.output;
    }
  }
}

// Where the runtime carries the image's two digests: the only run of 128 hexadecimal digits in the
// ELF part.
size_t CarriedDigestsAt(const std::string& bytes, size_t end) {
  constexpr std::string_view kHex = "0123456789abcdef";
  for (size_t at = 0, run = 0; at < end; ++at) {
    run = kHex.find(bytes[at]) == std::string_view::npos ? 0 : run + 1;
    if (run == 128) return at + 1 - run;
  }
  return std::string::npos;
}

// The digests' own bytes damaged, the image untouched: a digest cut short or gone, beside one that
// is there, is refused as damage rather than taken for an AppImage made without digests, which
// still starts.
TEST_P(DamagedImage, DamagedCarriedDigestsAreRefusedAndMissingOnesStart) {
  if (!GetParam().digests) GTEST_SKIP() << "the AppImage carries no digests";
  const size_t digests = CarriedDigestsAt(image_, offset_);
  ASSERT_NE(digests, std::string::npos);
  struct Damage {
    const char* name;
    size_t from, count;
  } const kDamages[] = {{"metadata digest gone", 0, 64},
                        {"image digest gone", 64, 64},
                        {"metadata digest cut", 20, 44},
                        {"image digest cut", 127, 1},
                        {"both gone", 0, 128}};
  for (const Damage& damage : kDamages) {
    std::string damaged = image_;
    damaged.replace(digests + damage.from, damage.count, damage.count, '\0');
    WriteAppImage(damaged);
    const bool missing = damage.count == 128;
    for (const std::vector<std::string>& mode : kModes) {
      if (mode.size() == 1 && mode[0] == "--help" && !can_mount_) continue;
      const qor::ProcessResult run = Start(mode);
      const std::string where = std::string(damage.name) + ", " + mode[0] + ": ";
      EXPECT_EQ(run.exit_code, missing ? (mode[0] == "--appimage-extract" ? 0 : 7) : 1)
          << where << run.output;
      EXPECT_EQ(qor::Contains(run.output, kDamaged), !missing) << where << run.output;
      ASSERT_EQ(Leftovers(), 0) << where << run.output;
    }
  }
}

// A byte of a file's compressed block, which no digest checks at the start: the program's reads
// of the file fail, and the runtime says that the AppImage is damaged. An unpacking stops there.
TEST_P(DamagedImage, AFileWhoseBlockIsDamagedFailsItsReadsAsDamage) {
  constexpr char kReader[] = "#!/bin/sh\ncat \"$APPDIR/data\" >/dev/null || exit 3\necho read\n";
  MakeImage(kReader, "data", {"-comp", "gzip", "-no-fragments"}, /*alone=*/true);
  // The data file's block follows AppRun's, whose name sorts first, and ends where the inode table
  // begins.
  WriteDamaged(LittleAt(image_, offset_ + 64) - 10);
  constexpr char kUnreadable[] = " at 0 of a file: the AppImage is damaged: download it again";
  if (can_mount_) {
    const qor::ProcessResult mounted = Start({});
    EXPECT_EQ(mounted.exit_code, 3) << mounted.output;
    EXPECT_THAT(mounted.output, testing::HasSubstr(kUnreadable));
    EXPECT_THAT(mounted.output, testing::HasSubstr("Input/output error"));
  }
  const qor::ProcessResult unpacked = Start({"--appimage-extract-and-run"});
  EXPECT_EQ(unpacked.exit_code, 1) << unpacked.output;
  EXPECT_THAT(unpacked.output,
              testing::HasSubstr("/data: cannot read: the AppImage is damaged: download it again"));
  EXPECT_THAT(unpacked.output, testing::Not(testing::HasSubstr("read\n")));
  const qor::ProcessResult kept = Start({"--appimage-extract"});
  EXPECT_EQ(kept.exit_code, 1) << kept.output;
  // The whole image's digest, where the AppImage carries it, refuses before anything is unpacked.
  const bool digests = GetParam().digests;
  EXPECT_THAT(kept.output,
              testing::HasSubstr(digests ? "cannot unpack: the AppImage is damaged"
                                         : "/data: cannot read: the AppImage is damaged"));
  // No part of the image is left to be taken for the whole: not AppRun, nor an empty data.
  EXPECT_THAT(qor::ListFolder(work_.path()), testing::IsEmpty()) << kept.output;

  // A folder that was there keeps what it held, but for the file that the unpacking replaced.
  const fs::path root = work_ / "squashfs-root";
  work_.Write(root / "data", "earlier");
  work_.Write(root / "notes.txt", "the player's");
  work_.Write(root / "usr/share/old.txt", "earlier");
  work_.Write(root / "AppRun", "earlier");
  const qor::ProcessResult into = Start({"--appimage-extract"});
  EXPECT_EQ(into.exit_code, 1) << into.output;
  EXPECT_EQ(qor::ReadTextFile(root / "data"), "earlier");
  EXPECT_EQ(qor::ReadTextFile(root / "notes.txt"), "the player's");
  EXPECT_EQ(qor::ReadTextFile(root / "usr/share/old.txt"), "earlier");
  EXPECT_EQ(qor::ReadTextFile(root / "AppRun"), digests ? "earlier" : kReader);
  EXPECT_EQ(qor::ListFolder(root).size(), 4u) << into.output;
  if (!digests) {
    EXPECT_THAT(into.output, testing::HasSubstr("but 1 file that was there before is its own now"));
  }
  EXPECT_EQ(Leftovers(), 0);
}

// An unpacking whose reads begin to fail once its first file is in place, past the digest of the
// whole image that a release carries: it leaves no part of the image behind.
TEST_P(DamagedImage, AnUnpackingWhoseReadsFailPartWayLeavesNothing) {
  MakeImage(kAppRun, "data", {"-comp", "gzip", "-no-fragments"}, /*alone=*/true);
  const fs::path root = work_ / "squashfs-root";
  const qor::ProcessResult run =
      Start({"--appimage-extract"},
            {"LD_PRELOAD=" VN_FAIL_READS, "VN_FAIL_READS=" + (root / "AppRun").native(),
             "VN_FAIL_READS_EVERYWHERE=1"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output,
              testing::HasSubstr("/data: cannot read: the AppImage is damaged: download it again"));
  EXPECT_THAT(run.output, testing::HasSubstr("removed " + root.native() + " again"));
  // Nothing of the image stays, so the list names nothing: not the file that was in place before
  // the failure, nor the one that failed.
  EXPECT_THAT(run.output, testing::Not(testing::HasSubstr((root / "AppRun").native() + "\n")));
  EXPECT_THAT(run.output, testing::Not(testing::HasSubstr((root / "data").native() + "\n")));
  EXPECT_THAT(qor::ListFolder(work_.path()), testing::IsEmpty());
  EXPECT_EQ(Leftovers(), 0);
}

// The lines of an unpacking's output that list its entries, which lie below `root`.
std::set<fs::path> Listed(const std::string& output, const fs::path& root) {
  std::set<fs::path> listed;
  for (const std::string_view line : qor::SplitLines(output)) {
    if (line.starts_with(root.native() + "/") && !qor::Contains(line, ": ")) listed.emplace(line);
  }
  return listed;
}

// Every file, folder and link below `root`.
std::set<fs::path> Below(const fs::path& root) {
  std::set<fs::path> below;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    below.insert(entry->path());
  }
  return below;
}

// What the unpacking lists is what is there once it has ended: every entry of a whole one, and
// after a failure only the entries of the image that stay, such as a file that was there before
// and holds the image's now, never one that it took back. Its reads fail, where they do, once it
// has unpacked the file `data`, which follows AppRun, and before the files that follow.
TEST_P(DamagedImage, AnUnpackingListsWhatIsThereOnceItHasEnded) {
  MakeImage(kAppRun, "data", {"-comp", "gzip", "-no-fragments"});
  const fs::path root = work_ / "squashfs-root";
  const struct {
    const char* name;
    bool failing;
    // With AppRun, which the image holds too, and a file of the player's.
    bool folder_there_before;
    int exit_code;
  } kCases[] = {
      {"whole", false, false, 0},
      {"failing into a new folder", true, false, 1},
      {"failing into a folder that was there", true, true, 1},
  };
  for (const auto& unpacking : kCases) {
    SCOPED_TRACE(unpacking.name);
    fs::remove_all(root);
    if (unpacking.folder_there_before) {
      work_.Write(root / "AppRun", "earlier");
      work_.Write(root / "notes.txt", "the player's");
    }
    std::vector<std::string> failing;
    if (unpacking.failing) {
      failing = {"LD_PRELOAD=" VN_FAIL_READS, "VN_FAIL_READS=" + (root / "data").native(),
                 "VN_FAIL_READS_EVERYWHERE=1"};
    }
    const qor::ProcessResult run = Start({"--appimage-extract"}, failing);
    EXPECT_EQ(run.exit_code, unpacking.exit_code) << run.output;
    std::set<fs::path> there = Below(root);
    there.erase(root / "notes.txt");
    EXPECT_EQ(Listed(run.output, root), there) << run.output;
    if (unpacking.failing) {
      EXPECT_FALSE(fs::exists(root / "data")) << run.output;
      EXPECT_EQ(fs::exists(root), unpacking.folder_there_before);
      if (unpacking.folder_there_before) {
        EXPECT_EQ(qor::ReadTextFile(root / "AppRun"), kAppRun);
      }
    } else {
      EXPECT_EQ(there.size(), 9u) << run.output;
    }
  }
  EXPECT_EQ(Leftovers(), 0);
}

// The AppImage mounted with its image's reads failing, past the check before the mount, from the
// moment that `failing` exists: its folder once it has mounted itself.
std::optional<qor::ChildProcess> MountFailing(const fs::path& app_image, const fs::path& temporary,
                                              const fs::path& failing, std::string& folder) {
  std::optional<qor::ChildProcess> mount = qor::ChildProcess::Start(
      {.arguments = {app_image, "--appimage-mount"},
       .environment = std::vector<std::string>{"TMPDIR=" + temporary.native(), "PATH=/usr/bin:/bin",
                                               "LD_PRELOAD=" VN_FAIL_READS,
                                               "VN_FAIL_READS=" + failing.native()},
       .capture_output = true,
       .merge_errors = true});
  for (std::array<uint8_t, 1> byte{}; mount && mount->Read(byte) == 1 && byte[0] != '\n';) {
    folder += static_cast<char>(byte[0]);
  }
  return mount;
}

// What the mount said until it ended.
std::string Unmount(qor::ChildProcess& mount) {
  mount.Signal(SIGTERM);
  std::string output = mount.ReadAll();
  EXPECT_EQ(mount.Wait(), 0) << output;
  return output;
}

constexpr char kListing[] = "could not list a folder: the AppImage is damaged: download it again";
constexpr char kAttributes[] =
    "could not read a file's attributes: the AppImage is damaged: download it again";
constexpr char kLookup[] =
    "could not look up a name in a folder: the AppImage is damaged: download it again";

// The image's file fails its reads once it is mounted, as a disk that has begun to fail: the
// attributes of a folder, its opening and listing and a lookup in it fail with an I/O error, and
// the runtime says that the AppImage is damaged for each.
TEST_P(DamagedImage, AFolderThatCannotBeReadOnceMountedFailsAsDamage) {
  if (!can_mount_) GTEST_SKIP() << "FUSE cannot be used here";
  const fs::path failing = folder_ / "failing";
  std::ofstream(failing) << "";
  std::string folder;
  std::optional<qor::ChildProcess> mount =
      MountFailing(app_image_, temporary_.path(), failing, folder);
  ASSERT_TRUE(mount);
  ASSERT_THAT(folder, testing::StartsWith(temporary_.path().native()));
  // The kernel asks for the attributes of the mount's folder at its first look.
  std::error_code looked_at;
  EXPECT_FALSE(fs::exists(fs::status(folder, looked_at)));
  EXPECT_EQ(looked_at.value(), EIO) << looked_at.message();
  errno = 0;
  EXPECT_EQ(opendir(folder.c_str()), nullptr);
  EXPECT_EQ(errno, EIO);
  std::string output = Unmount(*mount);
  EXPECT_THAT(output, testing::HasSubstr(kListing));
  EXPECT_THAT(output, testing::HasSubstr(kAttributes));

  // Opened while its reads held; listed and looked up in once they fail.
  fs::remove(failing);
  folder.clear();
  std::optional<qor::ChildProcess> remount =
      MountFailing(app_image_, temporary_.path(), failing, folder);
  ASSERT_TRUE(remount);
  DIR* opened = opendir(folder.c_str());
  ASSERT_NE(opened, nullptr) << strerror(errno);
  std::ofstream(failing) << "";
  errno = 0;
  EXPECT_EQ(readdir(opened), nullptr);
  EXPECT_EQ(errno, EIO);
  closedir(opened);
  std::error_code looked_up;
  EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder) / "AppRun", looked_up)));
  EXPECT_EQ(looked_up.value(), EIO) << looked_up.message();
  output = Unmount(*remount);
  EXPECT_THAT(output, testing::HasSubstr(kListing));
  EXPECT_THAT(output, testing::HasSubstr(kLookup));
  EXPECT_EQ(Leftovers(), 0);
}

// A link read once the image's file fails its reads, from blocks that the library no longer holds:
// the files looked up after the link's first read take the few places of its cache of metadata.
TEST_P(DamagedImage, ALinkThatCannotBeReadOnceMountedFailsAsDamage) {
  if (!can_mount_) GTEST_SKIP() << "FUSE cannot be used here";
  const test::TempDir app_dir;
  fs::permissions(app_dir.Write("AppRun", kAppRun), fs::perms(0755));
  constexpr int kFiles = 4000;
  for (int file = 0; file < kFiles; ++file) app_dir.Write(fmt::format("many/{}", file), "");
  fs::create_directory_symlink("many", app_dir / "link");
  ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image_, {}, GetParam().digests), "");
  const fs::path failing = folder_ / "failing";
  std::string folder;
  std::optional<qor::ChildProcess> mount =
      MountFailing(app_image_, temporary_.path(), failing, folder);
  ASSERT_TRUE(mount);
  const fs::path link = fs::path(folder) / "link";
  ASSERT_EQ(fs::read_symlink(link), "many");
  // Listed whole while its reads hold, in many answers.
  EXPECT_EQ(qor::ListFolder(fs::path(folder) / "many").size(), kFiles);
  for (int file = 0; file < kFiles; file += 10) {
    ASSERT_TRUE(fs::exists(fs::path(folder) / fmt::format("many/{}", file)));
  }
  std::ofstream(failing) << "";
  std::error_code read;
  EXPECT_EQ(fs::read_symlink(link, read), "");
  EXPECT_EQ(read.value(), EIO) << read.message();
  const std::string output = Unmount(*mount);
  EXPECT_THAT(output, testing::HasSubstr(
                          "could not read a link: the AppImage is damaged: download it again"));
  EXPECT_EQ(Leftovers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, DamagedImage, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form>& info) { return info.param.name; });

}  // namespace
