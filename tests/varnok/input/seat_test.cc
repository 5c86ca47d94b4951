// The seat learnt from the game's mapping of the local pad, and the mouse written into the seat's
// concepts, with guest objects laid out as the game's.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/input/guest/layout.h"
#include "varnok/input/seat/input_concepts.h"
#include "varnok/input/seat/plane_mouse.h"
#include "varnok/input/seat/seat_record.h"
#include "varnok/input/seat/vehicle_mouse.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;
using test::ScopedFlag;
namespace concepts = game::concepts;

// The fixture makes no block at this address. It serves as a non-zero vehicle: scheme 2 makes a
// driver with it and a player on foot with 0.
constexpr uint32_t kVehicle = 0x40001000;

class SeatTest : public testing::Test {
 protected:
  uint32_t Block(uint32_t size) { return runtime_.NewBytes(std::vector<uint8_t>(size)); }
  GuestRef At(uint32_t address) { return GuestRef(base_, address); }

  // The game maps the local pad in a seat of that scheme, with those analog bindings.
  void Map(uint32_t scheme, uint8_t analog_bindings, uint32_t vehicle,
           uint32_t caller = 0x822644B0) {
    At(controllable_).Set(game::controllable::kScheme, scheme);
    At(player_).Set(game::player::kVehicle, vehicle);
    At(concepts_).Set(concepts::kAnalogBindings, analog_bindings);
    // MapInput gets the mapper and the concepts as arguments in r3 and r4, but the controllable
    // and the player in r29 and r31, as its caller left them. The return address in lr tells whose
    // mapping it is.
    PPCContext ctx{};
    ctx.r3.u64 = mapper_;
    ctx.r4.u64 = concepts_;
    ctx.r29.u64 = controllable_;
    ctx.r31.u64 = player_;
    ctx.lr = caller;
    // The body does nothing, so the concepts keep what a test or an earlier call put there until
    // MapInput itself writes over it.
    MapInput(ctx, base_, [](PPCContext&, uint8_t*) {});
  }
  float Concept(uint32_t index) { return At(concepts_).Get(concepts::kAnalog[index]); }
  void SetConcept(uint32_t index, float value) {
    At(concepts_).Set(concepts::kAnalog[index], value);
  }

  // The order matters: members are initialised from the top down, and the base address and the
  // four blocks all come from the runtime.
  test::TestRuntime runtime_;
  uint8_t* const base_ = runtime_.memory()->virtual_membase();
  const uint32_t mapper_ = Block(0x40);
  const uint32_t concepts_ = Block(0xA0);
  const uint32_t controllable_ = Block(0x110);
  const uint32_t player_ = Block(0x140);
  test::ManualClock clock_;
};

TEST_F(SeatTest, KnowsEachKindOfSeatForAFifthOfASecond) {
  struct Case {
    uint32_t scheme;
    uint8_t bindings;
    uint32_t vehicle;
    SeatKind kind;
  };
  const Case cases[] = {
      {3, concepts::kThrottleBit, kVehicle, SeatKind::kPlanePilot},
      {3, 0, kVehicle, SeatKind::kBombers},
      {2, 0, 0, SeatKind::kOnFoot},
      {2, 0, kVehicle, SeatKind::kDriver},
      {1, concepts::kThrottleBit, kVehicle, SeatKind::kDriver},
      {1, concepts::kFireBit, kVehicle, SeatKind::kGunner},
  };
  const test::LogCapture log;
  // Each case differs from the one before it, so each logs one change. The second entry is the
  // number that the bombers' line carries.
  std::vector<uint32_t> changes;
  for (const Case& each : cases) {
    Map(each.scheme, each.bindings, each.vehicle);
    EXPECT_EQ(LocalSeat()->kind, each.kind) << SeatKindName(each.kind);
    changes.push_back(LocalSeat()->changes);
  }
  EXPECT_EQ(log.Count("VN seat: #"), 6);
  // The count of changes is the process's, which earlier cases have moved on.
  EXPECT_TRUE(
      log.Has(fmt::format("VN seat: #{} air raid bombers: scheme 3, class 00000000", changes[1])));

  // The last case left a gunner's seat, so the bombers count as a seventh change and their time
  // starts again here.
  Map(3, 0, kVehicle);
  EXPECT_EQ(log.Count("VN seat: #"), 7);
  EXPECT_TRUE(BomberSeat());
  // At exactly 200 ms the seat still counts; one millisecond more ends it.
  clock_.Advance(200ms);
  EXPECT_TRUE(BomberSeat());
  clock_.Advance(1ms);
  EXPECT_FALSE(BomberSeat());
  EXPECT_FALSE(LocalSeat());

  Map(2, 0, kVehicle, /*caller=*/0x82264000);
  EXPECT_FALSE(LocalSeat()) << "another player's mapping";
  EXPECT_EQ(SeatKindName(SeatKind{6}), std::string_view("unknown"));
}

