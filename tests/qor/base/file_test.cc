/*
 * Tests whole-file reading and atomic replacement on a real temporary folder. Success and failure
 * are both judged by what the folder holds afterwards, so a leftover temporary file fails the
 * test.
 */
#include "qor/base/file.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "tests/support/temp_dir.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

TEST(File, ReadsRegularFilesOnly) {
  const test::TempDir dir;
  EXPECT_EQ(ReadTextFile(dir.Write("empty", "")), "");
  EXPECT_EQ(ReadTextFile(dir.Write("long", std::string(10000, 'x')))->size(), 10000u);
  // Files under /proc report a size of zero, so the text has to be read to its end and not by its
  // reported size.
  EXPECT_THAT(*ReadTextFile("/proc/self/status"), testing::HasSubstr("Threads:"));
  // Opening a pipe for reading normally blocks until a writer comes, so the refusal must come
  // without such a wait.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const char* name : {"pipe", ".", "missing"}) EXPECT_FALSE(ReadFile(dir / name)) << name;
}

TEST(File, ReplacingKeepsPermissionsAndLeavesNoTemporaryFile) {
  const test::TempDir dir;
  const fs::path path = dir.Write("file", "old");
  fs::permissions(path, fs::perms::owner_all);
  ASSERT_TRUE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(dir.Read("file"), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
  EXPECT_THAT(ListFolder(dir.path()), ElementsAre(path));
}

TEST(File, AFailedReplacementLeavesAllAsItWas) {
  const test::TempDir dir;
  const fs::path path = dir.Write("file", "old");
  dir.Write("folder/inside", "");
  EXPECT_FALSE(WriteFileAtomic(dir / "folder", "cannot be renamed over a folder"));

  // A limit on file sizes stands in for a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before;
  getrlimit(RLIMIT_FSIZE, &before);
  // Four bytes are fewer than the eight of the new text. The hard limit stays as it was, since an
  // unprivileged process could not raise it again.
  const rlimit small{4, before.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = WriteFileAtomic(path, "too long");
  setrlimit(RLIMIT_FSIZE, &before);

  EXPECT_FALSE(written);
  EXPECT_EQ(dir.Read("file"), "old");
  EXPECT_THAT(ListFolder(dir.path()), ElementsAre(path, dir / "folder"));
}

}  // namespace
}  // namespace qor
