#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <numeric>

#include "qor/base/file.h"
#include "sample/tools/formats/package_writer.h"
#include "tests/support/own_process.h"
#include "tests/support/temp_dir.h"
#include "varnok/app/info/game_folder.h"
#include "varnok/files/install/game_install.h"

namespace varnok::install {
namespace {

namespace fs = std::filesystem;

// The package writer places the header in the first 0xB000 bytes and the first table of hashes
// in the block after it; the file table is the first data block.
constexpr size_t kFirstTable = 0xB000;
constexpr size_t kBlock = 4096;

// The few header fields of an executable that tell its title.
sample::Bytes Executable(size_t size = 64) {
  sample::Bytes bytes(size, 0x5A);
  const auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  std::fill_n(bytes.begin(), 64, 0);
  std::ranges::copy(std::string_view("XEX2"), bytes.begin());
  put(20, 1);
  put(24, 0x00040006);
  put(28, 40);
  put(52, kTitleId);
  return bytes;
}

sample::Bytes Pattern(size_t size, uint8_t seed) {
  sample::Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + seed + (i >> 12));
  return bytes;
}

// Every regular file below the folder, by its relative path.
std::map<std::string, sample::Bytes> Tree(const fs::path& folder) {
  std::map<std::string, sample::Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), folder).string()] = qor::ReadFile(entry.path()).value();
  }
  return files;
}

struct Outcome {
  bool installed;
  std::string message;
};

Outcome Install(const sample::Bytes& package, const fs::path& folder) {
  test::TempDir source;
  const fs::path file = source.Write("package", package);
  Progress progress;
  const bool installed = Extract(file, folder, progress);
  EXPECT_TRUE(progress.finished);
  EXPECT_EQ(progress.failed, !installed);
  std::lock_guard lock(progress.mutex);
  return {installed, progress.message};
}

TEST(Install, UnpacksEveryTreeAsItWasPacked) {
  std::vector<sample::NamedFile> files{
      {"data/level.bin", Pattern(200'000, 1)},
      // More than 170 blocks, so that its data runs through a second table of hashes.
      {"data/sub/big.bin", Pattern(170 * kBlock + 5, 2)},
      {"readme.txt", {'h', 'i'}},
      {"empty.txt", {}},
      {"exact.bin", Pattern(2 * kBlock, 3)},
      {"default.xex", Executable(3 * kBlock + 17)},
  };
  // With more than 64 records the file table takes two blocks.
  for (int i = 0; i < 70; ++i) files.push_back({"many/f" + std::to_string(i), Pattern(i, i)});
  std::map<std::string, sample::Bytes> expected;
  for (const auto& [name, bytes] : files) expected[name] = bytes;

  for (const bool doubled : {false, true}) {
    for (const bool scattered : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "doubled " << doubled << ", scattered " << scattered);
      test::TempDir game;
      const sample::Bytes package =
          sample::WritePackage(files, {.doubled_tables = doubled, .scattered = scattered});
      const Outcome outcome = Install(package, game.path());
      EXPECT_TRUE(outcome.installed) << outcome.message;
      EXPECT_TRUE(Installed(game.path()));
      EXPECT_TRUE(Tree(game.path()) == expected);
    }
  }
}

// A package of a folder "data" with the executable and one file "data/abcd".
struct Damage {
  const char* what;
  std::function<void(sample::Bytes&)> apply;
  const char* message;
};

sample::Bytes SmallPackage() {
  return sample::WritePackage({{"data/abcd", Pattern(5000, 9)}, {"default.xex", Executable(5000)}});
}

// The record of "data/abcd" is the second of the file table.
uint8_t* Record(sample::Bytes& package, int index) {
  return &package[kFirstTable + kBlock + 64 * index];
}

void Rename(sample::Bytes& package, std::string_view name, size_t length) {
  uint8_t* record = Record(package, 1);
  std::fill_n(record, 40, 0);
  std::ranges::copy(name.substr(0, std::min<size_t>(name.size(), 40)), record);
  record[40] = static_cast<uint8_t>((record[40] & 0xC0) | length);
}

TEST(Install, ADamagedPackageGetsItsMessageAndWritesNothingOutsideItsFolder) {
  constexpr const char* kList = "The package's file list cannot be read.";
  const std::vector<Damage> damages{
      {"a parent name", [](auto& p) { Rename(p, "..", 2); }, kList},
      {"a path", [](auto& p) { Rename(p, "../x", 4); }, kList},
      {"an absolute name", [](auto& p) { Rename(p, "/tmp", 4); }, kList},
      {"a backslash", [](auto& p) { Rename(p, "a\\b", 3); }, kList},
      {"a zero byte", [](auto& p) { Rename(p, std::string_view("a\0b", 3), 3); }, kList},
      {"one dot", [](auto& p) { Rename(p, ".", 1); }, kList},
      {"an empty name", [](auto& p) { Rename(p, "", 0); }, kList},
      {"a length past the name", [](auto& p) { Rename(p, "abcd", 63); }, kList},
      {"no blocks", [](auto& p) { std::fill_n(Record(p, 1) + 41, 3, 0); },
       "The package is cut short (data/abcd)."},
      {"too few blocks", [](auto& p) { Record(p, 1)[41] = 1; },
       "The package is cut short (data/abcd)."},
      {"a cut inside the executable",
       // Its second block holds 904 bytes, and the package ends 100 bytes into it.
       [](auto& p) { p.resize(p.size() - kBlock + 100); },
       "The package is cut short (default.xex)."},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    test::TempDir root;
    const fs::path game = root / "game";
    fs::create_directories(game);
    sample::Bytes package = SmallPackage();
    damage.apply(package);
    const Outcome outcome = Install(package, game);
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.message, damage.message);
    EXPECT_FALSE(Installed(game));
    // Neither the executable nor a part of it under another name.
    for (const auto& [name, bytes] : Tree(root.path())) {
      EXPECT_THAT(name, ::testing::Not(::testing::HasSubstr("xex")));
      EXPECT_THAT(name, ::testing::StartsWith("game/data/"));
    }
  }
}

