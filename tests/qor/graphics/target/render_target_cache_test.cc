/*
 * Checks which render target owns each EDRAM tile and what must be copied when ownership changes.
 * The fixture sets guest registers, draws through the cache, then reads its bound targets,
 * transfers and dumps, which the main test compares with a plain array of tiles kept alongside.
 * Ownership outlives a draw, so results depend on the draws before. Other tests work out
 * rectangles, clears, barriers, sizes and format masks by hand.
 */
#include "qor/graphics/target/render_target_cache.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

#include "tests/support/gpu_core/plain_render_targets.h"

namespace qor::graphics {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Color = xenos::ColorRenderTargetFormat;
using Dump = RenderTargetCache::ResolveCopyDumpRectangle;
using Target = RenderTargetCache::RenderTarget;
using Transfer = RenderTargetCache::Transfer;
using Rectangle = Transfer::Rectangle;
using enum xenos::MsaaSamples;

constexpr uint32_t kTiles = 2048;

class RenderTargetCacheTest : public testing::Test, protected test::GuestGpu {
 protected:
  void SetColor(uint32_t index, uint32_t base, Color format = Color::k_8_8_8_8) {
    regs.Set(reg::RB_COLOR_INFO::rt_register_indices[index],
             reg::RB_COLOR_INFO{.color_base = base, .color_format = format});
  }
  void SetDepth(uint32_t base, bool is_float = true) {
    regs.Set(reg::RB_DEPTH_INFO{
        .depth_base = base, .depth_format = static_cast<xenos::DepthRenderTargetFormat>(is_float)});
  }
  // Slot 0 is depth, and colour target i is slot i + 1.
  Target* Bound(uint32_t slot) const { return cache_.last_update_render_targets()[slot]; }

  // The owner of each tile of a span, by its offset, as the dumps report it.
  std::map<uint32_t, Target*> Dumped(uint32_t base, uint32_t length, uint32_t rows,
                                     uint32_t pitch) {
    std::vector<Dump> rectangles;
    std::vector<Dump::Dispatch> all;
    cache_.GetResolveCopyDispatchesToDump(base, length, rows, pitch, rectangles, all);
    std::map<uint32_t, Target*> owners;
    auto next = all.begin();
    for (const Dump& rectangle : rectangles) {
      // The dispatches in own are ignored. Their count says how many entries of all belong to this
      // rectangle, which relies on both having the same order.
      std::array<Dump::Dispatch, Dump::kMaxDispatches> own;
      for (const auto end = next + rectangle.GetDispatches(pitch, length, own); next != end;
           ++next) {
        for (uint32_t i = 0; i < next->width_tiles * next->height_tiles; ++i) {
          // With pitch 16 and width 3, i = 4 is one row down and one tile in, so offset + 17. A
          // tile reported twice fails the emplace.
          const uint32_t offset =
              next->offset + i / next->width_tiles * pitch + i % next->width_tiles;
          EXPECT_TRUE(owners.emplace(offset, rectangle.render_target).second);
        }
      }
    }
    return owners;
  }

