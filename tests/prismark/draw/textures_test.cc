// Guest textures and what replaces them, as draws sample them.
#include <gmock/gmock.h>
#include <xxhash.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <random>

#include "prismark/draw/hd/mip_chain.h"
#include "qor/base/binary_writer.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/texture_util.h"
#include "tests/support/draw_path/draw_rig.h"
#include "tests/support/guest_textures/guest_textures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace prismark {
namespace {

using namespace test::guest_textures;
using enum xenos::TextureFormat;
using test::Rgba8;

// Samples fetch constant 0 at the interpolated coordinates and writes the texel out unchanged, so
// the colour drawn is the colour the texture gave.
constexpr std::string_view kSample2D = "tfetch2D r0, r0.xy, tf0; alloc colors; mov oC0, r0";
constexpr Rgba8 kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Compares sampled textures with a reading of the same guest memory on the CPU. Memory holds
// random words, so a wrong address, byte order or level shows up as a wrong texel.
class Sampling : public testing::Test, protected test::DrawRig {
 protected:
  Sampling() : DrawRig({64, 64}) {
    // The rig's target is copied and then given a 32-bit float texture of the same size, so that
    // negative and finely graded texels reach the comparison without being clamped or rounded to 8
    // bits. The view has to be taken again, because the copied one still belongs to the old
    // texture.
    float_target_ = *color;
    float_target_.format = gfx::Format::RGBA32_FLOAT;
    float_target_.texture = gpu().MakeTarget(64, 64, float_target_.format);
    float_target_.target_view = float_target_.texture->target_view();
    color = &float_target_;
    // The generator has a fixed seed, so a failure repeats with the same texels. The count is in
    // 32-bit words, hence the division by 4.
    std::generate_n(Guest<uint32_t>(kBase), 2 * kRegionSize / 4, std::mt19937(1));
  }

  // One slice, layer or face of a level.
  test::Image<Texel> Sample(const Shape& shape, VkExtent3D size, uint32_t level, uint32_t z) {
    const bool cube = shape.dimension == DataDimension::kCube;
    // Constant 0 carries both an offset for the coordinates and, in w, the level, which setTexLOD
    // hands to the fetch in place of a computed one. A stack with more than one layer is also
    // fetched as 3D here, since the choice goes by depth and not by dimension.
    PixelShader(
        fmt::format("add r0, r0, c0; mov r1, c0; setTexLOD r1.w\n"
                    "tfetch{} r0, r0.xyz, tf0, UseComputedLOD=false, UseRegisterLOD=true\n"
                    "alloc colors; mov oC0, r0",
                    cube                   ? "Cube"
                    : shape.size.depth > 1 ? "3D"
                                           : "2D"));
    const float lod = level;
    // A cube's x and y are moved up by 1 into the range its fetch expects, and z is the face
    // number itself. Elsewhere z is the middle of the slice: slice 2 of 5 gives 2.5 / 5 = 0.5,
    // which keeps clear of the neighbouring slices.
    PixelConstant(0, cube ? Float4{1, 1, static_cast<float>(z), lod}
                          : Float4{0, 0, (z + 0.5f) / size.depth, lod});
    // The rectangle has the size of the level, so one pixel falls on one texel and picture.at(x,
    // y) can be compared with texel x, y directly.
    EXPECT_TRUE(Rectangle(0, 0, size.width, size.height));
    return gpu().Read<Texel>(color->texture);
  }

