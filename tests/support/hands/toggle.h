#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace test {

// What the presses of a toggle read of the program, and how they wait on it.
struct ToggleWatch {
  // The program's output so far.
  std::function<std::string()> output;
  std::function<bool()> ended;
  // The frames that the program has reported so far; empty where it reports none.
  std::function<int()> frames;
  // Waits a while for the condition, and says whether it held. A false answer says only that the
  // program is slow: it is never taken for a press that was dropped.
  std::function<bool(const std::function<bool()>&)> wait;
};

// The lines in which the menu says that it took an Escape: a page that it backs out to or opens,
// the pause that it closes, and the quit question on the main menu.
int EscapesTaken(std::string_view output);

// Presses of a key whose second press does something other than the first: Escape, which opens a
// page and closes it again, or the chat's key, whose second press is typed into the line that the
// first opened. A press that comes late still acts, on whatever shows when it comes, so a press
// that was only late must never be made again. `answers` counts the lines in which the program says
// that it took a press; for Escape those of `EscapesTaken`.
//
// How a late press is told from a dropped one: keys reach the menu in the order they were pressed.
// While the menu is open, a key is not lost on its way: the window's events are handled in turn,
// each press of the menu's input queue gets a frame of its own, and a page reads Escape at each
// frame (dropping what is stale when the menu opens clears only the pad's presses and scripted
// ones). Escape is kept from the pages only while a key is being bound, a pop-up covers the page or
// the graphics panel takes the keys, and it goes back without a line from a question or a player's
// card over the pause and from a settings sub-page, where the hands do not press it. So an open
// menu takes every Escape, however late, and says so in one of the lines above; an unanswered press
// there is waited for, never made again. While the menu is closed, in the match, the menu hands
// Escape on to the game's reading of its pad, which drops it just after the player comes into the
// world, while chat is typed or has just closed, and while the menu is passing to a page. There,
// and only where the program reports its frames, a press that has not been answered after
// `kFramesForADrop` frames counts as dropped, and once one has, the hands watch as many frames
// again after the effect shows, in case the press was only very late after all. Two presses that
// the game reads as one pause leave the count even, as one of them was counted as dropped. The
// chat's key is dropped in the same places, and while the menu is open.
class TogglePresses {
 public:
  // Each frame of the game waits for the menu's frame, which takes the keys that have come, unless
  // the menu's thread is late; so a key is taken within a few frames, and a press still unanswered
  // after this many is dropped, unless the menu's thread has fallen this far behind the game's.
  static constexpr int kFramesForADrop = 60;
  // At most this many waits of `ToggleWatch::wait` for one press before the hands give up.
  static constexpr int kWaitsForAnAnswer = 10;

  using Answers = std::function<int(std::string_view output)>;

  TogglePresses(ToggleWatch watch, std::function<void()> press, Answers answers = EscapesTaken);

  // Presses until `wanted` holds of the output and no press is on its way. `may_drop` says from the
  // output whether the program, where it stands, may drop a press. False when the program ends
  // first or does not answer a press in the longest wait.
  [[nodiscard]] bool Until(const std::function<bool(std::string_view)>& wanted,
                           const std::function<bool(std::string_view)>& may_drop);

  int sent() const { return sent_; }

 private:
  int Answered() const;
  int Outstanding() const { return sent_ - dropped_ - Answered(); }
  void Press();
  // Until the press on its way is answered, or seen to be dropped. False when neither comes.
  bool AwaitAnswer(const std::function<bool(std::string_view)>& may_drop);
  // After a press counted as dropped: whether the wanted state holds on for as many frames.
  bool HoldsAfterDrop(const std::function<bool(std::string_view)>& wanted);

  ToggleWatch watch_;
  std::function<void()> press_;
  Answers answers_;
  // Where in the output this run of presses began, and its counts.
  size_t from_ = 0;
  int sent_ = 0;
  int dropped_ = 0;
};

}  // namespace test
