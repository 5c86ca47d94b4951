/*
 * Checks that a PNG decodes to rows of RGBA bytes and that unusable input gives no pixels and a
 * size of 0 by 0.
 */
#include "qor/ui/image_decode.h"

#include <gtest/gtest.h>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/picture.h"

namespace qor::ui {
namespace {

TEST(ImageDecodeTest, GivesRgbaRowsAndRefusesBadPictures) {
  const test::TempDir folder;
  const auto path = folder.path() / "picture.png";
  ASSERT_TRUE((test::Picture{1, 2, {0x010203, 0x040506}}.SavePng(path)));
  const std::vector<uint8_t> png = ReadFile(path).value();
  int width = -1;
  int height = -1;
  EXPECT_EQ(DecodeImageRGBA(png.data(), png.size(), width, height),
            (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_EQ(std::pair(width, height), std::pair(1, 2));

  // In a PNG, an 8-byte signature and the length and type of the first chunk come before the
  // width.
  constexpr size_t kSizeOffset = 16;
  std::vector<uint8_t> huge = png;
  // Decoded, this would take 16000 * 16000 * 4 bytes, about 1 GB.
  StoreBE<uint32_t>(&huge[kSizeOffset], 16000);
  StoreBE<uint32_t>(&huge[kSizeOffset + 4], 16000);
  const std::vector<uint8_t> cut(png.begin(), png.begin() + 45);
  // A complete greymap, refused for its format alone.
  const std::vector<uint8_t> other_format{'P', '5', ' ', '1', ' ', '1', ' ', '9', ' ', 0};
  for (const auto& bytes : {huge, cut, other_format, {}}) {
    EXPECT_TRUE(DecodeImageRGBA(bytes.data(), bytes.size(), width, height).empty());
    EXPECT_EQ(std::pair(width, height), std::pair(0, 0));
  }
}

}  // namespace
}  // namespace qor::ui