// At 30 ticks a second one count is worth 0.001 x 1.35 x 30 = 0.0405. The counts below are divided
// by that, so that each look comes out as a round number.
TEST_F(SeatTest, WritesTheSeatLookWhereItIsLargerThanThePads) {
  At(concepts_).Set(concepts::kTickLength, 1.0f / 30);
  NoteSeatLook(200, 0);
  Map(1, 0, kVehicle);
  // The 8.1 is cut to a full deflection of 1.
  EXPECT_EQ(Concept(game::kLookYawConcept), 1.0f) << "0.001 x 200 x 1.35 x 30 = 8.1";

  SetConcept(game::kLookYawConcept, 0.5f);
  // A look of 0.3 is less than the 0.5 already in the concept, which therefore stays.
  NoteSeatLook(0.3 / 0.0405, 0);
  Map(1, 0, kVehicle);
  EXPECT_EQ(Concept(game::kLookYawConcept), 0.5f);
  // Size decides, not sign: -0.7 replaces 0.5. The 0.3 from before is not added to it, which would
  // give -0.4.
  NoteSeatLook(-0.7 / 0.0405, 100 / 0.0405);
  Map(1, 0, kVehicle);
  EXPECT_FLOAT_EQ(Concept(game::kLookYawConcept), -0.7f);
  EXPECT_EQ(Concept(game::kPitchConcept), -1.0f) << "the mouse towards the player looks down";

  // A tick length of 0 is the current rate's, and a look older than 0.2 s is dropped.
  At(concepts_).Set(concepts::kTickLength, 0.0f);
  // The last mapping left -0.7 here, which would hide whether the old look was written.
  SetConcept(game::kLookYawConcept, 0);
  NoteSeatLook(10, 0);
  // A look is gone at exactly 200 ms, although a seat of that age still counts.
  clock_.Advance(200ms);
  Map(1, 0, kVehicle);
  EXPECT_EQ(Concept(game::kLookYawConcept), 0);
  NoteSeatLook(10, 0);
  Map(1, 0, kVehicle);
  EXPECT_FLOAT_EQ(Concept(game::kLookYawConcept),
                  static_cast<float>(0.001 * 10 * 1.35 / TickSeconds().first));
}

TEST_F(SeatTest, FliesAPlaneWithAMouseStickThatSpringsBack) {
  const qor::kernel::Gamepad still{};
  Map(3, concepts::kThrottleBit, kVehicle);
  ASSERT_TRUE(MouseStickSeat());
  NoteSeatLook(200, 0);
  ASSERT_TRUE(PlaneMouse(still, 50, 0));
  Map(3, concepts::kThrottleBit, kVehicle);
  EXPECT_EQ(Concept(game::kYawConcept), 1.0f) << "50 counts are a full stick";
  EXPECT_EQ(Concept(game::kLookYawConcept), 0) << "the seat look gives way to the stick";

  clock_.Advance(50ms);
  ASSERT_TRUE(PlaneMouse(still, 0, 0));
  Map(3, concepts::kThrottleBit, kVehicle);
  // The 1.0 from the last mapping was still in the concept. The stick replaces even a larger
  // value, unlike the seat look.
  EXPECT_FLOAT_EQ(Concept(game::kYawConcept), 0.5f);

  // A stick past 0.3 takes over for half a second.
  qor::kernel::Gamepad pushed{};
  // This is about 0.49 of full. PlaneMouse still returns true, but the mouse gives no concepts
  // while the pad's stick has the plane.
  pushed.right_x = 16000;
  EXPECT_TRUE(PlaneMouse(pushed, 50, 0));
  float x, y;
  unsigned axes;
  EXPECT_FALSE(PlaneMouseConcepts(x, y, axes));
  clock_.Advance(499ms);
  // The seat would have lapsed after 200 ms, so it is mapped again before the mouse is tried.
  Map(3, concepts::kThrottleBit, kVehicle);
  EXPECT_TRUE(PlaneMouse(still, 50, 0));
  EXPECT_FALSE(PlaneMouseConcepts(x, y, axes));
  clock_.Advance(2ms);
  // 501 ms after the push the mouse is back. 25 counts give 0.5, so the 50 counts moved during the
  // wait were not saved up.
  EXPECT_TRUE(PlaneMouse(still, 25, 0));
  ASSERT_TRUE(PlaneMouseConcepts(x, y, axes));
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_EQ(axes, kYawAxis | kPitchAxis);

  // Bailing out ends it at once.
  Map(1, 0, 0);
  EXPECT_FALSE(PlaneMouse(still, 25, 0));
}

