#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qor/base/clock.h"
#include "qor/ui/key_names.h"
#include "qor/ui/window_listener.h"

struct ImGuiContext;

namespace qor::ui {

class Window;

// Keys and mouse buttons whose press opens a text line in a frame still to come. Text input starts
// with the press itself, so that what is typed before that frame runs has characters too; it stops
// after the frame that sees the press unless that frame asks for text. A character that the press
// types itself, which it does only while text input is already on, is not delivered. For the
// current ImGui context; nothing without a window.
void SetTextOpeningKeys(std::span<const ImGuiKey> keys);

// The platform half of `ImGuiDrawer`: keys, text, mouse and clipboard for the current ImGui
// context. During text input a key that types, without Control, Alt or Super, reaches ImGui as its
// character alone, so that the next frame takes all that was typed before it, in order; a key that
// types nothing, and a key that opens a text line, reach it as keys.
class ImGuiInput final : public WindowInputListener {
 public:
  // Without a window ImGui keeps a clipboard of its own.
  explicit ImGuiInput(Window* window);
  ~ImGuiInput() override;

  // While disabled no frames run, so nothing is queued for one.
  void SetEnabled(bool enabled);
  void StartFrame();
  // Follows the frame's wish for text input. True while recent input needs further frames.
  bool FinishFrame();
  // When the input that the next frame takes first came; none while nothing given is queued.
  std::optional<Clock::time_point> QueuedInputCameAt();

  void OnKeyDown(KeyEvent& event) override;
  void OnKeyUp(KeyEvent& event) override;
  void OnKeyChar(KeyEvent& event) override;
  void OnMouseDown(MouseEvent& event) override;
  void OnMouseMove(MouseEvent& event) override;
  void OnMouseUp(MouseEvent& event) override;
  void OnMouseWheel(MouseEvent& event) override;

 private:
  void ConnectClipboard();
  bool IsPointerFree() const;
  void FeedKey(VirtualKey key, bool down);
  void FeedButton(const MouseEvent& event, bool down);
  bool MayType(VirtualKey key) const;
  void HoldTypingKey(VirtualKey key);
  void FeedTypingKey();
  void NoteInput();
  void NoteOpeningPress(ImGuiKey key);
  bool IsOpeningPressSeen() const;
  void SwitchTextInput(bool on);

  friend void SetTextOpeningKeys(std::span<const ImGuiKey> keys);

  Window* const window_;
  ImGuiContext* const imgui_;
  bool enabled_ = false;
  KeySet held_;
  // A key pressed during text input, which waits for the character that it may type. A frame
  // takes no more of ImGui's queue once a key changes a second time, as a letter's release after
  // its press does, so a key that types reaches ImGui only as its character: otherwise a line
  // typed between two slow frames would come in at a letter a frame.
  std::optional<VirtualKey> typing_key_;
  int settling_frames_ = 0;
  // For each input given that ImGui may still hold, the last of its events and when it came.
  std::deque<std::pair<uint32_t, Clock::time_point>> arrivals_;
  std::vector<ImGuiKey> text_openers_;
  // The ImGui event of an opening press that no frame has seen yet.
  std::optional<uint32_t> opening_press_;
  bool text_input_ = false;
  // SDL delivers a key's character right after the key.
  bool drop_next_character_ = false;
  // ImGui reads the text after the call that fetched it has returned.
  std::string clipboard_;
};

}  // namespace qor::ui
