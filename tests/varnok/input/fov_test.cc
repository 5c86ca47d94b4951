// The field of view, the weapon's sights and its blur, against hand arithmetic and guest objects
// laid out as the game's.
#include "varnok/input/look/fov.h"

#include <gmock/gmock.h>

#include <numbers>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/look/fov_state.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using test::ScopedFlag;

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double Degrees(double radians) { return radians * 180 / std::numbers::pi; }

TEST(FieldOfView, WidensToTheSettingOnFootAndInVehicles) {
  EXPECT_DOUBLE_EQ(Widened(Radians(55)), Radians(55)) << "0 is the game's own";
  const ScopedFlag fov("vn_fov", "100");
  // The expected value takes 100 as a horizontal angle at 16:9. The game's 55 degrees has the
  // half-width 16/9 tan(27.5) = 0.92545, and tan(50) = 1.19175 is 1.28775 times that. The angle is
  // then 2 atan(1.28775 tan(27.5 degrees)) = 67.67.
  EXPECT_NEAR(Degrees(Widened(Radians(55))), 67.67, 0.01);
  // Half of the tangent's gain: 2 atan(1.143876 tan(27.5 degrees)).
  EXPECT_NEAR(Degrees(Widened(Radians(55), 0.5)), 61.545, 0.01);
  EXPECT_EQ(Widened(4.0), 4.0) << "beyond pi it is no angle";
  {
    const ScopedFlag own("vn_fov", "85.6");
    // By the same measure 55 degrees is 2 atan(16/9 tan(27.5 degrees)) = 85.57 across, so 85.6
    // leaves it almost alone. The tolerance takes up the rounding.
    EXPECT_NEAR(Widened(Radians(55)) / Radians(55), 1, 0.001);
  }
  {
    const ScopedFlag wide("vn_fov", "150");
    const ScopedFlag at_most("vn_fov_vehicle", "120");
    const double widest = Widened(Radians(55));
    g_seated = true;
    EXPECT_DOUBLE_EQ(Widened(Radians(55)), widest);
    // No scope guard restores this global, so later cases rely on this line. The check above is an
    // EXPECT, which does not return early when it fails.
    g_seated = false;
  }
  EXPECT_EQ(Stretched(16.0 / 9), 16.0 / 9) << "without the renderer the factor is 1";
}

// Rz(roll) x Rx(pitch) x Ry(yaw) multiplied out one at a time.
std::array<double, 9> Product(double yaw, double pitch, double roll) {
  using M = std::array<double, 9>;
  const auto mul = [](const M& a, const M& b) {
    M c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
  };
  const M z{std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0, 0, 1};
  const M x{1, 0, 0, 0, std::cos(pitch), -std::sin(pitch), 0, std::sin(pitch), std::cos(pitch)};
  const M y{std::cos(yaw), 0, std::sin(yaw), 0, 1, 0, -std::sin(yaw), 0, std::cos(yaw)};
  // On a column vector the yaw acts first, then the pitch, then the roll; another order gives
  // another matrix.
  return mul(mul(z, x), y);
}

TEST(SmgSights, MoveTheGunByTheRotationsMultipliedOutAndTheEasedZoom) {
  // The text holds the shift x, y, z and then yaw, pitch, roll in degrees. At zoom 0.5 the easing
  // also gives 0.5, so each is halved: 20, -10, 5 become 10, -5, 2.5.
  const std::array<float, 16> move = SightMove("0.1,0.2,0.3,20,-10,5", 0.5);
  const std::array<double, 9> expected = Product(Radians(10), Radians(-5), Radians(2.5));
  for (int i = 0; i < 3; ++i) {
    // The move is a row-major 4 x 4 matrix, so its rows are 4 apart; the shift fills the last
    // column, at 3, 7 and 11.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(move[4 * i + j], expected[3 * i + j], 1e-6);
  }
  EXPECT_FLOAT_EQ(move[3], 0.05f);
  EXPECT_FLOAT_EQ(move[7], 0.1f);
  EXPECT_FLOAT_EQ(move[11], 0.15f);
  EXPECT_FLOAT_EQ(move[15], 1.0f);

  const std::array<float, 16> short_flag = SightMove("0.1,0.2", 1);
  // Numbers left out of the text count as 0. The signs of the zeros do not matter, as -0 equals 0.
  EXPECT_THAT(short_flag,
              testing::ElementsAre(1, -0.0f, 0, 0.1f, 0, 1, 0, 0.2f, -0.0f, 0, 1, 0, 0, 0, 0, 1));
  // The easing is 3t^2 - 2t^3: at 0.2 it gives 0.12 - 0.016 = 0.104, where a linear zoom would
  // give 0.2.
  EXPECT_NEAR(SightMove("1,0,0", 0.2)[3], 0.104, 1e-6);
}