  // Binds the texture once, then walks its levels and slices, drawing one picture for each with
  // Sample and checking it against ExpectedTexel. It stops at the first wrong texel, as later ones
  // would mostly repeat the same fault.
  void ExpectTexture(const FormatCase& format, const Shape& shape, bool is_signed = false) {
    const Fetch fetch = MakeFetch(format.format, shape, is_signed);
    BindTexture(fetch);
    // The last level comes from the key and not from the shape, so the loop covers the levels that
    // the key derived from the fetch constant has.
    for (uint32_t level = 0; level <= KeyOf(fetch).mip_max_level; ++level) {
      const auto mip = [level](uint32_t size) { return std::max(size >> level, 1u); };
      const auto [width, height, layers] = shape.size;
      // Only a volume loses depth from level to level; a stack keeps its layers and a cube its
      // faces. The volume of 34 x 9 x 5 is 17 x 4 x 2 at level 1 and 8 x 2 x 1 at level 2.
      const VkExtent3D size{mip(width), mip(height),
                            shape.dimension == DataDimension::k3D ? mip(layers) : layers};
      for (uint32_t z = 0; z < size.depth; ++z) {
        const auto picture = Sample(shape, size, level, z);
        for (uint32_t i = 0; i < size.width * size.height; ++i) {
          const uint32_t x = i % size.width, y = i / size.width;
          ASSERT_TRUE(
              IsNear(picture.at(x, y), ExpectedTexel(*this, fetch, format.decode, level, x, y, z)))
              << fmt::format("{}{} level {} at {},{},{}",
                             qor::graphics::FormatInfo::Get(fetch.format)->name,
                             is_signed ? " signed" : "", level, x, y, z);
        }
      }
    }
  }

