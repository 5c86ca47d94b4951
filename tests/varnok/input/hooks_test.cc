// Every hook called from a foreign place, or with pointers that lead nowhere, runs the game's
// routine once and does nothing else; and the paths that threads share run side by side.
#include <gmock/gmock.h>

#include <cstring>
#include <thread>

#include "qor/cvar/registry.h"
#include "tests/support/runtime/test_runtime.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/input.h"
#include "varnok/input/look/aim_assist.h"
#include "varnok/input/map/capture_points.h"
#include "varnok/input/map/icon_lookup.h"
#include "varnok/input/seat/input_concepts.h"
#include "varnok/input/seat/plane_mouse.h"
#include "varnok/input/seat/seat_record.h"
#include "varnok/input/seat/vehicle_mouse.h"

namespace varnok {
namespace {

// Set to zero before each hook call and raised by Body: 0 means a hook swallowed the game's
// routine, 2 that it ran it twice.
int g_runs = 0;
void Body(PPCContext&, uint8_t*) { ++g_runs; }

using Hook = void (*)(PPCContext&, uint8_t*);

TEST(Hooks, FromAForeignCallerOrWithWildPointersOnlyRunTheGamesRoutine) {
  test::TestRuntime runtime;
  uint8_t* const base = runtime.memory()->virtual_membase();
  const Hook hooks[] = {
      [](PPCContext& c, uint8_t* b) { TurnCamera(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { MoveWithCamera(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { ReadAimYaw(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { ReadAimPitch(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { AssistAim(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { MapInput(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { UpdateTurningPart(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { SetCameraFieldOfView(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { SetSecondViewProjection(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { PlaceHudMarker(c, b, Body, c.r7.u32); },
      [](PPCContext& c, uint8_t* b) { LogMapIcon(c, b, Body); },
      [](PPCContext& c, uint8_t* b) { LookUpIcon(c, b, Body); },
      [](PPCContext& c, uint8_t* b) {
        // PrepareAim gets the routine for an extra run ahead of the game's own one. With these
        // pointers it must not call it at all, so the plain call after it brings the count to
        // exactly 1.
        PrepareAim(c, b, Body);
        Body(c, b);
      },
  };
  // Null, unaligned, past the end of guest memory, and never committed.
  for (const uint32_t pointer : {0u, 0x3u, 0xFFFFFFF0u, 0x7F000000u}) {
    for (size_t i = 0; i < std::size(hooks); ++i) {
      PPCContext ctx{};
      ctx.fpscr.loadFromHost();
      ctx.lr = 0x82000000;
      // Registers that hooks take pointers from get the same bad address, with the upper half
      // zero. At 0xFFFFFFF0 a field 0x10 or more bytes in wraps round to the bottom of the 32-bit
      // space.
      for (auto* reg : {&ctx.r3, &ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7, &ctx.r29, &ctx.r31}) {
        reg->u64 = pointer;
      }
      ctx.f1.f64 = 0.5;
      ctx.f2.f64 = 4.0 / 3;
      // Body leaves the context alone, so a byte that differs from this copy was changed by the
      // hook itself.
      const PPCContext before = ctx;
      g_runs = 0;
      hooks[i](ctx, base);
      EXPECT_EQ(g_runs, 1) << "hook " << i << " at " << pointer;
      EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "hook " << i << " at " << pointer;
    }
  }
  // After 52 calls, 13 hooks with 4 pointers each, nothing was learned from the bad addresses: no
  // seat, no vehicle axes, and -1 for the view.
  EXPECT_FALSE(LocalSeat());
  EXPECT_EQ(VehicleMouseAxes(), 0u);
  EXPECT_EQ(FirstPersonView(), -1);
}

TEST(Hooks, TheMapsIconsAreNotedWithTheirPlaceAndRectangle) {
  test::TestRuntime runtime;
  uint8_t* const base = runtime.memory()->virtual_membase();
  const uint32_t element = runtime.NewBytes(std::vector<uint8_t>(0x100)) + 0x40;
  const GuestRef position(base, element + game::map_element::kPositionOffset);
  position.Set(qor::ppc::GuestField<game::Float3>{0}, {12.5f, 0, -40});
  const uint32_t rect = runtime.NewBytes(std::vector<uint8_t>(16));
  // Edges in the order left, top, right, bottom, as fractions of a 512 by 256 atlas: texels 277 to
  // 297 across and 66 to 86 down, a square of 20.
  const game::Float4 arrow{277 / 512.0f, 66 / 256.0f, 297 / 512.0f, 86 / 256.0f};
  const auto look_up = [&](uint32_t caller, game::Float4 edges) {
    GuestRef(base, rect).Set(qor::ppc::GuestField<game::Float4>{0}, edges);
    PPCContext ctx{};
    ctx.lr = caller;
    ctx.r4.u64 = 12;
    ctx.r6.u64 = rect;
    ctx.r28.u64 = element;
    LookUpIcon(ctx, base, [](PPCContext& call, uint8_t*) { call.r3.u64 = 1; });
  };
  // The two refused calls come first, so the single icon at the end also shows that neither left
  // anything behind.
  look_up(game::caller::kWorldMarker, arrow);
  EXPECT_THAT(MapIcons(), testing::IsEmpty()) << "a marker in the world is no map icon";
  look_up(game::caller::kMapIcon, {0.5f, 0.5f, 0.5f, 0.6f});
  EXPECT_THAT(MapIcons(), testing::IsEmpty()) << "no width";
  look_up(game::caller::kMapIcon, arrow);
  const std::vector<MapIcon> icons = MapIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].x, 12.5f);
  EXPECT_EQ(icons[0].z, -40.0f);
  EXPECT_EQ(icons[0].left, arrow[0]);
  EXPECT_FALSE(icons[0].is_flag_picture);
}

// Nothing is asserted: the case passes when the threads finish, and a build with a thread
// sanitizer can report races between them. The jthreads join as they leave scope.
TEST(Hooks, MouseMovesPadReadsPresentsAndSettingsRunOnSeparateThreads) {
  constexpr int kRounds = 2000;
  std::jthread mouse([] {
    for (int i = 0; i < kRounds; ++i) {
      // The moves run from -3 to 3 across and -2 to 2 down, and cancel out over 35 rounds.
      NoteMouseMove(i % 7 - 3, i % 5 - 2);
      if (i % 50 == 0) WheelNotch(1);
    }
  });
  std::jthread pad([] {
    for (int i = 0; i < kRounds; ++i) {
      qor::kernel::Gamepad state{};
      state.buttons = PulsedButtons();
      ApplyControllerSettings(state, false, i % 3 == 0);
      HudGlyphsTick(i % 2 == 0);
      LookPad(state, i % 3 == 0);
      PlaneMouse(state, 1, 1);
      SpawnMousePad(state, true, i % 4 == 0);
    }
  });
  std::jthread present([] {
    for (int i = 0; i < kRounds; ++i) {
      LookFrame();
      double yaw, pitch;
      VehicleFreeLook(yaw, pitch);
      NoteSeatLook(1, 1);
    }
  });
  std::jthread settings([] {
    for (int i = 0; i < kRounds / 10; ++i) {
      qor::cvar::SetFlagByName("vn_remap_a", i % 2 ? "b" : "a");
      // The list switches between two and six numbers, so its length changes while the other
      // threads run.
      qor::cvar::SetFlagByName("vn_smg_sight_us", i % 2 ? "0.1,0.2" : "0,0,0,0,0,0");
      qor::cvar::SetFlagByName("vn_look", i % 2 ? "false" : "true");
      SpawnMouseCommand("selectKit", "1");
    }
  });
}

}  // namespace
}  // namespace varnok
