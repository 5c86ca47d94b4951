#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace prismark {

// A note that the game's hooks send in order with its draws. It holds for the rest of the frame
// that noted it and for the whole of the next one, however long the renderer takes for a frame
// and however far it runs behind the game. Renderer thread only.
template <typename T>
class FrameHeld {
 public:
  void Note(T value) {
    value_ = std::move(value);
    frame_ends_ = 0;
  }
  void Forget() { value_.reset(); }
  // Null once the note is over.
  const T* Get() const { return frame_ends_ <= 1 && value_ ? &*value_ : nullptr; }
  bool Holds() const { return Get() != nullptr; }
  void EndFrame() {
    if (frame_ends_ <= 1) ++frame_ends_;
  }

 private:
  std::optional<T> value_;
  // Since the note; beyond 1 it is over.
  uint32_t frame_ends_ = 2;
};

}  // namespace prismark