TEST(Install, NoDamageToTheTablesWritesOutsideTheGameFolder) {
  const sample::Bytes whole = SmallPackage();
  test::TempDir root;
  const fs::path game = root / "game";
  // The first table of hashes, and the three records of the file table.
  std::vector<size_t> places;
  for (size_t at = kFirstTable; at < kFirstTable + 24 * 4; ++at) places.push_back(at);
  for (size_t at = kFirstTable + kBlock; at < kFirstTable + kBlock + 3 * 64; ++at) {
    places.push_back(at);
  }
  for (const size_t at : places) {
    for (const uint8_t flip : {0x01, 0x2E, 0x80, 0xFF}) {
      sample::Bytes damaged = whole;
      damaged[at] ^= flip;
      fs::remove_all(game);
      fs::create_directories(game);
      const Outcome outcome = Install(damaged, game);
      for (const auto& [name, bytes] : Tree(root.path())) {
        ASSERT_THAT(name, ::testing::StartsWith("game/")) << at << " " << int{flip};
        ASSERT_THAT(name, ::testing::Not(::testing::EndsWith(".tmp"))) << at;
      }
      if (outcome.installed) {
        EXPECT_TRUE(Installed(game)) << at;
      } else {
        EXPECT_FALSE(Installed(game)) << at << " " << outcome.message;
      }
    }
  }
}

TEST(Install, APackageWithoutTheExecutableWritesNothing) {
  for (const char* name : {"readme.txt", "data/default.xex"}) {
    test::TempDir game;
    const Outcome outcome = Install(
        sample::WritePackage({{"a.bin", Pattern(100, 1)}, {name, Executable()}}), game.path());
    EXPECT_FALSE(outcome.installed);
    EXPECT_EQ(outcome.message, "The package's file list cannot be read.");
    EXPECT_TRUE(fs::is_empty(game.path()));
  }
}

// Files of this process grow no larger than `bytes` while it lives, as on a disk that is full.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &before_);
    const rlimit limit{bytes, before_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() { setrlimit(RLIMIT_FSIZE, &before_); }

 private:
  rlimit before_{};
};

TEST(Install, AFullDiskIsReportedAndLeavesNoExecutable) {
  test::TempDir source, root;
  const fs::path package =
      source.Write("package", sample::WritePackage({{"data/big.bin", Pattern(100'000, 3)},
                                                    {"default.xex", Executable(300'000)}}));
  const fs::path game = root / "game";
  // Room for neither file, then for the first one only.
  for (const auto& [room, message] :
       {std::pair<rlim_t, std::string>{50'000, "Cannot write data/big.bin (is the disk full?)."},
        {200'000, "Cannot write default.xex (is the disk full?)."}}) {
    SCOPED_TRACE(message);
    fs::remove_all(game);
    fs::create_directories(game);
    Progress progress;
    bool installed;
    {
      const FullDisk full(room);
      installed = Extract(package, game, progress);
    }
    EXPECT_FALSE(installed);
    std::lock_guard lock(progress.mutex);
    EXPECT_EQ(progress.message, message);
    EXPECT_FALSE(Installed(game));
    for (const auto& [name, bytes] : Tree(root.path())) {
      EXPECT_THAT(name, ::testing::Not(::testing::HasSubstr("xex")));
    }
  }
}

TEST(Install, InspectTellsAPackageOfAnotherGameOrNoneFromOurs) {
  test::TempDir dir;
  const sample::Bytes ours = SmallPackage();
  const fs::path package = dir.Write("ours/4E2B7D30/000D0000/ABCDEF", ours);
  EXPECT_TRUE(Inspect(package).usable);
  const Source found = Inspect(dir / "ours");
  EXPECT_TRUE(found.usable && !found.installed);
  EXPECT_EQ(found.path, package);

  const Source other = Inspect(dir.Write(
      "other", sample::WritePackage({{"default.xex", Executable()}}, {.title_id = 0x41560817})));
  EXPECT_FALSE(other.usable);
  EXPECT_EQ(other.message, "This package is another game (title 41560817), not Varnok (4E2B7D30).");

  EXPECT_EQ(Inspect(dir.Write("text", "LIVE but short")).message,
            "This is not an Xbox 360 package.");
  fs::create_directories(dir / "empty");
  EXPECT_THAT(Inspect(dir / "empty").message, ::testing::StartsWith("No Varnok package"));
}

// A folder that cannot be read may hold the game or its package all the same. The superuser reads
// it, so a user without rights chooses it where the test has all rights.
TEST(Install, InspectSaysThatAFolderCannotBeReadRatherThanThatItHoldsNoPackage) {
  test::RunInOwnProcess([] {
    const test::TempDir dir;
    dir.Write("locked/4E2B7D30/000D0000/ABCDEF", SmallPackage());
    fs::permissions(dir / "locked", fs::perms::none);
    ASSERT_TRUE(test::DropRights(dir.path())) << "no user without rights";
    const Source locked = Inspect(dir / "locked");
    EXPECT_FALSE(locked.usable);
    EXPECT_EQ(locked.message, "That folder could not be read (Permission denied).");
    fs::permissions(dir / "locked", fs::perms::owner_all);
  });
}

}  // namespace
}  // namespace varnok::install
