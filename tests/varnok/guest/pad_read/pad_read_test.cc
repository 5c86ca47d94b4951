/*
 * Checks what the guest gets from its pad read when the menu, the chat, the pause, pulses and the
 * driver's presses compete for the pad. The functions defined here replace those that the pad read
 * calls, and answer from or write to globals that the fixture resets. A case sets the menu, the
 * clock or a global, calls Read with at most one button held, and judges the buttons and packet
 * number left in state_. Commands queued for the game's menus are also sent out during such a
 * read.
 */
#include <gmock/gmock.h>

#include "qor/kernel/entry_points.h"
#include "tests/support/own_process.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "tests/support/title/fake_menu.h"
#include "tests/support/virtual_pad.h"
#include "varnok/guest/bindings.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/input/input.h"
#include "varnok/menu/api/menu_api.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {

using namespace qor::input;
using qor::kernel::Gamepad;

namespace {

uint16_t g_pulsed = 0;
bool g_on_foot = false;
int g_looks = 0;

}  // namespace

// Swaps A and B.
void ApplyControllerSettings(Gamepad& pad, bool, bool) {
  // Flipping both bits swaps the buttons only if exactly one is down: A alone becomes B. With both
  // down it would clear them, and with neither down it would press both, so these two cases are
  // left alone.
  const uint16_t both = pad.buttons & (kButtonA | kButtonB);
  if (both == kButtonA || both == kButtonB) pad.buttons = pad.buttons ^ (kButtonA | kButtonB);
}
uint16_t PulsedButtons() { return g_pulsed; }
bool LocalOnFoot() { return g_on_foot; }
void LookPad(Gamepad&, bool) { ++g_looks; }
bool LocalSeated(const uint8_t*) { return false; }
void CapturePointsTick(const uint8_t*, bool) {}
void MapPlayersTick(const uint8_t*, bool) {}
void HudGlyphsTick(bool) {}
void SpawnMousePad(Gamepad&, bool, bool) {}
std::vector<std::string> g_spawn_commands;
// Null is spelled out, so that a case can tell a missing argument from an empty one.
void SpawnMouseCommand(const char* command, const char* argument) {
  g_spawn_commands.push_back(
      fmt::format("{}({})", command ? command : "null", argument ? argument : "null"));
}

namespace {

int g_flash_commands_run = 0;

}  // namespace

// The hook, and the game's own handler of its Flash menus' commands under it.
QOR_PPC_FUNC(sub_826B6628);
QOR_PPC_FUNC(__imp__sub_826B6628) { ++g_flash_commands_run; }

namespace {

using namespace std::chrono_literals;
using Show = MenuPort::Show;

class PadReadTest : public testing::Test {
 protected:
  // The pad read and the stand-ins above live as long as the process. Each case begins as in a new
  // one: on a clock later than any that an earlier case left behind, with the stand-ins at rest,
  // and after a read of a pad that nobody holds, which lets go of what an earlier read withheld.
  PadReadTest() {
    static int cases = 0;
    clock_.Advance(std::chrono::hours(++cases));
    g_pulsed = 0;
    g_on_foot = false;
    g_game_bindings = nullptr;
    Read();
    g_looks = g_flash_commands_run = 0;
    g_spawn_commands.clear();
  }

  // What the game gets while the player holds just that button.
  uint16_t Read(SDL_GamepadButton held = SDL_GAMEPAD_BUTTON_INVALID) {
    // The first read opens the pad.
    guest_.Call(__imp__XamInputGetState, 0, 0, 0);
    // The old button goes up and the new one down between two pad reads, so a button held in two
    // successive calls never looks released to the pad read.
    pad_.ReleaseButtons();
    if (held != SDL_GAMEPAD_BUTTON_INVALID) pad_.Press(held);
    SDL_PumpEvents();
    EXPECT_EQ(guest_.Call(__imp__XamInputGetState, 0, 0, state_), 0u);
    return Load(state_)->gamepad.buttons;
  }
  uint32_t Packet() { return Load(state_)->packet_number; }

  // Comes before state_, which is allocated from it.
  test::TestRuntime guest_{{.input_factory = [] { return std::make_unique<InputSystem>(); }}};
  test::VirtualPad pad_;
  test::FakeMenu menu_;
  test::ManualClock clock_;
  const qor::kernel::Ptr<qor::kernel::InputState> state_ = guest_.New<qor::kernel::InputState>();
};

TEST_F(PadReadTest, TheMenuGetsThePadUnmappedAndTheGameNothingUntilItIsLetGo) {
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_SOUTH), kButtonB);
  menu_.is_open = true;
  pad_.Push(SDL_GAMEPAD_AXIS_LEFTX, 20000);
  const uint32_t packet = Packet();
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_SOUTH), 0);
  EXPECT_EQ(Load(state_)->gamepad.left_x, 0);
  // The number must change although the player still holds the button, because what the game sees
  // went from B to nothing.
  EXPECT_NE(Packet(), packet);
  EXPECT_EQ(menu_.last_buttons, kButtonA);
  // Only the read before the menu opened reached LookPad, so an open menu also keeps the pad from
  // turning the view.
  EXPECT_EQ(g_looks, 1);

  menu_.is_open = false;
  // South was pressed for the menu and is still down, so it is withheld after the menu closes. The
  // empty read that follows is the release.
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_SOUTH), 0);
  Read();
  menu_.is_open = menu_.is_passing = true;
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_NORTH), kButtonY);
}

