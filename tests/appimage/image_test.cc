// How the runtime finds its file system image in its own file, and what it says of a damaged one.
#include "appimage/image.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "appimage/sha256.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The sizes are chosen so that the ELF part's end can be worked out by hand: 256 + 64 * 4 = 512,
// where the image begins.
constexpr uint64_t kSectionTable = 256, kSectionEntry = 64, kSections = 4;
constexpr uint64_t kPayloadAt = kSectionTable + kSectionEntry * kSections;
constexpr uint64_t kPayloadSize = 4096;

// Writes the low `count` bytes of `value`, least significant first, whatever the host's byte
// order: 64 in 2 bytes becomes 0x40, 0x00. It never grows `bytes`, so `at + count` must lie within
// them, and `count` may be 8 at most.
void PutLittle(Bytes& bytes, size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An ELF part of 512 bytes whose section header table ends it, then a squashfs image of 4096.
Bytes WholeImage() {
  // Zero-filled, so each field that isn't set below reads as 0, the entries of the section header
  // table among them.
  Bytes bytes(kPayloadAt + kPayloadSize);
  // After the signature, 2 says 64-bit, the first 1 little-endian and the second the ELF version.
  // `AI` and 2 at offset 8 mark an AppImage of type 2. Several cases below change one of these
  // bytes.
  const uint8_t identification[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 'A', 'I', 2};
  std::copy(std::begin(identification), std::end(identification), bytes.begin());
  // The offset of the section header table, the size of an entry and their number: together they
  // give the end of the ELF part.
  PutLittle(bytes, 0x28, kSectionTable, 8);
  PutLittle(bytes, 0x3A, kSectionEntry, 2);
  PutLittle(bytes, 0x3C, kSections, 2);
  const uint8_t squashfs[] = {'h', 's', 'q', 's'};
  std::copy(std::begin(squashfs), std::end(squashfs), bytes.begin() + kPayloadAt);
  // The block size, 131072, whose logarithm, 17, is repeated at offset 22. The two must agree, so
  // a case that changes only the logarithm to 16 is refused.
  PutLittle(bytes, kPayloadAt + 12, 1 << 17, 4);
  PutLittle(bytes, kPayloadAt + 20, kCompressionXz, 2);
  PutLittle(bytes, kPayloadAt + 22, 17, 2);
  PutLittle(bytes, kPayloadAt + 28, 4, 2);
  // The image's length counted from its super block. It ends exactly with the file, at 512 + 4096
  // = 4608, so losing a single byte already cuts it.
  PutLittle(bytes, kPayloadAt + 40, kPayloadSize, 8);
  return bytes;
}

struct Damage {
  const char* name;
  // Changes a whole image in place, and may resize it. A plain function pointer suffices because
  // the lambdas capture nothing, which also lets the table be constexpr.
  void (*apply)(Bytes& bytes);
  ImageFault fault;
};

// Found by GoogleTest through the argument's type, so that a failure names the case instead of
// dumping the struct's bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Two cases guard against sums that wrap in 64 bits. A table at UINT64_MAX - 100 plus its 256
// bytes would come to 155, and an image of UINT64_MAX bytes at 512 would seem to end at 511; both
// would look as if they lay within the file. A table at 1 << 40 doesn't wrap, and so gets a
// different fault.
constexpr Damage kDamages[] = {
    {"whole", [](Bytes&) {}, kImageFine},
    {"with bytes after its image", [](Bytes& b) { b.resize(b.size() + 100, 0xEE); }, kImageFine},
    {"shorter than an ELF header", [](Bytes& b) { b.resize(40); }, kImageNotElf},
    {"no ELF signature", [](Bytes& b) { b[1] = 'X'; }, kImageNotElf},
    {"a 32-bit program", [](Bytes& b) { b[4] = 1; }, kImageNotElf},
    {"big-endian", [](Bytes& b) { b[5] = 2; }, kImageNotElf},
    {"no mark at offset 8", [](Bytes& b) { b[8] = b[9] = b[10] = 0; }, kImageNoMark},
    {"the mark of type 1", [](Bytes& b) { b[10] = 1; }, kImageNoMark},
    {"no section header table", [](Bytes& b) { PutLittle(b, 0x28, 0, 8); }, kImageNotElf},
    {"a table that ends past every offset",
     [](Bytes& b) { PutLittle(b, 0x28, UINT64_MAX - 100, 8); }, kImageNotElf},
    {"a table that ends past the file", [](Bytes& b) { PutLittle(b, 0x28, 1ull << 40, 8); },
     kImageNoPayload},
    {"nothing after the ELF part", [](Bytes& b) { b.resize(kPayloadAt); }, kImageNoPayload},
    {"no squashfs signature", [](Bytes& b) { b[kPayloadAt] = 'x'; }, kImageNoPayload},
    {"squashfs of version 3", [](Bytes& b) { b[kPayloadAt + 28] = 3; }, kImageNoPayload},
    {"a block size that its logarithm denies", [](Bytes& b) { b[kPayloadAt + 22] = 16; },
     kImageNoPayload},
    {"an image smaller than its super block", [](Bytes& b) { PutLittle(b, kPayloadAt + 40, 8, 8); },
     kImageNoPayload},
    {"cut inside the super block", [](Bytes& b) { b.resize(kPayloadAt + 50); }, kImageCut},
    {"cut one byte short", [](Bytes& b) { b.pop_back(); }, kImageCut},
    {"an image that claims more than any file",
     [](Bytes& b) { PutLittle(b, kPayloadAt + 40, UINT64_MAX, 8); }, kImageCut},
};

class ImageLayoutTest : public testing::TestWithParam<Damage> {};

TEST_P(ImageLayoutTest, FindsTheImageOrSaysWhyNot) {
  Bytes bytes = WholeImage();
  GetParam().apply(bytes);
  const test::TempDir folder;
  const int fd = open(folder.Write("Varnok.AppImage", bytes).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ImageLayout layout{};
  EXPECT_EQ(ReadImageLayout(fd, &layout), GetParam().fault);
  close(fd);
  // The layout is compared only where an image is found. With 100 bytes appended the size must
  // still be 4096: it comes from the super block, not from the file's length.
  if (GetParam().fault == kImageFine) {
    EXPECT_EQ(layout.payload_offset, kPayloadAt);
    EXPECT_EQ(layout.payload_size, kPayloadSize);
    EXPECT_EQ(layout.compression, kCompressionXz);
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, ImageLayoutTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and each must be unique: "a 32-bit program" becomes "a32bitprogram".
                           // Two cases whose names differ only in spaces or punctuation would
                           // clash.
                           std::string name;
                           for (const char c : std::string_view(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// The digests that the runtime compares with those that the AppImage carries: the standard's
// examples, each absorbed whole and in pieces that end on each side of a block's border.
TEST(ImageDigest, GivesTheStandardsDigestsHoweverTheBytesArrive) {
  const struct {
    std::string message;
    const char* digest;
  } kExamples[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& example : kExamples) {
    // 55 bytes are the most that share a block of 64 with the padding's first byte and the 8 bytes
    // of length. The last size exceeds the longest message, so it absorbs each in one call.
    for (const size_t piece :
         {size_t{1}, size_t{55}, size_t{63}, size_t{64}, size_t{65}, size_t{1} << 20}) {
      Sha256 sha;
      Sha256Begin(&sha);
      // The empty message skips this loop, so its digest comes from a beginning and an end alone.
      // The last piece may be shorter: a million bytes by 65 leave 40.
      for (size_t at = 0; at < example.message.size(); at += piece) {
        Sha256Absorb(&sha, example.message.data() + at,
                     std::min(piece, example.message.size() - at));
      }
      char digits[kSha256Digits + 1];
      Sha256End(&sha, digits);
      EXPECT_STREQ(digits, example.digest) << example.message.size() << " bytes by " << piece;
    }
  }
}

// What a start says of an image whose compressor the runtime does not read, whatever the
// compressors are that it was built with.
TEST(ImageCompression, NamesTheImagesWayAndThoseThatTheRuntimeReads) {
  // A compressor's id is the number of its bit in the mask of readable ones. It holds only for ids
  // below 32, so 65535 is passed as an id but never shifted.
  constexpr auto kBit = [](int id) { return uint32_t{1} << id; };
  const struct {
    uint16_t compression;
    uint32_t readable;
    const char* said;
  } kCases[] = {
      {kCompressionLzma,
       kBit(kCompressionGzip) | kBit(kCompressionLzo) | kBit(kCompressionXz) |
           kBit(kCompressionLz4) | kBit(kCompressionZstd),
       "the AppImage is compressed with lzma, which this runtime cannot read (it reads gzip, lzo, "
       "xz, lz4 and zstd)"},
      {kCompressionXz, kBit(kCompressionGzip) | kBit(kCompressionZstd),
       "the AppImage is compressed with xz, which this runtime cannot read (it reads gzip and "
       "zstd)"},
      {kCompressionGzip, kBit(kCompressionLz4),
       "the AppImage is compressed with gzip, which this runtime cannot read (it reads lz4)"},
      {0, kBit(kCompressionGzip),
       "the AppImage is compressed with squashfs compressor 0, which this runtime does not know "
       "(it reads gzip)"},
      {65535, 0,
       "the AppImage is compressed with squashfs compressor 65535, which this runtime does not "
       "know (it reads none)"},
  };
  for (const auto& example : kCases) {
    char said[256];
    DescribeUnreadCompression(example.compression, example.readable, said, sizeof said);
    EXPECT_STREQ(said, example.said);
  }
}

// No open file has the descriptor -1, so reading fails before there are bytes to judge, and the
// fault must differ from that of a file that isn't ELF.
TEST(ImageLayout, AFileThatCannotBeReadIsSaidToBeSo) {
  ImageLayout layout{};
  EXPECT_EQ(ReadImageLayout(-1, &layout), kImageUnreadable);
}

}  // namespace
