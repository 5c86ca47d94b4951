#pragma once

#include <imgui.h>

#include <array>
#include <utility>

#include "varnok/menu/core/frame.h"

namespace varnok::menu {

// While it lives, whatever is drawn sees no press, key, typed text, click, movement or wheel. For
// what lies beneath a question.
class HiddenInput {
 public:
  explicit HiddenInput(Frame& frame) : frame_(frame) { Swap(); }
  HiddenInput(const HiddenInput&) = delete;
  HiddenInput& operator=(const HiddenInput&) = delete;
  ~HiddenInput() { Swap(); }

 private:
  // Exchanges the frame's input with the idle one below.
  void Swap() {
    ImGuiIO& io = frame_.io;
    std::swap(frame_.input, input_);
    std::swap(io.MouseDown, mouse_down_);
    std::swap(io.MouseClicked, mouse_clicked_);
    std::swap(io.MouseClickedCount, mouse_clicked_count_);
    std::swap(io.MouseReleased, mouse_released_);
    std::swap(io.MouseDelta, mouse_delta_);
    std::swap(io.MouseWheel, mouse_wheel_);
    io.InputQueueCharacters.swap(characters_);
    for (size_t key = 0; key < keys_down_.size(); ++key) {
      std::swap(io.KeysData[key].Down, keys_down_[key]);
    }
  }

  Frame& frame_;
  Input input_;
  decltype(ImGuiIO::MouseDown) mouse_down_{};
  decltype(ImGuiIO::MouseClicked) mouse_clicked_{};
  decltype(ImGuiIO::MouseClickedCount) mouse_clicked_count_{};
  decltype(ImGuiIO::MouseReleased) mouse_released_{};
  ImVec2 mouse_delta_;
  float mouse_wheel_ = 0;
  ImVector<ImWchar> characters_;
  std::array<bool, ImGuiKey_NamedKey_COUNT> keys_down_{};
};

}  // namespace varnok::menu
