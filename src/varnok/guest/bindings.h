// What the guest services must know of one translation of the game: its routines, variables and
// layouts, and the words of its menus. A translation brings the table, and with it the hooks of its
// own routines, which hooks/game_hooks.h serves. Without a table the game is not steered, unlocked
// or smoothed; the replacements of system calls work all the same.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "qor/ppc/func.h"
#include "qor/ppc/guest_memory.h"
#include "varnok/guest/ui_atlases.h"

namespace varnok {

struct MenuBindings {
  // Each takes texts in r3 and r4: a command and its arguments, the path of a function, and an
  // object and its method.
  PPCFunc* send_command = nullptr;
  PPCFunc* call_path = nullptr;
  PPCFunc* call_method = nullptr;

  // The user-interface calls by which the game says so.
  std::string_view signing_in;
  std::string_view leaving_level;
  std::string_view connection_lost;

  // Flash calls that leave the main menu and enter it again.
  std::span<const std::string_view> reenter_main_menu;
  // Takes the server as its argument.
  std::string_view join_command;
  // For each action of the game's own pause, the buttons that choose it once that is open.
  std::span<const std::span<const uint16_t>> pause_actions;
};

struct PacingBindings {
  // Holds the game to 30 frames a second while it is not 0.
  qor::ppc::GuestGlobal<uint32_t> vertical_sync;
  // The cap that the game goes on keeping after that was switched off.
  qor::ppc::GuestGlobal<uint32_t> remembered_cap;
};

// Four rows of four floats: the axes that point right, up and back, and the position.
using PoseField = qor::ppc::GuestField<std::array<float, 16>>;

struct ViewBindings {
  // Of r3 of the view routine.
  PoseField camera_pose;
  // Of r3 of the vehicle camera's routine.
  PoseField vehicle_camera_pose;
  qor::ppc::GuestPointerField followed_object;
  qor::ppc::GuestField<std::array<float, 3>> object_position;
};

struct HudBindings {
  // The translation's own UI atlases whose button prompts are drawn in the player's style, beside
  // the game's.
  std::span<const Atlas> prompt_atlases;
};

struct GameBindings {
  MenuBindings menu;
  PacingBindings pacing;
  ViewBindings view;
  HudBindings hud;
};

// Set by the translation before `main`.
inline constinit const GameBindings* g_game_bindings = nullptr;

}  // namespace varnok
