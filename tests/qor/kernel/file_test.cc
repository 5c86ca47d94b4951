/*
 * Checks the kernel's file calls against a small game folder on the host: how guest paths resolve,
 * which opens are refused, and how reads move the file position. The fixture builds the guest
 * structures for a path and issues the calls; an open stores its handle in the inherited handle_,
 * and Read takes it from there. Open and Read share one status block, so its content belongs to
 * the last call that was given it.
 */
#include "tests/qor/kernel/kernel_fixture.h"

namespace qor::kernel {
namespace {

class FileTest : public KernelTest {
 protected:
  FileTest() {
    // The runtime serves the "game" folder, so secret.txt lies just outside what the guest may
    // reach.
    folder_.Write("game/Dist/Level.bin", "0123456789");
    folder_.Write("secret.txt", "outside");
  }

  Ptr<ObjectAttributes> Attributes(std::string_view path) {
    // The length fields hold 16 bits, so a path must stay below 65,536 characters.
    const auto length = static_cast<uint16_t>(path.size());
    const auto name = guest_.New(AnsiString{length, length, guest_.NewText(path)});
    return guest_.New(ObjectAttributes{0, Ptr<const AnsiString>(name.address()), 0});
  }

  Status Open(std::string_view path, uint32_t access = kGenericRead) {
    return Nt(__imp__NtOpenFile, handle_, access, Attributes(path), io_status_);
  }

  Status Read(uint32_t buffer, uint32_t length, std::optional<uint64_t> offset = std::nullopt) {
    // Without an offset the guest passes a null pointer, which makes the read continue at the
    // file's current position.
    const uint32_t offset_address = offset ? guest_.New<Be<uint64_t>>(*offset).address() : 0;
    return Nt(__imp__NtReadFile, Value(handle_), io_status_, buffer, length, offset_address);
  }

  uint32_t Transferred() const { return Load(io_status_)->transferred; }

  Ptr<IoStatusBlock> io_status_ = guest_.New<IoStatusBlock>();
};

TEST_F(FileTest, PathsIgnoreCaseAndCannotLeaveTheGame) {
  const std::pair<std::string, Status> kCases[] = {
      {"game:\\Dist\\Level.bin", Status::kSuccess},
      {"GAME:dist//./LEVEL.BIN", Status::kSuccess},
      {"game:\\dist\\..\\dist\\level.bin", Status::kSuccess},
      {"game:\\dist", Status::kFileIsADirectory},
      {"game:\\dist\\level.bin\\more", Status::kObjectNameNotFound},
      {"game:\\..\\secret.txt", Status::kObjectNameInvalid},
      {"game:/dist/../../secret.txt", Status::kObjectNameInvalid},
      {"game:" + (folder_ / "secret.txt").string(), Status::kObjectNameNotFound},
      {(folder_ / "secret.txt").string(), Status::kObjectNameInvalid},
      {"update:\\dist\\level.bin", Status::kObjectNameNotFound},
      {"", Status::kObjectNameInvalid},
  };
  for (const auto& [path, status] : kCases) {
    EXPECT_EQ(Open(path), status) << path;
    EXPECT_EQ(Load(io_status_)->status, status) << path;
  }
}

TEST_F(FileTest, RefusesWritingAndWildPointers) {
  EXPECT_EQ(Open("game:\\dist\\level.bin", kGenericWrite), Status::kAccessDenied);
  const auto create = [&](std::string_view path) {
    return Nt(__imp__NtCreateFile, handle_, kGenericRead, Attributes(path), 0,
              FileDisposition::kOpenOrCreate);
  };
  EXPECT_EQ(create("game:\\new.bin"), Status::kAccessDenied);
  EXPECT_EQ(create("game:\\dist\\level.bin"), Status::kSuccess);
  // The create before this succeeded and left a valid handle, so what fails here is the buffer
  // address.
  EXPECT_EQ(Read(kWildAddress, 4), Status::kAccessViolation);
  EXPECT_EQ(Nt(__imp__NtOpenFile, handle_, kGenericRead, kWildAddress, 0),
            Status::kAccessViolation);
}

TEST_F(FileTest, ReadsGoOnWhereTheLastEnded) {
  ASSERT_EQ(Open("game:\\dist\\level.bin"), Status::kSuccess);
  const auto size = guest_.New<Be<uint64_t>>();
  EXPECT_EQ(Nt(__imp__NtQueryFileSize, Value(handle_), size), Status::kSuccess);
  EXPECT_EQ(Value(size), 10u);

  const uint32_t buffer = guest_.NewText("........").address();
  // Three bytes from offset 5 give "567" and move the position to 8. The next read asks for five
  // bytes but gets just "89", so it succeeds with 2 transferred and leaves the last three dots
  // alone.
  EXPECT_EQ(Read(buffer, 3, 5), Status::kSuccess);
  EXPECT_EQ(Read(buffer + 3, 5), Status::kSuccess);
  EXPECT_EQ(Transferred(), 2u);
  EXPECT_EQ(TextAt(buffer, 8), "56789...");
  EXPECT_EQ(Read(buffer, 1), Status::kEndOfFile);
  EXPECT_EQ(Read(buffer, 1, UINT64_MAX), Status::kEndOfFile);
}

TEST_F(FileTest, ALargeReadIntoWatchedMemoryIsReportedAsExact) {
  std::string contents(150'000, '\0');
  // The period of 251 shares no factor with a page size, so a chunk copied to the wrong page shows
  // up in the comparison.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
  folder_.Write("game/large.bin", contents);
  ASSERT_EQ(Open("game:\\large.bin"), Status::kSuccess);

  uint32_t reported = 0;
  guest_.memory()->RegisterPhysicalMemoryInvalidationCallback(
      [](void* total, uint32_t start, uint32_t length, bool exact) {
        EXPECT_TRUE(exact);
        *static_cast<uint32_t*>(total) += length;
        return std::pair(start, length);
      },
      &reported);
  guest_.memory()->EnablePhysicalMemoryAccessCallbacks(0x10000, 0x40000);
  // The request is for 196,608 bytes but the file has 150,000. The reports must add up to the
  // smaller number, the bytes really written.
  EXPECT_EQ(Read(0xA0010010, 0x30000), Status::kSuccess);
  EXPECT_EQ(reported, contents.size());
  EXPECT_TRUE(TextAt(0xA0010010, Transferred()) == contents);
}

}  // namespace
}  // namespace qor::kernel
