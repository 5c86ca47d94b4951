// The files of the runtime's mount read back as they were made, however the image stores them:
// blocks and fragments kept as they are, which the runtime reads straight from its own file, and
// compressed blocks and left-out blocks of zeros, which the library reads. Each read is made with
// O_DIRECT, so that it reaches the runtime at the offset and of the size that the test asks for.
// A large program that is opened comes into the kernel's cache without being read, as the image
// holds it, and a file opened just as the runtime stops serving is answered safely.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "qor/base/file.h"
#include "qor/base/process.h"
#include "tests/support/app_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kBlock = 128 * 1024;

// How mksquashfs is asked to store the files.
struct Layout {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

const Layout kLayouts[] = {
    // As the release stores them: a file's last block is a short one of its own.
    {"BlocksAsTheyAre", {"-b", "128K", "-noD", "-noF"}},
    {"TailsInFragments", {"-b", "128K", "-noD", "-noF", "-always-use-fragments"}},
    {"Compressed", {"-b", "128K"}},
};

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Text that compresses, so that a compressed image stores it compressed.
std::string Text(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line) + "\n";
  text.resize(size);
  return text;
}

// A block of zeros between bytes, which the image leaves out.
std::string WithHole() {
  std::string bytes = RandomBytes(kBlock / 2, 3);
  bytes += std::string(2 * kBlock, '\0');
  return bytes + RandomBytes(kBlock + 5000, 4);
}

// What a program's file begins with, and so what the runtime fills the kernel's cache with.
std::string Program(size_t size, uint32_t seed) {
  std::string bytes = RandomBytes(size, seed);
  bytes.replace(0, 4, "\177ELF");
  return bytes;
}

// Larger than many of the pieces in which the kernel reads ahead, and with a short last block.
constexpr size_t kProgramSize = (3 << 20) + 5000;

const struct {
  const char* name;
  std::string bytes;
} kFiles[] = {
    {"program", Program(kProgramSize, 6)},
    {"blocks_and_tail", RandomBytes(3 * kBlock + 5000, 1)},
    {"whole_blocks", RandomBytes(2 * kBlock, 2)},
    {"small", RandomBytes(3000, 5)},
    {"text", Text(2 * kBlock + 777)},
    {"small_text", Text(5000)},
    {"with_hole", WithHole()},
    {"empty", ""},
};

class Mount : public testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    const test::TempDir app_dir;
    fs::permissions(app_dir.Write("AppRun", "#!/bin/sh\n"), fs::perms(0755));
    for (const auto& file : kFiles) app_dir.Write(file.name, file.bytes);
    ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image_, GetParam().options), "");
    if (!test::CanMount()) GTEST_SKIP() << "FUSE cannot be used here";
    std::optional<qor::ChildProcess> started = qor::ChildProcess::Start(
        {.arguments = {app_image_, "--appimage-mount"}, .capture_output = true});
    ASSERT_TRUE(started);
    runtime_.emplace(std::move(*started));
    std::string line;
    std::array<uint8_t, 1> byte{};
    while (runtime_->Read(byte) == 1 && byte[0] != '\n') line += static_cast<char>(byte[0]);
    folder_ = line;
    ASSERT_TRUE(fs::is_regular_file(folder_ / "AppRun")) << line;
  }

  void TearDown() override {
    if (!runtime_) return;
    runtime_->Signal(SIGTERM);
    EXPECT_EQ(runtime_->Wait(), 0);
  }

  const test::TempDir temporary_;
  const fs::path app_image_ = temporary_ / "Files.AppImage";
  std::optional<qor::ChildProcess> runtime_;
  fs::path folder_;
};

// What a read of `size` bytes at `offset` returns, or "error N".
std::string ReadAt(int fd, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  const ssize_t got = pread(fd, bytes.data(), size, static_cast<off_t>(offset));
  if (got < 0) return "error " + std::to_string(errno);
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

TEST_P(Mount, ReadsOfEverySizeAndOffsetGiveTheFilesBytes) {
  const uint64_t sizes[] = {1, 4096, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock, 1 << 20};
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.name);
    const int fd = open((folder_ / file.name).c_str(), O_RDONLY | O_DIRECT);
    ASSERT_GE(fd, 0) << strerror(errno);
    const uint64_t end = file.bytes.size();
    // Each side of every block's border, the file's end and beyond it.
    std::vector<uint64_t> offsets = {0, 1, 4095, end - 1, end, end + 1, end + kBlock};
    for (uint64_t border = kBlock; border < end + kBlock; border += kBlock) {
      offsets.insert(offsets.end(), {border - 1, border, border + 1});
    }
    for (const uint64_t offset : offsets) {
      if (offset > end + kBlock) continue;
      for (const uint64_t size : sizes) {
        const std::string expected = offset < end ? file.bytes.substr(offset, size) : "";
        const std::string got = ReadAt(fd, offset, size);
        // Not the bytes themselves, which would fill the report.
        EXPECT_TRUE(got == expected) << size << " bytes at " << offset << ": " << got.size()
                                     << " bytes came, " << expected.size() << " expected";
      }
    }
    close(fd);
    // Through the page cache too, as programs read.
    EXPECT_TRUE(qor::ReadTextFile(folder_ / file.name) == file.bytes);
  }
}

