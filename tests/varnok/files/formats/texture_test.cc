/*
 * Tests the decoding of tiled, byte-swapped console textures into R, G, B, A pictures, and the
 * shrinking and saving of pictures. Resource puts a minimal header before raw texels, so single
 * addresses and hand-made blocks can be checked to the exact value. Textures from the sample
 * encoder then cover whole images within a tolerance. The remaining cases cut the data short, give
 * headers that must be refused, and shrink a picture until nothing is left of it.
 */
#include "varnok/files/formats/texture.h"

#include <gmock/gmock.h>

#include <random>

#include "qor/base/byte_order.h"
#include "sample/tools/formats/archive_writer.h"
#include "tests/support/temp_dir.h"

namespace varnok {
namespace {

using Rgba = std::array<uint8_t, 4>;

Rgba PixelAt(const Picture& picture, int x, int y) {
  const uint8_t* pixel = picture.At(x, y);
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// A resource header and the texels after it.
std::vector<uint8_t> Resource(uint32_t format, uint32_t width, uint32_t height,
                              std::vector<uint8_t> texels) {
  // The header is 92 bytes with big-endian fields. Only format, width and height are set, and the
  // rest stays zero.
  std::vector<uint8_t> resource(92);
  qor::StoreBE(&resource[8], format);
  qor::StoreBE(&resource[16], width);
  qor::StoreBE(&resource[20], height);
  resource.insert(resource.end(), texels.begin(), texels.end());
  return resource;
}

TEST(Texture, FindsEachTexelAtItsTiledAddress) {
  struct Place {
    int x, y;
    size_t tiled;
  };
  for (const Place place :
       {Place{1, 0, 1}, {0, 1, 4}, {8, 0, 16}, {0, 8, 288}, {0, 16, 512}, {32, 0, 1024}}) {
    std::vector<uint8_t> texels(64 * 64 * 4);
    // Format 9 stores a texel as A, R, G, B, so 40, 10, 20, 30 must come out as 10, 20, 30, 40.
    // The address counts texels, hence the factor 4.
    std::ranges::copy(Rgba{40, 10, 20, 30}, &texels[4 * place.tiled]);
    const Picture picture = DecodeXenonTexture(Resource(9, 64, 64, texels)).value();
    EXPECT_EQ(PixelAt(picture, place.x, place.y), (Rgba{10, 20, 30, 40})) << place.tiled;
    // None of the places has address 0, so the first pixel must stay zero. This catches a decoder
    // that spreads the texel or ignores the tiling.
    EXPECT_EQ(PixelAt(picture, 0, 0), (Rgba{})) << place.tiled;
  }
}

// A block as the console stores it: each 16-bit word byte-swapped.
std::vector<uint8_t> Swapped(std::vector<uint8_t> block) {
  // Swapping is its own inverse, so the same step turns a block from PC order into console order.
  // An odd last byte would stay where it is.
  for (size_t i = 0; i + 1 < block.size(); i += 2) std::swap(block[i], block[i + 1]);
  return block;
}

// Builds eight bytes in PC order: two 5:6:5 end colours, then two index bits per pixel with the
// first pixel in the lowest bits. The order of c0 and c1 matters, as c0 > c1 selects four colours
// and otherwise there are three and a transparent one.
std::vector<uint8_t> ColourPart(uint16_t c0, uint16_t c1, uint32_t indices) {
  std::vector<uint8_t> part(8);
  qor::StoreLE(&part[0], c0);
  qor::StoreLE(&part[2], c1);
  qor::StoreLE(&part[4], indices);
  return part;
}

// Pixel k takes colour index k % 4.
constexpr uint32_t kEachIndex = 0xE4E4E4E4;

TEST(Texture, DecodesHandMadeBlocksExactly) {
  // Red, and (16, 0, 16), which expands to 131 and not 132.
  const std::vector<uint8_t> four = ColourPart(0xF800, 0x8010, kEachIndex);
  // Index 2 is (2 x 255 + 131) / 3 = 213 in red and 131 / 3 = 43 in blue; index 3 is (255 + 2 x
  // 131) / 3 = 172 and 2 x 131 / 3 = 87. Each division rounds down. Pixel (3, 3) is number 15 and
  // so takes index 3.
  const Picture dxt1 = DecodeXenonTexture(Resource(0, 4, 4, Swapped(four))).value();
  EXPECT_THAT(std::vector({PixelAt(dxt1, 0, 0), PixelAt(dxt1, 1, 0), PixelAt(dxt1, 2, 0),
                           PixelAt(dxt1, 3, 3)}),
              ::testing::ElementsAre(Rgba{255, 0, 0, 255}, Rgba{131, 0, 131, 255},
                                     Rgba{213, 0, 43, 255}, Rgba{172, 0, 87, 255}));

  // Blue before red: three colours and a transparent black.
  const Picture three =
      DecodeXenonTexture(Resource(0, 4, 4, Swapped(ColourPart(0x001F, 0xF800, kEachIndex))))
          .value();
  // Pixel 6 takes index 2, the mean of both ends: 255 / 2 = 127. Pixel 7 takes index 3, the
  // transparent one.
  EXPECT_EQ(PixelAt(three, 2, 1), (Rgba{127, 0, 127, 255}));
  EXPECT_EQ(PixelAt(three, 3, 1), (Rgba{0, 0, 0, 0}));

  // Explicit alpha: the low half of each byte for the even pixel.
  std::vector<uint8_t> dxt3(8, 0x5A);
  dxt3.insert(dxt3.end(), four.begin(), four.end());
  const Picture explicit_alpha = DecodeXenonTexture(Resource(1, 4, 4, Swapped(dxt3))).value();
  // Four bits widen by a factor of 17: the low half A gives 10 x 17 = 170 and the high half 5
  // gives 5 x 17 = 85.
  EXPECT_EQ(PixelAt(explicit_alpha, 0, 0), (Rgba{255, 0, 0, 170}));
  EXPECT_EQ(PixelAt(explicit_alpha, 1, 0), (Rgba{131, 0, 131, 85}));

  // Interpolated alpha, every pixel taking the third of eight: (6 x 200 + 100) / 7.
  std::vector<uint8_t> dxt5{200, 100, 0, 0, 0, 0, 0, 0};
  uint64_t alpha_indices = 0;
  // Sixteen indices of three bits fill 48 bits, too many for a 32-bit shift. They go into the six
  // bytes after the two end values, lowest byte first.
  for (int k = 0; k < 16; ++k) alpha_indices |= uint64_t{2} << 3 * k;
  for (int i = 0; i < 6; ++i) dxt5[2 + i] = static_cast<uint8_t>(alpha_indices >> 8 * i);
  dxt5.insert(dxt5.end(), four.begin(), four.end());
  const Picture interpolated = DecodeXenonTexture(Resource(2, 4, 4, Swapped(dxt5))).value();
  // 1300 / 7 is 185 when rounded down. Pixel 11 takes colour index 3, the same colour as in the
  // first block.
  EXPECT_EQ(PixelAt(interpolated, 3, 2), (Rgba{172, 0, 87, 185}));
}

// Each block of one colour that 5:6:5 holds, with an alpha that four bits hold.
sample::Image BlockColours(uint32_t width, uint32_t height) {
  // A fixed seed gives the same image in each run. One colour per 4 x 4 block means the encoder
  // has nothing to average, so a large error points to the wrong block or channel.
  std::mt19937 random(7);
  std::vector<sample::Vec4> colours;
  for (uint32_t i = 0; i < width * height / 16; ++i) {
    colours.push_back({(random() % 32) / 31.0f, (random() % 64) / 63.0f, (random() % 32) / 31.0f,
                       (random() % 16) / 15.0f});
  }
  return sample::Image::Paint(
      width, height, [&](uint32_t x, uint32_t y) { return colours[y / 4 * (width / 4) + x / 4]; });
}

TEST(Texture, DecodesWhatAnEncoderMadeToWithinRounding) {
  const sample::Image image = BlockColours(128, 64);
  struct Case {
    sample::ResourceFormat format;
    // DXT1 keeps no alpha but 0 and 255, and DXT5 interpolates it.
    int alpha_error;
  };
  // No error can reach 256, so that value marks the format whose alpha is not checked below.
  for (const auto& [format, alpha_error] : {Case{sample::ResourceFormat::kDxt1, 256},
                                            {sample::ResourceFormat::kDxt3, 0},
                                            {sample::ResourceFormat::kDxt5, 4},
                                            {sample::ResourceFormat::kArgb, 0}}) {
    SCOPED_TRACE(static_cast<int>(format));
    // Here the resource has a prefix in front, while the truncation test below passes the writer's
    // output as it is, so the decoder must take both.
    const std::vector<uint8_t> resource =
        sample::WithResourcePrefix(sample::WriteTexture(image, format));
    const Picture picture = DecodeXenonTexture(resource).value();
    ASSERT_EQ(picture.width, 128);
    ASSERT_EQ(picture.height, 64);
    int worst_colour = 0, worst_alpha = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        // The packed colour holds red in its lowest byte, so channel c lies at bit 8 x c, in the
        // order of PixelAt.
        const uint32_t expected = sample::PackColor(image.At(x, y));
        for (int channel = 0; channel < 4; ++channel) {
          const int error = std::abs(PixelAt(picture, x, y)[channel] -
                                     static_cast<int>(expected >> 8 * channel & 255));
          (channel == 3 ? worst_alpha : worst_colour) =
              std::max(channel == 3 ? worst_alpha : worst_colour, error);
        }
      }
    }
    EXPECT_LE(worst_colour, 3);
    if (alpha_error < 256) {
      EXPECT_LE(worst_alpha, alpha_error);
    }
  }
}

TEST(Texture, RefusesABadHeaderAndLeavesWhatTheDataLacksWhite) {
  // One byte less than the header.
  EXPECT_FALSE(DecodeXenonTexture(std::vector<uint8_t>(91)));
  for (const auto& [width, height] : {std::pair{0u, 4u}, {4u, 0u}, {4097u, 4u}, {4u, 4097u}}) {
    EXPECT_FALSE(DecodeXenonTexture(Resource(0, width, height, {}))) << width << " " << height;
  }
  EXPECT_FALSE(DecodeXenonTexture(Resource(5, 4, 4, std::vector<uint8_t>(64))));

  const std::vector<uint8_t> whole =
      sample::WriteTexture(BlockColours(128, 64), sample::ResourceFormat::kDxt5);
  const auto white_pixels = [&](size_t size) {
    // Counts bytes equal to 255, not pixels. A picture of 128 x 64 that is all white therefore
    // gives 32'768.
    const auto picture = DecodeXenonTexture(std::span(whole).first(size));
    EXPECT_TRUE(picture) << size;
    return picture ? std::ranges::count(picture->pixels, 255) : 0;
  };
  const long whole_white = white_pixels(whole.size());
  // With a header and no texels the decoder still succeeds, and the picture is wholly white.
  EXPECT_EQ(white_pixels(92), 128 * 64 * 4);
  // The tiled data is padded, so that only the first part of it holds the texels.
  EXPECT_GT(white_pixels(whole.size() / 4), whole_white);
  long before = 128 * 64 * 4;
  // The step of 97 is 6 x 16 + 1, so each cut falls one byte further into a 16-byte block. More
  // data may only replace white, never bring it back.
  for (size_t size = 92; size < whole.size(); size += 97) {
    const long white = white_pixels(size);
    EXPECT_LE(white, before) << size;
    before = white;
  }
}

TEST(Picture, ShrinksByWholeFactorsAndNeverWritesAnEmptyPicture) {
  const Picture wide = Picture::Blank(1400, 3);
  // The factor is rounded down: 1400 / 512 gives 2, so the result is 700 wide and may exceed the
  // 512 asked for. For the same reason a width of 700 is left alone below.
  const Picture halved = ShrinkRgb(wide, 512);
  EXPECT_EQ(halved.width, 700);
  EXPECT_EQ(halved.height, 1);
  EXPECT_EQ(ShrinkRgb(Picture::Blank(700, 4), 512).width, 700);

  // The factor 4 is larger than the height of 3, which leaves no rows. WritePicture has to refuse
  // that and create no file.
  const Picture flat = ShrinkRgb(Picture::Blank(2048, 3), 512);
  EXPECT_EQ(flat.height, 0);
  test::TempDir dir;
  EXPECT_FALSE(WritePicture(flat, dir / "flat.png", Channels::kRgb));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  Picture picture = Picture::Blank(3, 2);
  // Marks the last pixel's red and the first pixel's alpha, so a swapped axis, a changed channel
  // order or a lost alpha breaks the round trip.
  picture.At(2, 1)[0] = 7;
  picture.At(0, 0)[3] = 9;
  ASSERT_TRUE(WritePicture(picture, dir / "p.png", Channels::kRgba));
  EXPECT_EQ(ReadPicture(dir / "p.png"), picture);
}

}  // namespace
}  // namespace varnok
