/*
 * Asks a RenderTargets cache for host textures by guest surface and checks their identity, size,
 * aliasing and lifetime. Surface packs readable fields into the guest's words, and the fixture's
 * Get looks up the target and may stamp it as written. Those stamps decide which target holds the
 * newest contents of shared memory, while frame ends drive the freeing of idle ones.
 */
#include "prismark/device/render_targets.h"

#include "qor/base/byte_order.h"
#include "tests/support/gfx/gfx_test.h"
#include "tests/support/log_capture.h"

namespace prismark {
namespace {

using Kind = RenderTargets::Kind;
using gfx::Format;

struct Surface {
  uint32_t width = 16, height = 8, pitch = 80, msaa = 0, base = 0, format = 0;
  bool depth = false;

  operator GuestSurface() const {
    return {0x1000, pitch | msaa << 16, base | format << 16, width, height, depth};
  }
};

class Targets : public test::GfxTest {
 protected:
  Targets() { targets_.Initialize(device(), {1.5f, 0.3f}); }

  // Serial 0 leaves the target untouched, so surfaces that are refused with a null can be passed
  // here too.
  HostTarget* Get(const Surface& surface, Kind kind = Kind::kNormal, uint64_t write_serial = 0) {
    HostTarget* target = targets_.Get(surface, kind);
    if (write_serial != 0) target->write_serial = write_serial;
    return target;
  }

  test::LogCapture log_;
  RenderTargets targets_;
};

TEST(GuestSurfaces, AreReadThroughTheLayout) {
  std::array<uint8_t, 64> memory{};
  qor::StoreBE<uint32_t>(&memory[4 + 24], 0x00020500);
  qor::StoreBE<uint32_t>(&memory[4 + 28], 0x000C0ABC);
  // Width and height are stored less one, from bits 18 and 3: 1279 and 719 read as 1280 and 720.
  // The low three bits are set and must not leak into the height.
  qor::StoreBE<uint32_t>(&memory[4 + 36], 1279u << 18 | 719u << 3 | 7);
  const ObjectLayout layout{28, 24, 28, 36, 18, 14, 3, 15};
  EXPECT_EQ(RenderTargets::SurfaceKey(ReadSurface(memory.data(), 4, false, layout)),
            (RenderTargets::Key{false, 0xABC, 1280, 2, 3, 1280, 720}));
  EXPECT_EQ(ReadSurface(memory.data(), 0, true, layout), GuestSurface{});
}

TEST_F(Targets, EachSurfaceAndKindHasItsOwnAtItsScale) {
  targets_.set_scale(Kind::kShadow, {4, 4});
  // 5 x 1.5 = 7.5 rounds to 8 and 5 x 0.3 = 1.5 to 2. A height of 1 would round to 0, so it is
  // held at 1.
  HostTarget* color = Get({.width = 5, .height = 5, .format = 2});
  EXPECT_EQ(std::tuple(color->width, color->height, color->texture->format()),
            std::tuple(8u, 2u, Format::RGBA8_UNORM));
  EXPECT_EQ(Get({.width = 5, .height = 5, .format = 10}), color);
  EXPECT_NE(Get({.width = 5, .height = 5, .msaa = 1, .format = 2}), color);
  EXPECT_EQ(Get({.width = 1, .height = 1})->height, 1u);

  HostTarget* depth = Get({.base = 7, .format = 1, .depth = true}, Kind::kShadow);
  EXPECT_EQ(depth->texture->name(), "Prismark depth 16x8 base 7 shadow");
  EXPECT_EQ(std::tuple(depth->width, depth->format), std::tuple(64u, Format::D32_FLOAT_S8X24_UINT));
  EXPECT_TRUE(depth->float_depth && depth->shadow && depth->stencil_view);
}

TEST_F(Targets, ImpossibleSurfacesAreRefusedWithFewMessages) {
  targets_.set_scale(Kind::kShadow, {100, 1});
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Get({.width = 8193}), nullptr);
    EXPECT_EQ(Get({.format = 9}), nullptr);
    // 8192 x 100 texels are more than the device can create. The failure is remembered: twenty
    // requests leave one device error.
    EXPECT_EQ(Get({.width = 8192}, Kind::kShadow), nullptr);
  }
  EXPECT_EQ(targets_.Get({}), nullptr);
  EXPECT_EQ(log_.Count("surface is that large"), 16);
  EXPECT_EQ(log_.Count("(not logged again)"), 1);
  EXPECT_EQ(log_.Count("render target format 9 not supported"), 1);
  EXPECT_EQ(log_.Count("could not create the render target"), 1);
  EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(Targets, AliasesAreTheLastWrittenOverTheSameMemory) {
  HostTarget* older = Get({.pitch = 160}, Kind::kNormal, 3);
  HostTarget* newer = Get({.width = 32, .pitch = 160}, Kind::kReduced, 5);
  // These three are written last but differ in kind, base or format, so neither search may pick
  // them.
  Get({.pitch = 160}, Kind::kShadow, 9);
  Get({.pitch = 160, .base = 1}, Kind::kNormal, 9);
  Get({.pitch = 160, .format = 7}, Kind::kNormal, 9);

  uint32_t x = 0, y = 0;
  EXPECT_EQ(targets_.FindMsaaAlias(Surface{.msaa = 2}, x, y), newer);
  // Each pixel at msaa 2 spans 2 x 2 texels of the alias, so a pitch of 80 matches one of 160.
  EXPECT_EQ(std::pair(x, y), std::pair(2u, 2u));
  EXPECT_EQ(targets_.FindMsaaAlias(Surface{.msaa = 1}, x, y), nullptr);
  EXPECT_EQ(targets_.FindMsaaAlias(Surface{.pitch = 160}, x, y), nullptr);

  const Surface depth{.pitch = 160, .format = 1, .depth = true};
  EXPECT_EQ(targets_.FindColorOverDepth(depth, Kind::kNormal, 2), older);
  // Only a write later than the given serial counts, and 3 is not later than 3.
  EXPECT_EQ(targets_.FindColorOverDepth(depth, Kind::kNormal, 3), nullptr);
}

TEST_F(Targets, IdleOnesGoAtTheFirstSweepAfterTheLimit) {
  targets_.EndFrame(3600);
  const auto idle = Get({.height = 10})->texture->Watch();
  while (targets_.frame() < 4199) {
    Get({.base = 1});
    ASSERT_EQ(targets_.EndFrame(3600).count, 0u);
  }
  const Freed freed = targets_.EndFrame(3600);
  EXPECT_EQ(freed.count, 1u);
  // 16 x 1.5 by 10 x 0.3 is 24 x 3 texels of 4 bytes. The target that stays is 8 x 0.3 = 2.4, so
  // 2, high.
  EXPECT_EQ(freed.bytes, 24u * 3 * 4);
  EXPECT_EQ(targets_.bytes(), 24u * 2 * 4);
  context()->WaitForIdle();
  EXPECT_TRUE(idle.expired());
}

}  // namespace
}  // namespace prismark