// The file's pages that are in the kernel's cache, mapped so that mapping them reads nothing.
class CachedPages {
 public:
  explicit CachedPages(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY)), size_(fd_ < 0 ? 0 : fs::file_size(path)) {
    if (fd_ >= 0) mapped_ = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
  }
  ~CachedPages() {
    if (mapped_ != MAP_FAILED) munmap(mapped_, size_);
    if (fd_ >= 0) close(fd_);
  }

  bool mapped() const { return mapped_ != MAP_FAILED; }

  size_t Count() const {
    std::vector<unsigned char> resident(Total());
    if (mincore(mapped_, size_, resident.data()) != 0) return 0;
    return std::ranges::count_if(resident, [](unsigned char flags) { return flags & 1; });
  }
  size_t Total() const {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size_ + page - 1) / page;
  }

  std::string_view Bytes() const { return {static_cast<const char*>(mapped_), size_}; }

 private:
  int fd_;
  size_t size_;
  void* mapped_ = MAP_FAILED;
};

// The image does not change while it is mounted, so a file's pages stay in the cache from one
// open to the next.
TEST_P(Mount, AFileOpenedAgainKeepsItsCachedPages) {
  const fs::path path = folder_ / "blocks_and_tail";
  ASSERT_TRUE(qor::ReadTextFile(path));
  const CachedPages pages(path);
  ASSERT_TRUE(pages.mapped());
  EXPECT_EQ(pages.Count(), pages.Total());
}

// Nothing of the test reads the program before its last page is in the cache, so every page of it
// that the test then reads is one that the runtime filled: the fill must put each byte where it
// belongs, across the border of its pieces, its blocks and its tail.
TEST_P(Mount, AnOpenedProgramComesIntoTheCacheAsTheImageHoldsIt) {
  const CachedPages program(folder_ / "program");
  ASSERT_TRUE(program.mapped()) << strerror(errno);
  ASSERT_TRUE(test::WaitUntil([&] { return program.Count() == program.Total(); }))
      << program.Count() << " of " << program.Total() << " pages in the cache";
  EXPECT_TRUE(program.Bytes() == kFiles[0].bytes);
}

// A program that still runs from the mount may open a file just as the runtime stops serving it,
// after the runtime has stopped filling the cache: the open is answered without a fill, and the
// runtime ends as it should. The library that the test preloads makes that open.
TEST(StoppingMount, AProgramOpenedAsTheServerStopsIsAnsweredWithoutAFill) {
  const test::TempDir temporary, app_dir;
  fs::permissions(app_dir.Write("AppRun", "#!/bin/sh\n"), fs::perms(0755));
  app_dir.Write(kFiles[0].name, kFiles[0].bytes);
  const fs::path app_image = temporary / "Files.AppImage";
  ASSERT_EQ(test::MakeAppImage(app_dir.path(), app_image, kLayouts[0].options), "");
  if (!test::CanMount()) GTEST_SKIP() << "FUSE cannot be used here";
  const fs::path named_in = temporary / "opened_at_stop";
  std::optional<qor::ChildProcess> runtime = qor::ChildProcess::Start(
      {.arguments = {app_image, "--appimage-mount"},
       .environment = std::vector<std::string>{"TMPDIR=" + temporary.path().native(),
                                               "PATH=/usr/bin:/bin", "LD_PRELOAD=" VN_OPEN_AT_STOP,
                                               "VN_OPEN_AT_STOP=" + named_in.native()},
       .capture_output = true,
       .merge_errors = true});
  ASSERT_TRUE(runtime);
  std::string line;
  std::array<uint8_t, 1> byte{};
  while (runtime->Read(byte) == 1 && byte[0] != '\n') line += static_cast<char>(byte[0]);
  const fs::path program = fs::path(line) / kFiles[0].name;
  // Looked up, opened and filled once, so that the open at the stop is one request.
  ASSERT_TRUE(qor::ReadTextFile(program) == kFiles[0].bytes) << line;
  temporary.Write(named_in.filename(), program.native());
  runtime->Signal(SIGTERM);
  const std::string output = runtime->ReadAll();
  EXPECT_EQ(runtime->Wait(), 0) << output;
  EXPECT_FALSE(fs::exists(program.parent_path())) << output;
}

INSTANTIATE_TEST_SUITE_P(Layouts, Mount, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return info.param.name;
                         });

}  // namespace