  HostTarget float_target_;
};

TEST_F(Sampling, EveryFormatEqualsTheCpusReading) {
  uint32_t count = 0;
  for (const FormatCase& format : kFormats) {
    // Layout and byte order vary with the position in the list instead of multiplying the cases.
    // The first format is linear with endian 0, the second tiled with endian 1, the fourth linear
    // with endian 3. As 3 and 4 share no factor, the pairs repeat only after 12 formats.
    const Shape shape{.tiled = count % 3 != 0, .endian = xenos::Endian{count % 4}};
    // Counted before the skip below, so a format without a host equivalent still moves the pattern
    // on.
    ++count;
    const TextureFormatRow& row = GetHostFormat(KeyOf(MakeFetch(format.format, shape)), true);
    // This format must have no host format at all, so there is nothing to draw or compare.
    if (format.format == k_DXT3A_AS_1_1_1_1) {
      EXPECT_EQ(row.format, gfx::Format::kUnknown);
      continue;
    }
    ExpectTexture(format, shape);
    // A signed reading is checked just where the table has a signed host format for it.
    if (row.signed_format != gfx::Format::kUnknown) ExpectTexture(format, shape, true);
  }
}

TEST_F(Sampling, StacksCubesVolumesAndPackedTails) {
  // The sizes are chosen for their edges: heights of 7 and 9 end within a 4 x 4 block, 34 is just
  // past 32, and the last shape is linear with its small levels stored unpacked.
  const Shape shapes[] = {{DataDimension::k2DOrStacked, {12, 7, 3}},
                          {DataDimension::kCube, {32, 32, 6}},
                          {DataDimension::k3D, {34, 9, 5}},
                          {DataDimension::k3D, {8, 8, 4}, /*tiled=*/false, /*packed_mips=*/false}};
  for (const Shape& shape : shapes) {
    // One format of a byte per texel, one of two bytes and one of blocks, as their addresses are
    // worked out differently.
    for (const TextureFormat format : {k_8, k_5_6_5, k_CTX1}) ExpectTexture(CaseOf(format), shape);
  }
}

// A file of the blocks as another decoder reads them: the header and the rows one after another.
std::vector<uint8_t> DdsFile(std::string_view four_cc, uint32_t width, uint32_t height,
                             std::span<const uint8_t> blocks) {
  constexpr uint32_t kCapsHeightWidthFormat = 0x1007, kTexture = 0x1000;
  constexpr uint32_t kFourCc = 0x4, kAlphaPixels = 0x1;
  qor::BinaryWriter out(std::endian::little);
  out.Text("DDS ");
  // The first word is the header's size without the four letters before it: 7 words make 28 bytes,
  // the reserved words 44, the pixel format 32 and the capabilities with what follows 20, together
  // 124. Height comes before width. A change to any run of zeros below would shift the blocks.
  for (const uint32_t word : {124u, kCapsHeightWidthFormat, height, width, 0u, 0u, 0u}) {
    out.U32(word);
  }
  out.Zeros(11 * sizeof(uint32_t));
  out.U32(32);
  out.U32(kFourCc | (four_cc == "DXT1" ? kAlphaPixels : 0));
  out.Text(four_cc);
  out.Zeros(5 * sizeof(uint32_t));
  out.U32(kTexture);
  out.Zeros(4 * sizeof(uint32_t));
  out.Bytes(blocks);
  return out.Take();
}

// Frees one of the decoder's objects through the function that takes its address.
template <auto kFree>
struct Freed {
  template <typename T>
  void operator()(T* object) const {
    // The library's functions clear the pointer whose address they get. Here that is this call's
    // own copy, so the unique_ptr's value is not touched.
    kFree(&object);
  }
};

// Empty when the decoder does not give 8-bit RGBA.
std::vector<Rgba8> DecodeDds(std::span<const uint8_t> file, uint32_t width, uint32_t height) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DDS);
  const std::unique_ptr<AVCodecContext, Freed<avcodec_free_context>> context(
      avcodec_alloc_context3(codec));
  const std::unique_ptr<AVPacket, Freed<av_packet_free>> packet(av_packet_alloc());
  const std::unique_ptr<AVFrame, Freed<av_frame_free>> frame(av_frame_alloc());
  // FFmpeg may read past the end of its input, so the copy has the padding it asks for, zeroed by
  // the vector. The packet only points into this vector, which must therefore stay alive until the
  // frame has been received.
  std::vector<uint8_t> data(file.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  std::ranges::copy(file, data.begin());
  packet->data = data.data();
  packet->size = static_cast<int>(file.size());
  std::vector<Rgba8> pixels;
  // The order matters: the codec and context are tested before they are opened, and the frame's
  // fields are read only after a frame was received. A frame larger than asked for is accepted,
  // since just its upper-left part is copied.
  if (!codec || !context || avcodec_open2(context.get(), codec, nullptr) != 0 ||
      avcodec_send_packet(context.get(), packet.get()) != 0 ||
      avcodec_receive_frame(context.get(), frame.get()) != 0 || frame->format != AV_PIX_FMT_RGBA ||
      frame->width < static_cast<int>(width) || frame->height < static_cast<int>(height)) {
    return pixels;
  }
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are found through linesize, which can be longer than width * 4 bytes.
    const auto* row = reinterpret_cast<const Rgba8*>(frame->data[0] + y * frame->linesize[0]);
    pixels.insert(pixels.end(), row, row + width);
  }
  return pixels;
}