// A first-person weapon view whose held weapon and zoom the game's routines report.
class WeaponViewTest : public testing::Test {
 protected:
  WeaponViewTest() {
    // The lambdas in Update capture nothing and reach the current fixture through this pointer.
    g = this;
    At(data_).Set(game::weapon_data::kZoomData, zoom_);
    At(zoom_).Set(game::zoom_data::kLevelCount, 2u);
    At(zoom_).Set(game::zoom_data::kLevels, levels_);
    At(levels_).Set(qor::ppc::GuestField<uint32_t>{0}, level0_);
    At(levels_).Set(qor::ppc::GuestField<uint32_t>{4}, level1_);
    At(level0_).Set(game::zoom_level::kBlurFilter, 3u);
    At(level1_).Set(game::zoom_level::kBlurFilter, 9u);
    At(weapon_).Set(game::weapon::kData, data_);
    Name("M1A1 Thompson");
  }

  uint32_t Block(uint32_t size) { return runtime_.NewBytes(std::vector<uint8_t>(size)); }
  GuestRef At(uint32_t address) { return GuestRef(base_, address); }
  void Name(const std::string& name) {
    const uint32_t text = runtime_.NewText(name).address();
    At(data_).Set(game::weapon_data::kNameBegin, text);
    // The end address is one past the last character; the name's length is the difference of the
    // two.
    At(data_).Set(game::weapon_data::kNameEnd, text + static_cast<uint32_t>(name.size()));
  }

  // Returns the weapon's field of view after the hook.
  double Update(double zoom) {
    zoom_blend_ = zoom;
    PPCContext ctx{};
    ctx.fpscr.loadFromHost();
    ctx.r3.u64 = view_;
    // The first lambda plays the game's own routine and leaves 50 in f1. Of the other three, the
    // first answers with the held weapon, for this view only, and the last with the zoom.
    UpdateWeaponView(
        ctx, base_, [](PPCContext& call, uint8_t*) { call.f1.f64 = 50; },
        {[](PPCContext& call, uint8_t*) { call.r3.u64 = call.r3.u32 == g->view_ ? g->weapon_ : 0; },
         [](PPCContext&, uint8_t*) {},
         [](PPCContext& call, uint8_t*) { call.f1.f64 = g->zoom_blend_; }});
    return ctx.f1.f64;
  }
  uint32_t Filter(uint32_t level) { return At(level).Get(game::zoom_level::kBlurFilter); }

  static inline WeaponViewTest* g = nullptr;
  // Members are initialised in the order they are declared: the runtime must come before the base
  // address and the blocks that are taken from it.
  test::TestRuntime runtime_;
  uint8_t* const base_ = runtime_.memory()->virtual_membase();
  const uint32_t view_ = Block(0x10), weapon_ = Block(0x10), data_ = Block(0x100),
                 zoom_ = Block(0x60), levels_ = Block(0x10), level0_ = Block(0x40),
                 level1_ = Block(0x40);
  double zoom_blend_ = 0;
};

TEST_F(WeaponViewTest, SwitchesTheBlurOffForAnSmgAndPutsItBackWhereItIsStillTheSame) {
  if (data_ < 0x10000000) GTEST_SKIP() << "the runtime's blocks lie below weapon data";
  const ScopedFlag sights("vn_smg_sights", "true");
  const test::LogCapture log;
  EXPECT_DOUBLE_EQ(Update(0.5), 50);
  EXPECT_EQ(FirstPersonView(), 1);
  EXPECT_TRUE(log.Has("VN SMG sights: holding M1A1 Thompson (an SMG)"));
  EXPECT_EQ(Filter(level0_), 0u);
  EXPECT_EQ(Filter(level1_), 9u) << "9 is no filter";
  {
    const ScopedFlag off("vn_smg_sights", "false");
    Update(0);
  }
  EXPECT_EQ(Filter(level0_), 3u);

  // The level was since given to something else: its word is left alone.
  Update(0.5);
  ASSERT_EQ(Filter(level0_), 0u);
  // Only the table's entry changes; level0_ still holds the 0 that the hook wrote. The case
  // therefore fails if the hook restores by the remembered address without looking in the table
  // again.
  At(levels_).Set(qor::ppc::GuestField<uint32_t>{0}, level1_);
  {
    const ScopedFlag off("vn_smg_sights", "false");
    Update(0);
  }
  EXPECT_EQ(Filter(level0_), 0u);
}

TEST(FirstPersonView, IsNotKnownBeforeTheWeaponViewAndAQuarterSecondAfter) {
  test::ManualClock clock;
  // Long after any weapon view that an earlier case of the process drew.
  clock.Advance(std::chrono::hours(1));
  EXPECT_EQ(FirstPersonView(), -1);
  PPCContext ctx{};
  // With a field of view of 0 the hook gets by without guest memory or the game's routines, and
  // the view counts as known but not first-person.
  UpdateWeaponView(ctx, nullptr, [](PPCContext& call, uint8_t*) { call.f1.f64 = 0; }, {});
  EXPECT_EQ(FirstPersonView(), 0);
  clock.Advance(250ms);
  // The limit is inclusive: at exactly 250 ms the answer still holds, at 251 ms it is unknown
  // again.
  EXPECT_EQ(FirstPersonView(), 0);
  clock.Advance(1ms);
  EXPECT_EQ(FirstPersonView(), -1);
}

}  // namespace
}  // namespace varnok