  test::PlainRenderTargets cache_{*this};
};

TEST_F(RenderTargetCacheTest, OwnersAndTransfersEqualThoseOfAPlainArray) {
  // Here float_depth is the last target to hold the tile as float depth. It stays when colour or
  // integer depth takes the tile, because a later float depth target may still need it.
  struct Tile {
    Target* owner = nullptr;
    Target* float_depth = nullptr;
  };
  std::array<Tile, kTiles> model;
  std::mt19937 random(6);
  int host_depth_transfers = 0;
  for (int round = 0; round < 300; ++round) {
    const uint32_t msaa = random() % 3, pitch = 4 << random() % 2, height = 1 + random() % 900;
    std::array<uint32_t, 6> bases{0, 100, 333, 1024, 1900, 2047};
    std::ranges::shuffle(bases, random);
    const bool depth = random() % 2, is_float = random() % 4 != 0, second = random() % 2,
               wide = random() % 2;
    // A tile is 80 samples wide, so 40 pixels at 4X. Taking off 3 pixels checks the rounding up:
    // 317 still makes 4 tiles.
    SetSurface(pitch * (msaa == 2 ? 40 : 80) - 3, static_cast<xenos::MsaaSamples>(msaa));
    SetScissor(8192, height);
    SetDepth(bases[0], is_float);
    SetColor(0, bases[1]);
    SetColor(1, bases[2], wide ? Color::k_16_16_16_16 : Color::k_32_FLOAT);
    ASSERT_TRUE(cache_.Draw(depth, second ? 0xFF : 0x0F));

    const std::array used{depth, true, second};
    for (uint32_t slot = 0; slot < 3; ++slot) {
      ASSERT_EQ(Bound(slot) != nullptr, used[slot]);
      if (!used[slot]) continue;
      // Tiles are 16 samples high, and 64-bit colour takes twice as many. Height 100 at 4X is 200
      // samples, so 13 rows; with pitch 4 that is 52 tiles, or 104 when wide.
      const uint32_t count = ((height << (msaa != 0)) + 15) / 16 * pitch << (slot == 2 && wide);
      std::map<uint32_t, std::pair<Target*, Target*>> expected, actual;
      for (uint32_t i = 0; i < std::min(count, kTiles); ++i) {
        const uint32_t index = (bases[slot] + i) % kTiles;
        const auto starts_here = [&](uint32_t other) {
          return used[other] && bases[other] == index;
        };
        // A range ends where another target of the draw starts. This keeps the slots' tiles apart,
        // so the order of the slots does not matter to the model.
        if (i != 0 && (starts_here(0) || starts_here(1) || starts_here(2))) break;
        Tile& tile = model[index];
        const bool keeps_depth = slot == 0 && is_float;
        // A tile without an owner holds nothing to copy. Float depth also names its host depth
        // source, unless that is the owner itself, which the transfer already reads.
        if (tile.owner != nullptr && tile.owner != Bound(slot)) {
          expected[index] = {tile.owner, keeps_depth && tile.float_depth != tile.owner
                                             ? tile.float_depth
                                             : nullptr};
        }
        tile.owner = Bound(slot);
        if (keeps_depth) tile.float_depth = Bound(slot);
      }
      for (const Transfer& transfer : cache_.last_update_transfers()[slot]) {
        host_depth_transfers += transfer.host_depth_source != nullptr;
        // Transfers must be split at the end of EDRAM, as an index of 2048 or more matches no
        // expected key.
        for (uint32_t index = transfer.start_tiles; index < transfer.end_tiles; ++index) {
          ASSERT_TRUE(
              actual.try_emplace(index, transfer.source, transfer.host_depth_source).second);
        }
      }
      ASSERT_TRUE(actual == expected) << "round " << round << ", slot " << slot;
    }

    const uint32_t base = random() % kTiles, length = 1 + random() % 20, rows = 1 + random() % 100;
    std::map<uint32_t, Target*> owners;
    for (uint32_t i = 0; i < length * rows; ++i) {
      // The offset stays unwrapped, as in Dumped. It is at most 99 * 20 + 19 = 1999, so no tile
      // comes up twice.
      const uint32_t offset = i / length * 20 + i % length;
      if (Target* owner = model[(base + offset) % kTiles].owner) owners[offset] = owner;
    }
    ASSERT_TRUE(Dumped(base, length, rows, 20) == owners) << "round " << round;
  }
  EXPECT_GT(host_depth_transfers, 20);
}

TEST(TransferRectangles, CoverExactlyTheirTilesOutsideTheCutout) {
  std::mt19937 random(7);
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  for (int round = 0; round < 500; ++round) {
    // A base near the end makes ranges wrap: base 2045 and first 5 give start 2, below the base.
    const uint32_t msaa = below(3), wide = below(2), pitch = 1 + below(6), base = 2040 + below(8);
    const uint32_t first = below(20), count = 1 + below(20);
    const Rectangle cutout{8 * below(20), 8 * below(10), 8 * below(20), 8 * below(10)};
    std::array<Rectangle, Transfer::kMaxRectangles> rectangles;
    const uint32_t start = (base + first) % kTiles;
    const uint32_t written = Transfer::GetRangeRectangles(start, start + count, base, pitch,
                                                          static_cast<xenos::MsaaSamples>(msaa),
                                                          wide, rectangles.data(), &cutout);

    // 4X and 64-bit colour each halve the width in pixels, and 2X and 4X halve the height. The
    // smallest tile is 20 by 8, so steps of 4 by 8 fit all of them, as they do the cutout's
    // multiples of 8.
    const uint32_t tile_width = 80 >> (msaa == 2) >> wide, tile_height = 16 >> (msaa != 0);
    uint32_t area = 0;
    for (uint32_t y = 0; y < 41 * tile_height / pitch + 16; y += 8) {
      for (uint32_t x = 0; x < pitch * tile_width; x += 4) {
        const auto holds = [=](const Rectangle& r) {
          // Unsigned subtraction wraps for points left of or above the rectangle, so one
          // comparison checks both ends. The tile test below does the same with first.
          return x - r.x < r.width && y - r.y < r.height;
        };
        const bool expected =
            y / tile_height * pitch + x / tile_width - first < count && !holds(cutout);
        ASSERT_EQ(std::count_if(rectangles.begin(), rectangles.begin() + written, holds), expected);
        area += expected * 32;
      }
    }
    // Equal areas rule out parts of rectangles that lie beyond the sampled grid or between its
    // points.
    for (const Rectangle& rectangle : std::span(rectangles).first(written))
      area -= rectangle.width * rectangle.height;
    ASSERT_EQ(area, 0);
  }
}

TEST_F(RenderTargetCacheTest, SharesTargetsAndSettlesConflicts) {
  SetColor(0, 0, Color::k_2_10_10_10);
  SetColor(1, 0);
  SetColor(2, 1000, static_cast<Color>(9));
  ASSERT_TRUE(cache_.Draw(true, 0xFFF));
  Target* const first = Bound(1);
  // Colour 1 starts at the same tile as colour 0 and gives way to it. Colour 2, given the raw
  // format 9, is not bound although no other colour starts at 1000.
  EXPECT_THAT(cache_.last_update_render_targets(),
              ElementsAre(nullptr, testing::NotNull(), nullptr, nullptr, nullptr));
  SetColor(0, 0, Color::k_2_10_10_10_AS_10_10_10_10);
  ASSERT_TRUE(cache_.Draw(true, 0xFFF));
  EXPECT_EQ(Bound(1), first);
  EXPECT_EQ(cache_.created, 2);

  cache_.ClearCache();
  EXPECT_THAT(Dumped(0, 16, 128, 16), IsEmpty());
  // Draw refuses a zero pitch, pitches above 8192 and the sample setting 3, where the valid
  // settings are 0 to 2.
  for (const uint32_t surface : {0, 1280 | 3 << 16, 8200, 16383 | 2 << 16}) {
    regs[regno::RB_SURFACE_INFO] = surface;
    EXPECT_FALSE(cache_.Draw(true, 0xF)) << surface;
  }
}

TEST_F(RenderTargetCacheTest, AClearTakesItsTilesAndTransfersOnlyWhatItLeaves) {
  SetColor(0, 0, Color::k_32_FLOAT);
  ASSERT_TRUE(cache_.Draw(false, 0xF));
  Target* const before = Bound(1);
  SetColor(0, 0);
  SetDepth(2040);
  regs.Set(reg::RB_COPY_CONTROL{
      .color_clear_enable = 1, .depth_clear_enable = 1, .copy_command = xenos::CopyCommand::kNull});

  Rectangle rectangle;
  Target *depth, *color;
  std::vector<Transfer> depth_transfers, color_transfers;
  const auto clear = [&](float left, float top, float right, float bottom) {
    SetRectangle(left, top, right, bottom);
    draw_util::ResolveInfo info;
    return draw_util::GetResolveInfo(regs, *memory, 1, 1, false, false, info) &&
           cache_.PrepareHostRenderTargetsResolveClear(info, rectangle, depth, depth_transfers,
                                                       color, color_transfers);
  };
  // Tiles 1 and 2 are covered whole, so they change owner without a copy.
  ASSERT_TRUE(clear(80, 0, 240, 16));
  EXPECT_THAT(color_transfers, IsEmpty());
  ASSERT_TRUE(clear(400, 8, 480, 32));
  EXPECT_EQ(rectangle, (Rectangle{400, 8, 80, 24}));
  // Pixel 400 is tile 5, and two tile rows are touched, so the range ends after 16 + 5 = 21. The
  // clear starts at Y 8, inside the first row, so old contents are needed. Depth runs from 2040 +
  // 5 and stops at 2048, because colour begins at tile 0.
  EXPECT_THAT(color_transfers, ElementsAre(Transfer{5, 22, before}));
  EXPECT_THAT(depth_transfers, ElementsAre(Transfer{2045, 2048, before}));
  EXPECT_THAT(Dumped(2047, 4, 1, 16), ElementsAre(std::pair(0, depth), std::pair(1, before),
                                                  std::pair(2, color), std::pair(3, color)));
  EXPECT_FALSE(clear(0, 0, 0, 0));
}

TEST_F(RenderTargetCacheTest, TheInterlockNeedsABarrierOnlyWhenAnotherViewOverlaps) {
  cache_.path = RenderTargetCache::Path::kPixelShaderInterlock;
  SetScissor(1280, 160);
  // The counts are totals so far. A draw covers 16 by 10 tiles, so 159 overlaps both 0 and 160.
  // The second barrier, caused by tile 159, also settles the draw at 1000, so 1001 needs none.
  const struct {
    uint32_t base;
    int barriers;
  } kDraws[] = {{0, 0}, {0, 0}, {160, 0}, {159, 1}, {159, 1}, {1000, 1}, {0, 2}, {1001, 2}};
  for (const auto& draw : kDraws) {
    SetColor(0, draw.base);
    ASSERT_TRUE(cache_.Draw(false, 0xF));
    EXPECT_EQ(cache_.barriers, draw.barriers) << draw.base;
  }
  EXPECT_EQ(cache_.created, 0);
}

TEST_F(RenderTargetCacheTest, SizesFollowTheSamplesAndTheScale) {
  const test::PlainRenderTargets scaled(*this, 2, 3);
  // 2048 tiles at pitch 15 need 137 rows, of 16 pixels or, at 4X, of 8. The height is capped at
  // 8192, which the vertical scale of 3 divides to 2730.
  EXPECT_EQ(cache_.GetRenderTargetHeight(15, k1X), 2192);
  EXPECT_EQ(cache_.GetRenderTargetHeight(15, k4X), 1096);
  EXPECT_EQ(cache_.GetRenderTargetHeight(1, k2X), 8192);
  EXPECT_EQ(scaled.GetRenderTargetHeight(1, k2X), 2730);

  uint32_t constant, groups_x, groups_y;
  // X, Y and the width less one are packed in units of 8 pixels: 10, 2 and 14. Scale and samples
  // turn 120 by 24 pixels into 480 by 144 samples for the groups.
  scaled.GetHostDepthStoreRectangleInfo({80, 16, 120, 24}, k4X, constant, groups_x, groups_y);
  EXPECT_THAT((std::array{constant, groups_x, groups_y}),
              ElementsAre(10 | 2 << 10 | 14 << 20, 8, 18));
}

TEST(InterlockFormats, KeepTheBitsOfComponentsThatAreNotWritten) {
  // A bit set in keep is left as it was. Mask 0b0101 writes the first and third bytes of the 8-bit
  // format, leaving 0xFF00FF00. The 32-bit formats keep the whole second word.
  const struct {
    Color format;
    uint32_t mask;
    std::array<uint32_t, 2> keep;
    float color_high;
  } kCases[] = {
      {Color::k_8_8_8_8_GAMMA, 0b0101, {0xFF00FF00, ~0u}, 1},
      {Color::k_2_10_10_10_FLOAT_AS_16_16_16_16, 0b1010, {0x3FF003FF, ~0u}, 31.875f},
      {Color::k_16_16, 0b1110, {0x0000FFFF, ~0u}, 32},
      {Color::k_16_16_16_16_FLOAT, 0b0110, {0x0000FFFF, 0xFFFF0000}, 65504},
      {Color::k_32_32_FLOAT, 0b1110, {~0u, 0}, std::numeric_limits<float>::infinity()},
      {Color::k_2_10_10_10, 0, {~0u, ~0u}, 1},
  };
  for (const auto& row : kCases) {
    const auto info = RenderTargetCache::GetPSIColorFormatInfo(row.format, row.mask);
    EXPECT_EQ(info.keep_mask, row.keep);
    EXPECT_EQ(info.clamp[2], row.color_high);
    EXPECT_EQ(info.IsWritten(), row.mask != 0);
  }
}

}  // namespace
}  // namespace qor::graphics