// Kept in blocks, the driver decodes them; decompressed, the load shaders do. Both must read them
// as FFmpeg's decoder does, which takes DXN's first block for red.
TEST_F(Sampling, BlocksEqualAnotherDecoderKeptAndDecompressed) {
  constexpr uint32_t kWidth = 64, kHeight = 16, kBlockColumns = kWidth / 4;
  constexpr std::pair<TextureFormat, std::string_view> kCases[] = {
      {k_DXT1, "DXT1"}, {k_DXT2_3, "DXT3"}, {k_DXT4_5, "DXT5"}, {k_DXN, "BC5U"}};
  for (const auto& [format, four_cc] : kCases) {
    const uint32_t block_bytes = qor::graphics::FormatInfo::Get(format)->bytes_per_block();
    // The pitch argument counts units of 32 texels, so a width of 64 gives 2. The result is the
    // distance between rows of blocks in a linear texture, which can be more than the 16 blocks in
    // use.
    const uint32_t row_pitch = qor::graphics::texture_util::GetGuestTextureLayout(
                                   DataDimension::k2DOrStacked, kWidth / 32, kWidth, kHeight, 1,
                                   false, format, false, true, 0)
                                   .base.row_pitch_bytes;
    std::vector<uint8_t> blocks;
    // Picks the 16 used blocks from each of the 4 block rows and drops what lies between them,
    // because the file wants the rows without gaps. For DXT1 that is 16 * 8 = 128 bytes a row.
    for (uint32_t row = 0; row < kHeight / 4; ++row) {
      const uint8_t* guest = Guest<uint8_t>(kBase + row * row_pitch);
      blocks.insert(blocks.end(), guest, guest + kBlockColumns * block_bytes);
    }
    const std::vector<Rgba8> expected =
        DecodeDds(DdsFile(four_cc, kWidth, kHeight, blocks), kWidth, kHeight);
    // DecodeDds reports failure by an empty result, so this stops the test before the texels below
    // are indexed.
    ASSERT_EQ(expected.size(), kWidth * kHeight) << four_cc;

    // A width of 64 is whole blocks and stays compressed on the host; 62 ends within a block and
    // has to be decompressed. Both read the same guest blocks.
    for (const uint32_t width : {kWidth, kWidth - 2}) {
      const Shape shape{.size = {width, kHeight, 1}, .tiled = false, .packed_mips = false};
      BindTexture(MakeFetch(format, shape));
      const bool kept = width == kWidth;
      EXPECT_EQ(gfx::GetFormatInfo(GetHostFormat(KeyOf(regs.GetTextureFetch(0)), true).format)
                    .compressed(),
                kept);
      const auto picture = Sample(shape, shape.size, 0, 0);
      for (uint32_t i = 0; i < width * kHeight; ++i) {
        const uint32_t x = i % width, y = i / width;
        // The decoded picture is 64 wide in both cases, so its rows are stepped by kWidth even
        // when 62 texels are drawn.
        const Rgba8 texel = expected[y * kWidth + x];
        Texel wanted{texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
        // Two components only; the other decoder makes up a third.
        if (format == k_DXN) wanted = {wanted[0], wanted[1], wanted[1], wanted[1]};
        // Decoders round interpolated colours differently; up to two steps of an 8-bit channel are
        // allowed, with a little over for the float arithmetic.
        ASSERT_TRUE(IsNear(picture.at(x, y), wanted, 2.01f / 255))
            << four_cc << (kept ? " kept" : " decompressed") << " at " << x << "," << y;
      }
    }
  }
}

// The driver decodes the first, and the load shaders the second, which ends within a block.
TEST_F(Sampling, BlocksLookTheSameKeptAndDecompressed) {
  for (const TextureFormat format : {k_DXT1, k_DXT2_3, k_DXT4_5_AS_16_16_16_16, k_DXN, k_DXT5A}) {
    // Draws the same guest memory as a square of the given side and checks on the way that the
    // host format is of the expected kind. Without that check both pictures could come from one
    // path and agree for nothing.
    const auto sample = [&](uint32_t side, bool compressed) {
      const Shape shape{.size = {side, side, 1}, .endian = xenos::Endian::kSwapBytesIn16};
      BindTexture(MakeFetch(format, shape));
      const gfx::Format host = GetHostFormat(KeyOf(regs.GetTextureFetch(0)), true).format;
      EXPECT_EQ(gfx::GetFormatInfo(host).compressed(), compressed);
      return Sample(shape, shape.size, 0, 0);
    };
    const auto kept = sample(32, true), decompressed = sample(30, false);
    // Two texels from different blocks must differ, or two blank pictures would pass the
    // comparison.
    EXPECT_NE(kept.at(0, 0), kept.at(9, 9));
    for (uint32_t i = 0; i < 30 * 30; ++i) {
      ASSERT_TRUE(IsNear(kept.at(i % 30, i / 30), decompressed.at(i % 30, i / 30), 2.01f / 255))
          << static_cast<int>(format) << " at " << i;
    }
  }
}

// Draws one 64 x 32 texture at kBase, painted in a single colour, so a single pixel tells which
// source the draw sampled: guest memory, a resolve, a placeholder or a replacement.
class Bindings : public testing::Test, protected test::DrawRig {
 protected:
  explicit Bindings(const test::DrawRigOptions& options = {}) : DrawRig(options) {
    PixelShader(kSample2D);
    BindTexture(Texture2D(kBase, 64, 32, k_8_8_8_8));
  }

  void Paint(Rgba8 texel, uint32_t address = kBase) {
    std::fill_n(Guest<Rgba8>(address), 64 * 32, texel);
  }
  Rgba8 Drawn() {
    EXPECT_TRUE(Fill());
    return Picture().at(5, 5);
  }
  // Stands in for a resolve by the guest: finds or makes the texture for kBase, clears it to the
  // value and then touches it, which marks its 8192 bytes of memory as resolved. Clearing comes
  // first, so the contents are ready when the texture counts as new.
  ResolvedTexture& Resolve(TextureFormat format, const Float4& value) {
    ResolvedTexture& texture =
        *resolved.GetOrCreate(kBase, static_cast<uint32_t>(format), 64, 32, 1, false, false);
    device.context()->ClearRenderTarget(texture.SliceView(0), value);
    resolved.Touch(&texture, 64 * 32 * 4);
    return texture;
  }
};

TEST_F(Bindings, ReloadOnlyWhatChangedAndFallBackToPlaceholders) {
  for (const Rgba8 texel : {kRed, kGreen, kGreen}) {
    Paint(texel);
    EXPECT_EQ(Drawn(), texel);
  }
  // Three paints cost two loads: the second green rewrites memory with the same bytes and is
  // counted as unchanged. The binding does not change either, so one set serves the three draws.
  EXPECT_EQ(path->texture_loads(), 2);
  EXPECT_EQ(path->texture_loads_unchanged(), 1);
  EXPECT_EQ(EndFrame().sets_created, 1);

  // Three textures that cannot be used: a format without support, one whose 8192 bytes start 4096
  // below the end of the 512 MB of memory, and a cube read by a 2D fetch. Each must draw white.
  for (const Fetch& fetch : {Texture2D(kBase, 8, 8, k_32_32), Texture2D(0x1FFFF000, 64, 64, k_8_8),
                             MakeFetch(k_8_8_8_8, {DataDimension::kCube, {8, 8, 6}})}) {
    BindTexture(fetch);
    EXPECT_EQ(Drawn(), kWhite);
  }
  EXPECT_EQ(path->textures_unsupported(), 1);
  const DrawStats stats = EndFrame();
  EXPECT_EQ(stats.textures.guest, 0);
  EXPECT_GT(stats.textures.other_dimension, 0);
}

TEST_F(Bindings, ResolveStandsInUntilTheGuestWritesItsMemory) {
  Paint(kRed);
  EXPECT_EQ(Drawn(), kRed);
  Resolve(k_8_8_8_8, {0, 1, 0, 1});
  EXPECT_EQ(Drawn(), kGreen);
  // Written after the resolve, so memory is the newer source again and must win.
  Paint(kWhite);
  EXPECT_EQ(Drawn(), kWhite);

  // Depth read as bytes waits for its packed copy.
  ResolvedTexture& depth = Resolve(k_24_8, {});
  EXPECT_EQ(Drawn(), Rgba8{});
  EXPECT_TRUE(depth.packed_wanted);
  // The read of the packed copy is reported only once that copy exists; until then the draw gives
  // zeros and merely asks for it through packed_wanted.
  EXPECT_EQ(path->TakePackedRead(), 0);
  device.context()->ClearRenderTarget(depth.PackedSliceView(device.render_device(), 0),
                                      {1, 0, 0, 1});
  // The packed copy is painted red by hand and marked as written, so red in the next draw can only
  // come from it and not from the depth texture.
  depth.packed_written = true;
  Resolve(k_24_8, {});
  EXPECT_EQ(Drawn(), kRed);
  EXPECT_EQ(path->TakePackedRead(), kBase);
}

TEST_F(Bindings, ResolveThatIsReadAsVerticesReachesTheMirror) {
  ResolvedTexture& texture = Resolve(k_32_32_32_32_FLOAT, {0, 1, 0, 1});
  // Describes where the resolve's texels belong in guest memory, so that a vertex fetch from kBase
  // can find them there.
  texture.mirror_write = {.address = kBase, .width = 64, .height = 8, .pitch = 64, .format = 38};
  regs.Set(qor::graphics::regno::VertexFetchConstant(90),
           xenos::yu_gpu_vertex_fetch_t{xenos::FetchConstantType::kVertex, kBase / 4, {}, 64});
  VertexShader(
      "vfetch_full r2, r0.x, vc90, DataFormat=FMT_32_32_32_32_FLOAT, Stride=4\n"
      "alloc position; mov oPos, r1; alloc interpolators; mov o0, r2");
  // No texture is sampled any more: the colour is what the vertex shader fetched, so green proves
  // that the resolve reached the vertices.
  PixelShader("alloc colors; mov oC0, r0");
  EXPECT_EQ(Drawn(), kGreen);
  EXPECT_TRUE(texture.vertex_read);
}

TEST_F(Bindings, IdleBindingsLetGoOfTheirTextures) {
  for (const char* with_sets : {"true", "false"}) {
    // The flag is set before Restart, so the new draw path starts with it. The test runs with
    // binding sets cached and without.
    const test::ScopedFlag cache("prismark_binding_cache", with_sets);
    const test::LogCapture log;
    Restart();
    Resolve(k_8_8_8_8, {0, 1, 0, 1});
    EXPECT_EQ(Drawn(), kGreen);
    // The message looked for below speaks of textures that nothing else held, so the context is
    // told to forget its state first.
    device.context()->InvalidateState();
    for (int frame = 0; frame < 1200; ++frame) {
      resolved.EndFrame(/*idle_frames=*/1, /*budget_bytes=*/0);
      EndFrame();
    }
    // Exactly one message is wanted over the 1200 frames: none would mean the texture was kept,
    // more that it was counted again.
    EXPECT_EQ(log.Count("1 textures only they held freed"), 1) << with_sets;
  }
}

// Says that pixel constant 3 holds the size of the texture in fetch constant 0, matching c3 and
// tf0 in the test's shader.
constexpr TextureSizeConstant kSizeConstants[] = {{.stage = 1, .constant = 3, .fetch_constant = 0}};

struct ScaledBindings : Bindings {
  ScaledBindings() : Bindings({.scale = {2, 2}, .texture_size_constants = kSizeConstants}) {}
};

TEST_F(ScaledBindings, SizeConstantsFollowAResolveToItsHostSize) {
  PixelShader("tfetch2D r0, r0.xy, tf0; mul r0, r0, c3; alloc colors; mul oC0, r0, c1");
  // The sampled white is multiplied by c3 and then by 1 / 255, so a size of 128 comes out as the
  // byte 128. Blue and alpha are multiplied by 0.
  PixelConstant(1, {1 / 255.0f, 1 / 255.0f, 0, 0});
  Resolve(k_8_8_8_8, {1, 1, 1, 1});
  PixelConstant(3, {64, 32, 1 / 64.0f, 1 / 32.0f});
  EXPECT_EQ(Drawn(), (Rgba8{128, 64}));
  // 1 / 63 is not the inverse of 64, so the constant does not describe the texture's size and must
  // be passed on as it is, giving 64 and 32 instead of the doubled values.
  PixelConstant(3, {64, 32, 1 / 63.0f, 1 / 32.0f});
  EXPECT_EQ(Drawn(), (Rgba8{64, 32}));
}

TEST(Samplers, OverrideIsLimitedAndBaseMapStaysAtItsLevel) {
  using enum xenos::TextureFilter;
  SamplerRequest request{MakeFetch(k_8, Shape()),
                         {0, kUseFetchConst, kLinear, kLinear, xenos::AnisoFilter::kDisabled},
                         0,
                         /*anisotropic_override=*/4};
  // The magnification filter comes from the fetch constant, which is not linear yet, so the
  // override does not apply.
  EXPECT_EQ(DescribeSampler(request, 16).max_anisotropy, 0);
  request.fetch.mag_filter = kLinear;
  EXPECT_EQ(DescribeSampler(request, 16).max_anisotropy, 8);
  // The override of 4 asked for 8 samples above; with a limit of 6 it falls to the next lower
  // power of two, 4.
  EXPECT_EQ(DescribeSampler(request, 6).max_anisotropy, 4);
  request.binding.mip_filter = kBaseMap;
  request.fetch.mip_min_level = 2;
  // With the base map filter the level range ends a quarter above the lowest level, 2 + 0.25, so
  // no higher level is blended in.
  EXPECT_EQ(DescribeSampler(request, 16).max_lod, 2.25f);
  request.packed = true;
  EXPECT_EQ(DescribeSampler(request, 16).mag_filter, gfx::Filter::kPoint);
}

// The defaults describe a sound entry of one level, 128 * 64 * 4 = 32768 bytes. Tests break one by
// giving other levels or another size.
struct PackEntry {
  Rgba8 game_texel;
  uint32_t levels = 1;
  uint64_t size = 128 * 64 * 4;
};

// Each entry replaces a 64 x 32 texture of one colour with one picture of twice that size.
std::vector<uint8_t> MakePack(std::vector<PackEntry> entries, Rgba8 hd_texel) {
  qor::BinaryWriter out(std::endian::little);
  out.Text("VNHD");
  for (const uint32_t word : {size_t{1}, entries.size(), size_t{0}}) out.U32(word);
  for (const auto& [texel, levels, size] : entries) {
    const std::vector game(64 * 32, texel);
    // The key is made from the 64 * 32 * 4 = 8192 bytes the guest texture has in memory, so an
    // entry is found only if Paint wrote exactly this colour.
    out.U64(XXH3_64bits(game.data(), 8192) ^ 0x0600'0040'0020'0000);
    for (const uint32_t word : {0u, 64u, 32u, 128u, 64u, levels, 0u, 0u}) out.U32(word);
    // Entries share one picture behind the table. The header takes 16 bytes and an entry 8 + 8 * 4
    // + 8 + 8 = 56, so with four entries the picture starts at 240.
    out.U64(16 + 56 * entries.size());
    out.U64(size);
  }
  out.Bytes(gfx::AsBytes(std::vector(128 * 64, hd_texel)));
  return out.Take();
}

std::optional<uint8_t> g_patch_value;

bool PatchToGrey(uint32_t width, uint32_t height, const uint8_t*, std::vector<uint8_t>& out, bool,
                 uint32_t scale, const uint8_t*) {
  // Adds the scale to the value, so the colour drawn also tells which scale was asked for. Without
  // a value it leaves out alone and returns false, which declines the picture.
  if (g_patch_value) out.assign(4 * width * scale * height * scale, *g_patch_value + scale);
  return g_patch_value.has_value();
}

TEST_F(Bindings, PackAndPatcherReplacePicturesAtOnce) {
  const Rgba8 too_short{1}, too_long{2}, too_deep{3};
  const test::TempDir folder;
  // Only red has a sound entry. The others claim two levels in the bytes of one, a size beyond the
  // end of the file, and nine levels where eight are possible; they must draw as the guest painted
  // them.
  const auto pack =
      MakePack({{kRed}, {too_short, 2}, {too_long, 1, 1 << 30}, {too_deep, 9}}, {10, 20, 30, 255});
  const test::ScopedFlag file("prismark_hd_pack", folder.Write("hd.vnhd", pack).string());
  const test::ScopedFlag on("prismark_hd_textures", "true");
  for (const Rgba8 texel : {too_short, too_long, too_deep, kGreen}) {
    Paint(texel);
    EXPECT_EQ(Drawn(), texel);
  }
  Paint(kRed);
  // The picture's bytes are 10, 20, 30, and they come out as 30, 20, 10: the pack stores blue
  // first.
  EXPECT_EQ(Drawn(), (Rgba8{30, 20, 10, 255}));

  g_patch_value = 100;
  SetTexturePatcher(PatchToGrey);
  for (const uint32_t address : {kMips, kMips + 0x10000}) {
    Paint(kRed, address);
    BindTexture(Texture2D(address, 64, 32, k_8_8_8_8));
    // 100 plus a scale of 2. The pack has a picture for red too, but the patcher's is the one
    // drawn, at both addresses.
    EXPECT_EQ(Drawn()[0], 102);
  }
  g_patch_value = 50;
  // A new value reaches the textures already loaded only through this call, as neither memory nor
  // binding has changed.
  RepatchTextures();
  EXPECT_EQ(Drawn()[0], 52);
  g_patch_value.reset();
  RepatchTextures();
  // The patcher now declines, so the pack's red of 30 shows again.
  EXPECT_EQ(Drawn()[0], 30);
  SetTexturePatcher(nullptr);
  FLAGS_prismark_hd_textures.Set(false);
  EndFrame();
  EXPECT_EQ(Drawn()[0], 51);
}

TEST(HdPack, DamagedHeadersAreRefusedAndMipsAreWeightedByAlpha) {
  const test::TempDir folder;
  const std::vector<uint8_t> sound = MakePack({{kRed}, {kRed, 2}}, kGreen);
  // The second entry has the key of the first and claims two levels in the bytes of one, so a
  // single entry is left.
  EXPECT_EQ(HdPack::Open(folder.Write("pack", sound))->size(), 1);
  // Byte 0 breaks the letters and byte 4 the word 1 after them. Bytes 10 and 11 are the upper half
  // of the entry count, which grows from 2 to 131074 or more, far beyond what the file holds.
  for (const size_t offset : {0, 4, 10, 11}) {
    std::vector<uint8_t> damaged = sound;
    damaged[offset] = 2;
    EXPECT_FALSE(HdPack::Open(folder.Write("pack", damaged))) << offset;
  }
  // A 128 x 64 picture has a chain of eight levels.
  for (const PackEntry unsound :
       {PackEntry{kGreen, 0}, PackEntry{kGreen, 9}, PackEntry{kGreen, 1, 128 * 64 * 4 + 1}}) {
    // One bad entry does not spoil the pack: the sound red entry before it must remain.
    const auto pack = HdPack::Open(folder.Write("pack", MakePack({{kRed}, unsound}, kGreen)));
    EXPECT_EQ(pack->size(), 1) << unsound.levels << " levels, " << unsound.size << " bytes";
  }

  // Colour is weighted by alpha: red is (200 * 255 + 0 * 0) / 255 = 200 and the transparent green
  // adds nothing, where a plain mean would give 100 of both. Alpha itself is the plain mean,
  // 127.5, rounded to 128.
  std::vector<uint8_t> pixels{200, 0, 0, 255, 0, 200, 0, 0};
  AppendMipChain(pixels, 2, 1);
  EXPECT_THAT(std::vector(pixels.begin() + 8, pixels.end()), testing::ElementsAre(200, 0, 0, 128));
}

}  // namespace
}  // namespace prismark