class TurningPartTest : public SeatTest {
 protected:
  // The rate is the process's, which a case may have adopted another of; the timers that would
  // fix it are never made here.
  TurningPartTest() { EXPECT_TRUE(SetTickRate(30)); }

  // The part and its data, driven by that concept within those limits.
  uint32_t Part(uint32_t concept_id, bool limited, float lower, float upper) {
    const uint32_t part = Block(0x20);
    const uint32_t data = Block(0x50);
    At(part).Set(game::turning_part::kData, data);
    At(data).Set(game::turning_data::kConcept, concept_id);
    At(data).Set(game::turning_data::kIsLimited, uint8_t{limited});
    At(data).Set(game::turning_data::kLowerLimit, lower);
    At(data).Set(game::turning_data::kUpperLimit, upper);
    At(data).Set(game::turning_data::kDrive, 2.0f);
    return part;
  }
  // Returns what the body found in the part's drive.
  float Update(uint32_t part) {
    // The body captures nothing, so it hands its reading out through a static. Had the body not
    // run, the value of an earlier call would be returned.
    static float seen;
    PPCContext ctx{};
    ctx.r3.u64 = part;
    ctx.r4.u64 = mapper_;
    UpdateTurningPart(ctx, base_, [](PPCContext& call, uint8_t* base) {
      const GuestView data = GuestView(base, call.r3.u32).Follow(game::turning_part::kData);
      seen = data.Get(game::turning_data::kDrive);
    });
    return seen;
  }
  float Drive(uint32_t part) {
    return At(part).Follow(game::turning_part::kData).Get(game::turning_data::kDrive);
  }
};

TEST_F(TurningPartTest, RunsAtTheTickRateAndTellsWhichAxesTheSeatTurns) {
  Map(1, 0, kVehicle);
  const uint32_t yaw = Part(game::kYawConcept, true, -30, 30);
  const uint32_t pitch = Part(game::kPitchConcept, true, -10, 20);
  EXPECT_EQ(Update(yaw), 2.0f) << "at 30 ticks a second the game's own value";
  EXPECT_EQ(Update(pitch), 2.0f);
  EXPECT_EQ(VehicleMouseAxes(), kYawAxis | kPitchAxis);
  // The seat itself lasts 200 ms, so here it is the note of the axes that has lapsed.
  clock_.Advance(150ms);
  EXPECT_EQ(VehicleMouseAxes(), 0u);

  ASSERT_TRUE(SetTickRate(60));
  // The drive grows with the rate over 30: 2 x 60 / 30 = 4. Only the body sees that; afterwards
  // the part's data holds 2 again, so repeated updates do not multiply it further.
  EXPECT_EQ(Update(pitch), 4.0f);
  EXPECT_EQ(Drive(pitch), 2.0f);
  EXPECT_EQ(VehicleMouseAxes(), kPitchAxis);

  // A driver's mouse turns only a gun that turns all round.
  Map(2, 0, kVehicle);
  Update(yaw);
  // The gun's 60 degrees are too few for a driver, and the pitch noted in the former seat no
  // longer counts, though no time has passed.
  EXPECT_EQ(VehicleMouseAxes(), 0u);
  // The part is still marked as limited, but its limits span 359 degrees, which passes for all
  // round.
  Update(Part(game::kYawConcept, true, -180, 179));
  EXPECT_EQ(VehicleMouseAxes(), kYawAxis);
  ResetVehicleMouse();
  EXPECT_EQ(VehicleMouseAxes(), 0u);
}

TEST_F(TurningPartTest, LeavesWhatItCannotFollowUnscaled) {
  ASSERT_TRUE(SetTickRate(60));
  PPCContext ctx{};
  // Whatever the part's address, the game's body must run exactly once, and no axis may be noted.
  for (const uint32_t part : {0u, 0x8u, 0xF0000000u}) {
    ctx.r3.u64 = part;
    int runs = 0;
    static int* counter;
    // The static points at this round's own count, because the body cannot capture it.
    counter = &runs;
    UpdateTurningPart(ctx, base_, [](PPCContext&, uint8_t*) { ++*counter; });
    EXPECT_EQ(runs, 1);
  }
  EXPECT_EQ(VehicleMouseAxes(), 0u);
}

}  // namespace
}  // namespace varnok
