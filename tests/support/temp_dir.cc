/*
 * Makes a uniquely named folder, writes and reads files under it, and deletes it on destruction.
 * Failing to make the folder or write a file is fatal, while a failed removal is ignored.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string name = fs::temp_directory_path() / "varnok-test-XXXXXX";
  // mkdtemp replaces the X's in place, so the path is stored only afterwards.
  if (!mkdtemp(name.data())) qor::FatalError("no temporary folder could be made");
  path_ = name;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports filesystem errors without throwing from the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

fs::path TempDir::Write(const fs::path& name, std::string_view text) const {
  return Write(name, qor::AsBytes(text));
}

fs::path TempDir::Write(const fs::path& name, std::span<const uint8_t> bytes) const {
  const fs::path file = path_ / name;
  qor::CreateFolders(file.parent_path());
  const auto stream = qor::filesystem::OpenFile(file, "wb");
  if (!stream || !qor::WriteAll(fileno(stream.get()), bytes)) {
    qor::FatalError("cannot write " + file.string());
  }
  return file;
}

std::string TempDir::Read(const fs::path& name) const {
  return qor::ReadTextFile(path_ / name).value_or("<missing>");
}

}  // namespace test
