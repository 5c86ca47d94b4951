// The sample title's table of game bindings, and the hooks of the routines that it alone has. The
// addresses and offsets are those of title/game.
#include "varnok/guest/bindings.h"

#include "qor/input/gamepad_state.h"
#include "qor/ppc/hook.h"
#include "sample/title/game/sound.h"
#include "varnok/guest/hooks/game_hooks.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/guest/tick_rate.h"

QOR_DECLARE_GUEST_FUNC(sub_826B6628);
QOR_DECLARE_GUEST_FUNC(sub_82700010);
QOR_DECLARE_GUEST_FUNC(sub_82700020);

namespace sample {
namespace {

using enum qor::input::GamepadButton;

constexpr size_t kLongestName = 128;

constexpr std::string_view kReenterMainMenu[] = {"_root.mainMenu.leave", "_root.mainMenu.enter"};

// The end of this walk down the pause's items; the first is selected when it opens.
constexpr uint16_t kToLastItem[] = {kButtonDpadDown, kButtonDpadDown, kButtonDpadDown, kButtonA};
constexpr std::span<const uint16_t> PressesForItem(size_t item) {
  return std::span(kToLastItem).last(item + 1);
}
constexpr std::span<const uint16_t> kPauseActions[] = {PressesForItem(0), PressesForItem(1),
                                                       PressesForItem(2), PressesForItem(3)};

// The title's own prompts, laid out as the game's "menu_common" atlas (bake_scene's PaintPrompts),
// and its icon atlas, which the program letters (PaintIcons). The hashes are those of the baked
// pictures, which a test of the title checks.
constexpr varnok::Atlas kPromptAtlases[] = {
    {"sample_prompts", 256, 128, 0x67F19131F3BFFDBA, varnok::kMenuCommonButtons},
    {varnok::kIconAtlasName, 512, 256, 0x4E878C303EE25A99, {}},
};

constexpr varnok::GameBindings kBindings{
    .menu = {.send_command = sub_826B6628,
             .call_path = sub_82700010,
             .call_method = sub_82700020,
             .signing_in = "onSignIn",
             .leaving_level = "onLeaveLevel",
             .connection_lost = "onConnectionLost",
             .reenter_main_menu = kReenterMainMenu,
             .join_command = "joinServer",
             .pause_actions = kPauseActions},
    .pacing = {.vertical_sync = {0x82AF0000}, .remembered_cap = {0x82AF0004}},
    .view = {.camera_pose = {0x40},
             .vehicle_camera_pose = {0x00},
             .followed_object = {0x40},
             .object_position = {0x00}},
    .hud = {.prompt_atlases = kPromptAtlases},
};

[[gnu::constructor]] void InstallBindings() { varnok::g_game_bindings = &kBindings; }

}  // namespace

// UserInterfaceCall
QOR_HOOK(sub_82700000) {
  varnok::OnUserInterfaceCall(qor::ppc::GuestString(base, ctx.r3.u32, kLongestName));
  __imp__sub_82700000(ctx, base);
}

// MakeTickTimers
QOR_HOOK(sub_82700100) {
  ctx.r3.u64 = varnok::FixTickRate();
  __imp__sub_82700100(ctx, base);
}

// ClientTick
QOR_HOOK(sub_82700110) {
  __imp__sub_82700110(ctx, base);
  varnok::OnClientTickEnd();
}

// AddScore
QOR_HOOK(sub_82700200) {
  varnok::NoteScoreEvent(qor::ppc::GuestString(base, ctx.r3.u32, kLongestName), ctx.f1.f64);
  __imp__sub_82700200(ctx, base);
}

// CategoryVolume
QOR_HOOK(sub_82700300) {
  const auto category = static_cast<SoundCategory>(ctx.r3.u32);
  __imp__sub_82700300(ctx, base);
  if (category == SoundCategory::kMusic) ctx.f1.f64 = varnok::AdjustMusicVolume(ctx.f1.f64);
  if (category == SoundCategory::kVoices) ctx.f1.f64 = varnok::AdjustVoicesVolume(ctx.f1.f64);
}

// BlurStrength
QOR_HOOK(sub_82700310) {
  __imp__sub_82700310(ctx, base);
  ctx.f1.f64 = varnok::AdjustBlur(ctx.f1.f64);
}

// ShakeStrength
QOR_HOOK(sub_82700320) {
  __imp__sub_82700320(ctx, base);
  ctx.f1.f64 = varnok::AdjustCameraShake(ctx.f1.f64);
}

// PoseShare
QOR_HOOK(sub_82700330) {
  __imp__sub_82700330(ctx, base);
  ctx.f1.f64 = varnok::AdjustPoseShare(ctx.f1.f64);
}

}  // namespace sample
