/*
 * Checks the binary writer and reader against bytes worked out by hand, and the unaligned swapping
 * copies against a byte-by-byte model. The reader is tested for sticky failure as well as for
 * values.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "qor/base/binary_reader.h"
#include "qor/base/binary_writer.h"

namespace qor {
namespace {

using testing::ElementsAre;

TEST(Binary, WritesAndReadsBothByteOrders) {
  BinaryWriter writer(std::endian::big);
  writer.U16(0x0102);
  writer.F32(1.0f);
  writer.CString("a");
  EXPECT_THAT(writer.bytes(), ElementsAre(1, 2, 0x3F, 0x80, 0, 0, 'a', 0));

  BinaryReader reader(writer.bytes(), std::endian::big);
  EXPECT_EQ(reader.U16(), 0x0102);
  EXPECT_EQ(reader.F32(), 1.0f);
  EXPECT_EQ(reader.CString(), "a");
  EXPECT_TRUE(reader.ok());
  // The first four bytes are 01 02 3F 80, which read from the low end give 0x803F0201.
  EXPECT_EQ(BinaryReader(writer.bytes(), std::endian::little).At<uint32_t>(0), 0x803F0201);
}

TEST(Binary, AReadPastTheEndFailsTheReaderForGood) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  // The last two would slip past a check that adds offset and size in 64 bits: 2 + UINT64_MAX
  // wraps to 1, and UINT64_MAX - 1 + 4 wraps to 2.
  const std::function<void(BinaryReader&)> overruns[] = {
      [](BinaryReader& r) { r.U64(); },
      [](BinaryReader& r) { r.Seek(5); },
      [](BinaryReader& r) { r.CString(); },
      [](BinaryReader& r) { r.BytesAt(2, UINT64_MAX); },
      [](BinaryReader& r) { r.At<uint32_t>(UINT64_MAX - 1); },
  };
  for (const auto& overrun : overruns) {
    BinaryReader reader(bytes, std::endian::big);
    overrun(reader);
    EXPECT_EQ(reader.U8(), 0);
    EXPECT_FALSE(reader.ok());
  }
}

TEST(Binary, SwappingCopiesCoverTheirTailAndNoMore) {
  uint8_t source[48];
  std::iota(std::begin(source), std::end(source), 1);
  for (size_t words = 0; words < 11; ++words) {
    uint8_t halves[48] = {}, wholes[48] = {};
    memory::copy_and_swap_16_unaligned(halves, source + 1, words * 2);
    memory::copy_and_swap_32_unaligned(wholes, source + 1, words);
    for (size_t i = 0; i < 44; ++i) {
      // Flipping the low bit of the index swaps a pair, and flipping the low two reverses four
      // bytes: wholes[0] comes from source[4]. Bytes past the count must still be zero.
      EXPECT_EQ(halves[i], i < words * 4 ? source[1 + (i ^ 1)] : 0);
      EXPECT_EQ(wholes[i], i < words * 4 ? source[1 + (i ^ 3)] : 0);
    }
  }
}

}  // namespace
}  // namespace qor
