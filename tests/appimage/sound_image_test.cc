// AppImages of the sizes and shapes that mksquashfs makes, each started mounted and unpacked: its
// AppRun finds every folder, file and link as the folder that the image was made of holds them.
// And the damage that only the runtime's own walk of the tree can find, in AppImages that carry no
// digests of their image, ends each start as damage.
#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "qor/base/text.h"
#include "tests/support/app_image.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

// Lists what the folder holds, each file with its size, mode and checksum, each link with its
// target: the same text wherever the folder lies.
constexpr char kAppRun[] = R"(#!/bin/sh
cd "$APPDIR" || exit 1
find . -type d -printf 'folder %p\n' -o -type f -printf 'file %p %s %m\n' \
  -o -type l -printf 'link %p %l\n' | LC_ALL=C sort
find . -type f -exec cksum {} + | LC_ALL=C sort
)";

// The options of mksquashfs with which the release makes its AppImage, but for the block size.
const std::vector<std::string> kReleaseStorage = {"-root-owned", "-no-xattrs", "-comp", "lz4",
                                                  "-Xhc",        "-noD",       "-noF"};

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// A file of `size` bytes of zeros, which the file system and the image both store as holes.
void WriteZeros(const test::TempDir& app_dir, const fs::path& name, uintmax_t size) {
  fs::resize_file(app_dir.Write(name, ""), size);
}

