// What the build makes does not depend on where the checkout lies: two checkouts build the same
// program only if neither the source folder nor the build folder is recorded in it.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "qor/base/file.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(Build, RecordsNoFolderOfItsCheckout) {
#ifdef __SANITIZE_ADDRESS__
  // The compiler writes the full name of each source file into the data that AddressSanitizer and
  // UBSan report from, and its file prefix maps do not reach that data. Such a build is never
  // shipped; the others are checked.
  GTEST_SKIP() << "a build with AddressSanitizer records its source files' full names";
#endif
  const fs::path bin = test::BinaryDir();
  const std::string folders[] = {test::SourceDir(), bin.parent_path().string()};
  for (const char* name : {"varnok", "libqorruntime.so", "libqorgpu-vnnative.so"}) {
    const auto bytes = qor::ReadFile(bin / name);
    ASSERT_TRUE(bytes) << name;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    for (const std::string& folder : folders) {
      EXPECT_EQ(text.find(folder), std::string_view::npos) << name << " holds " << folder;
    }
  }
}

}  // namespace