TEST_F(PadReadTest, TheChatHoldsThePadUntilAMomentAfterItCloses) {
  comms::SetTyping(true);
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_NORTH), 0);
  comms::SetTyping(false);
  clock_.Advance(300ms);
  // Each read here holds another button than the one before, so a press withheld until its release
  // does not decide the result; the time since the chat closed does, 300 ms and then 500 ms.
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_WEST), 0);
  clock_.Advance(200ms);
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_NORTH), kButtonY);
}

TEST_F(PadReadTest, StartAndEscapeOpenOurPauseOnceTheSoldierHasBeenInTheWorldAWhile) {
  NoteUserInterfaceCall("onStartLoading");
  g_on_foot = true;
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_START), kButtonStart);
  NoteEscapePress();
  // This Escape comes too early and is dropped, not kept: the read after the wait still finds no
  // pause menu shown.
  Read();
  clock_.Advance(2001ms);
  Read();
  EXPECT_EQ(menu_.TimesShown(Show::kPauseMenu), 0);
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_START), 0);
  EXPECT_EQ(menu_.TimesShown(Show::kPauseMenu), 1);
  menu_.is_open = false;
  NoteEscapePress();
  Read();
  EXPECT_EQ(menu_.TimesShown(Show::kPauseMenu), 2);

  // With no menu connected there is nothing to open, so Start goes to the game again.
  ConnectMenu(nullptr);
  EXPECT_EQ(Read(SDL_GAMEPAD_BUTTON_START), kButtonStart);
}

TEST_F(PadReadTest, PulsesAreRemappedAndTheDriversPressesAreNot) {
  Read();
  const uint32_t still = Packet();
  Read();
  EXPECT_EQ(Packet(), still);
  g_pulsed = kButtonA;
  EXPECT_EQ(Read(), kButtonB);
  // The number rises by one for each change and not for each read: the pulse, its end and the
  // driver's press make three.
  EXPECT_EQ(Packet(), still + 1);
  g_pulsed = 0;
  Read();
  menu_.is_open = true;
  PressVn({kButtonA});
  EXPECT_EQ(Read(), kButtonA);
  EXPECT_EQ(Packet(), still + 3);
}

// VN_AB_OFF is read at the first pad read of a process, so the case reads in a process of its own.
TEST(PadReadAlone, TheRemapCanBeSwitchedOff) {
  test::RunInOwnProcess([] {
    const test::ScopedEnv off("VN_AB_OFF", "input");
    // Gives access to the protected Read outside a fixture case. Its constructor already reads the
    // pad, so the variable has to be set before the reader is made.
    struct Reader : PadReadTest {
      void TestBody() override {}
      uint16_t HeldSouth() { return Read(SDL_GAMEPAD_BUTTON_SOUTH); }
    } reader;
    EXPECT_EQ(reader.HeldSouth(), kButtonA);
  });
}

TEST_F(PadReadTest, AMenuCallMayQueueAnotherAndLeavesTheContextAsItWas) {
  // Static, because the binding below is a plain function pointer and its lambda can capture
  // nothing.
  static std::vector<std::string> received;
  static constexpr GameBindings kGame{
      .menu = {.send_command = [](PPCContext& ctx, uint8_t* base) {
        received.push_back(fmt::format("{}({})", qor::ppc::GuestString(base, ctx.r3.u32, 99),
                                       qor::ppc::GuestString(base, ctx.r4.u32, 99)));
        // Queues a command while the queue is being sent, and only the first time, or the answers
        // would never end.
        if (received.size() == 1) GameCommand("answer");
        // Spoils the result register and one that a callee must preserve, to show that the pad
        // read restores both.
        ctx.r3.u64 = ctx.r14.u64 = 99;
      }}};
  g_game_bindings = &kGame;
  GameCommand("ask", "a|b");
  GameCommand("tooLong", std::string(100000, 'x'));
  PPCContext ctx{};
  ctx.fpscr.loadFromHost();
  // The guest's stack grows downwards, so r1 starts near the top of the block, with 4000 bytes
  // below it.
  const uint32_t stack = guest_.New<std::array<char, 4096>>().address() + 4000;
  ctx.r1.u64 = stack;
  ctx.r5.u64 = state_.address();
  __imp__XamInputGetState(ctx, guest_.memory()->virtual_membase());
  EXPECT_THAT((std::array{ctx.r1.u32, ctx.r3.u32, ctx.r14.u32}), testing::ElementsAre(stack, 0, 0));
  // Gives the answer queued during the first read another read to go out in. The oversized command
  // is in neither.
  Read();
  EXPECT_THAT(received, testing::ElementsAre("ask(a|b)", "answer()"));
}

TEST_F(PadReadTest, TheDeployScreenHearsEachCommandOfTheGamesFlashMenusWithoutBindings) {
  g_game_bindings = nullptr;
  g_spawn_commands.clear();
  const auto command = guest_.NewText("onSpawnDown"), argument = guest_.NewText("2");
  guest_.Call(sub_826B6628, command, argument);
  guest_.Call(sub_826B6628, command, 0);
  EXPECT_THAT(g_spawn_commands, testing::ElementsAre("onSpawnDown(2)", "onSpawnDown(null)"));
  // The hook passes both commands on to the game's own handler.
  EXPECT_EQ(g_flash_commands_run, 2);
}

}  // namespace
}  // namespace varnok