std::string RandomBytes(size_t size) {
  std::mt19937_64 random(size);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Many blocks in one file: a list of blocks that is much longer than the compressed inode table
// that holds it, and that runs across several of its metadata blocks.
void OneLargeZeroFile(const test::TempDir& app_dir) {
  WriteZeros(app_dir, "usr/lib/libgame.so", 24 << 20);
}

// Blocks stored as they are, each of the same size, and a tail in a fragment.
void OneLargeRandomFile(const test::TempDir& app_dir) {
  app_dir.Write("usr/lib/libgame.so", RandomBytes((3 << 20) + 1234));
}

// More entries in a folder than one header of a listing holds, more inodes than a metadata block
// holds, and folders nested deeper than any bound but their count.
void ManyFilesAndDeepFolders(const test::TempDir& app_dir) {
  for (int file = 0; file < 3000; ++file) {
    app_dir.Write(fmt::format("data/{}/{}.txt", file % 7, file), fmt::format("file {}", file));
  }
  std::string deep = "deep";
  for (int depth = 0; depth < 300; ++depth) deep += "/d";
  app_dir.Write(deep + "/bottom.txt", "at the bottom");
}

// Files on each side of a block's size, and empty; the longest name and link target that the
// system allows; a file with many names; and an empty folder.
void EveryKindOfFile(const test::TempDir& app_dir) {
  for (const uintmax_t size : {0, 1, 4095, 4096, 4097, 131071, 131072, 131073, 3 * 131072 + 5}) {
    app_dir.Write(fmt::format("sizes/{}", size), RandomBytes(size));
  }
  WriteZeros(app_dir, "sizes/holes", 5 * 131072);
  app_dir.Write("names/" + std::string(255, 'n'), "a long name");
  fs::create_symlink(std::string(4095, 't'), app_dir / "names/long-link");
  fs::create_symlink("../sizes/4096", app_dir / "names/link");
  const fs::path linked = app_dir.Write("links/0", "one file, many names");
  for (int name = 1; name < 200; ++name) {
    fs::create_hard_link(linked, app_dir / "links" / std::to_string(name));
  }
  fs::create_directories(app_dir / "empty");
}

// Starts `app_image` with `options` from `folder`, with `temporary` as its temporary folder.
qor::ProcessResult StartAppImage(const fs::path& app_image, const std::vector<std::string>& options,
                                 const fs::path& folder, const fs::path& temporary) {
  std::vector<std::string> arguments = {app_image};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return qor::RunProcess({.arguments = arguments,
                          .environment = std::vector<std::string>{"TMPDIR=" + temporary.native(),
                                                                  "PATH=/usr/bin:/bin"},
                          .folder = folder,
                          .capture_output = true,
                          .merge_errors = true})
      .value();
}

struct Shape {
  const char* name;
  std::function<void(const test::TempDir&)> fill;
  std::vector<std::string> options;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const Shape kShapes[] = {
    {"OneLargeZeroFile", OneLargeZeroFile, With(kReleaseStorage, {"-b", "4K"})},
    {"OneLargeZeroFileInTheReleasesBlocks", OneLargeZeroFile,
     With(kReleaseStorage, {"-b", "128K"})},
    {"OneLargeRandomFile", OneLargeRandomFile, {"-noD", "-b", "4K"}},
    {"ManyFilesAndDeepFolders", ManyFilesAndDeepFolders, {}},
    {"ManyFilesAndDeepFoldersUncompressed", ManyFilesAndDeepFolders, {"-noI", "-noD", "-noF"}},
    {"EveryKindOfFile", EveryKindOfFile, {}},
    {"EveryKindOfFileInTheReleasesStorage", EveryKindOfFile, kReleaseStorage},
    {"EveryKindOfFileUncompressed", EveryKindOfFile, {"-noI", "-noD", "-noF", "-no-exports"}},
    {"EveryKindOfFileWithoutFragments", EveryKindOfFile, {"-no-fragments"}},
    {"EveryKindOfFileAlwaysInFragments", EveryKindOfFile, {"-always-use-fragments"}},
    {"EveryKindOfFileInSmallBlocks", EveryKindOfFile, {"-b", "4K", "-comp", "zstd"}},
};

// The two ways in which the runtime gives its program its folder.
const std::vector<std::string> kStarts[] = {{}, {"--appimage-extract-and-run"}};

class SoundImage : public testing::TestWithParam<Shape> {
 protected:
  // What AppRun says of the folder that the image is made of.
  std::string Expected() const {
    const std::optional<qor::ProcessResult> listed = qor::RunProcess(
        {.arguments = {"/bin/sh", app_dir_ / "AppRun"},
         .environment =
             std::vector<std::string>{"APPDIR=" + app_dir_.path().native(), "PATH=/usr/bin:/bin"},
         .capture_output = true});
    EXPECT_TRUE(listed && listed->exit_code == 0);
    return listed ? listed->output : "";
  }

  qor::ProcessResult Start(const std::vector<std::string>& options) const {
    return StartAppImage(app_image_, options, folder_.path(), temporary_.path());
  }

  const test::TempDir app_dir_, folder_, temporary_;
  const fs::path app_image_ = folder_ / "Shaped.AppImage";
};

TEST_P(SoundImage, StartsMountedAndUnpackedWithEveryFileAsItWasMade) {
  fs::permissions(app_dir_.Write("AppRun", kAppRun), fs::perms(0755));
  GetParam().fill(app_dir_);
  ASSERT_EQ(test::MakeAppImage(app_dir_.path(), app_image_, GetParam().options), "");
  const std::string expected = Expected();
  ASSERT_THAT(expected, HasSubstr("file ./AppRun "));
  for (const std::vector<std::string>& options : kStarts) {
    if (options.empty() && !test::CanMount()) continue;
    SCOPED_TRACE(options.empty() ? "mounted" : options[0]);
    const qor::ProcessResult run = Start(options);
    EXPECT_EQ(run.exit_code, 0) << run.output.substr(0, 2000);
    EXPECT_TRUE(run.output == expected) << qor::Trim(run.output).substr(0, 2000);
    EXPECT_TRUE(qor::ListFolder(temporary_.path()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SoundImage, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

// An image of an empty folder, whose directory table is empty too: there is nothing to run, but
// it unpacks.
TEST(EmptyImage, UnpacksToAnEmptyFolder) {
  const test::TempDir app_dir, folder;
  const fs::path app_image = folder / "Empty.AppImage";
  ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image), "");
  const std::optional<qor::ProcessResult> run =
      qor::RunProcess({.arguments = {app_image, "--appimage-extract"},
                       .folder = folder.path(),
                       .capture_output = true,
                       .merge_errors = true});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, 0) << run->output;
  EXPECT_TRUE(fs::is_directory(folder / "squashfs-root"));
  EXPECT_TRUE(qor::ListFolder(folder / "squashfs-root").empty());
}

constexpr char kDamaged[] = "cannot start: the AppImage is damaged: download it again";

uint64_t LittleAt(const std::string& bytes, size_t at, size_t size) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, size);
  return value;
}

void PutLittle(std::string& bytes, size_t at, uint64_t value, size_t size) {
  std::memcpy(bytes.data() + at, &value, size);
}

// An AppImage without digests whose inode and directory tables lie as they are, so that a test
// can find what it damages by its bytes; only the runtime's walk of the tree stands between
// damage there and the mount.
class DamagedTree : public testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(app_dir_.Write("AppRun", "#!/bin/sh\necho started\n"), fs::perms(0755));
    WriteZeros(app_dir_, "outer/inner/sized", kSize);
    ASSERT_EQ(test::MakeAppImage(app_dir_.path(), app_image_, {"-noI", "-noD", "-noF"},
                                 /*digests=*/false),
              "");
    bytes_ = qor::ReadTextFile(app_image_).value();
    const qor::ProcessResult offset = Start({"--appimage-offset"});
    ASSERT_EQ(offset.exit_code, 0) << offset.output;
    image_ = qor::ParseInteger<size_t>(qor::Trim(offset.output)).value();
    inodes_ = image_ + LittleAt(bytes_, image_ + 64, 8);
    directories_ = image_ + LittleAt(bytes_, image_ + 72, 8);
  }

  // Where the entry of `name` lies in the directory table.
  size_t EntryOf(std::string_view name) const {
    std::string bytes(2, '\0');
    PutLittle(bytes, 0, name.size() - 1, 2);
    const size_t at = bytes_.find(bytes + std::string(name), directories_);
    EXPECT_NE(at, std::string::npos) << name;
    return at - 6;
  }

  void WriteDamaged() const {
    qor::AtomicFile file(app_image_);
    file.Write(std::span(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()));
    file.SetPermissions(fs::perms(0755));
    ASSERT_TRUE(file.Commit());
  }

  qor::ProcessResult Start(const std::vector<std::string>& options) const {
    return StartAppImage(app_image_, options, folder_.path(), temporary_.path());
  }

  // Each way of starting ends as damage, and leaves nothing.
  void ExpectRefused() const {
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {}, {"--appimage-extract-and-run"}, {"--appimage-extract"}}) {
      const qor::ProcessResult run = Start(options);
      const std::string where = options.empty() ? "mounted" : options[0];
      EXPECT_EQ(run.exit_code, 1) << where << ": " << run.output;
      EXPECT_THAT(run.output, HasSubstr(kDamaged)) << where;
      EXPECT_TRUE(qor::ListFolder(temporary_.path()).empty()) << where;
      EXPECT_FALSE(fs::exists(folder_ / "squashfs-root")) << where;
    }
  }

  // A size that no other field of the inode table holds: a few blocks and a tail.
  static constexpr uint32_t kSize = 0x5A5A5;

  const test::TempDir app_dir_, folder_, temporary_;
  const fs::path app_image_ = folder_ / "Damaged.AppImage";
  std::string bytes_;
  // Where the image, its inode table and its directory table begin in the file.
  size_t image_ = 0, inodes_ = 0, directories_ = 0;
};

