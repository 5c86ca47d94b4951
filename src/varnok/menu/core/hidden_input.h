#pragma once

#include <imgui.h>

#include <array>
#include <cfloat>
#include <utility>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// While it lives, ImGui's input reads as idle: with `keys`, no key is down and nothing is typed;
// with `mouse`, no button is pressed, held or let go, and the mouse neither moves nor turns its
// wheel; with `pointer` too, it points at nothing.
class IdleIo {
 public:
  struct Parts {
    bool keys = false;
    bool mouse = false;
    bool pointer = false;
  };

  IdleIo(ImGuiIO& io, Parts parts) : io_(io), parts_(parts) { Swap(); }
  IdleIo(const IdleIo&) = delete;
  IdleIo& operator=(const IdleIo&) = delete;
  ~IdleIo() { Swap(); }

 private:
  // Exchanges the io's input with the idle one below.
  void Swap() {
    if (parts_.keys) {
      io_.InputQueueCharacters.swap(characters_);
      for (size_t key = 0; key < keys_down_.size(); ++key) {
        std::swap(io_.KeysData[key].Down, keys_down_[key]);
      }
    }
    if (parts_.mouse) {
      std::swap(io_.MouseDown, mouse_down_);
      std::swap(io_.MouseClicked, mouse_clicked_);
      std::swap(io_.MouseClickedCount, mouse_clicked_count_);
      std::swap(io_.MouseReleased, mouse_released_);
      std::swap(io_.MouseDelta, mouse_delta_);
      std::swap(io_.MouseWheel, mouse_wheel_);
    }
    if (parts_.pointer) std::swap(io_.MousePos, mouse_pos_);
  }

  ImGuiIO& io_;
  const Parts parts_;
  ImVector<ImWchar> characters_;
  std::array<bool, ImGuiKey_NamedKey_COUNT> keys_down_{};
  decltype(ImGuiIO::MouseDown) mouse_down_{};
  decltype(ImGuiIO::MouseClicked) mouse_clicked_{};
  decltype(ImGuiIO::MouseClickedCount) mouse_clicked_count_{};
  decltype(ImGuiIO::MouseReleased) mouse_released_{};
  ImVec2 mouse_delta_;
  float mouse_wheel_ = 0;
  ImVec2 mouse_pos_{-FLT_MAX, -FLT_MAX};
};

// While it lives, whatever is drawn sees no press, key, typed text, click, movement or wheel. For
// what lies beneath a question.
class HiddenInput {
 public:
  explicit HiddenInput(Frame& frame)
      : frame_(frame),
        input_(std::exchange(frame.input, {})),
        idle_(frame.io, {.keys = true, .mouse = true}) {}
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;
  ~HiddenInput() { frame_.input = input_; }

 private:
  Frame& frame_;
  const Input input_;
  const IdleIo idle_;
};

}  // namespace varnok::menu