// Its size asks for more blocks than the rest of the inode table has room to list.
TEST_F(DamagedTree, AFileWhoseBlocksRunPastTheInodeTableIsRefused) {
  std::string size(4, '\0');
  PutLittle(size, 0, kSize, 4);
  const size_t at = bytes_.find(size, inodes_);
  ASSERT_LT(at, directories_);
  ASSERT_EQ(bytes_.find(size, at + 1), std::string::npos);
  PutLittle(bytes_, at, 0xFFFFFFFF, 4);
  WriteDamaged();
  ExpectRefused();
}

// A listing whose folder entry names a folder above it, which would make the tree endless.
TEST_F(DamagedTree, AListingThatLeadsBackUpIsRefused) {
  const uint64_t root = LittleAt(bytes_, image_ + 32, 8);
  const struct {
    const char* name;
    uint64_t offset;
  } kTargets[] = {{"its own folder", LittleAt(bytes_, EntryOf("outer"), 2)},
                  {"the root", root & 0xFFFF}};
  const std::string whole = bytes_;
  for (const auto& target : kTargets) {
    SCOPED_TRACE(target.name);
    bytes_ = whole;
    // Every inode of so small an image lies in its first metadata block.
    ASSERT_EQ(root >> 16, 0u);
    PutLittle(bytes_, EntryOf("inner"), target.offset, 2);
    WriteDamaged();
    ExpectRefused();
  }
}

}  // namespace
