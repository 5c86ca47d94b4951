/*
 * Works a toggle key one press at a time, so that a new press is made only when none is on its
 * way. Each round of the loop reads the output afresh, then waits for an unanswered press, tests
 * the wanted state or presses. The counts of presses sent, dropped and answered are shared by
 * these steps, and answers are counted anew from the output.
 */
#include "tests/support/hands/toggle.h"

#include <algorithm>

#include "tests/support/program/program.h"

namespace test {
namespace {

constexpr std::string_view kEscapeLines[] = {"VN launcher: page ", "VN pause: closed by B or Esc",
                                             "VN menu: quit asked by B or Esc"};
// A toggle that each press takes on to a state that is not the one wanted is given up on.
constexpr int kMostPresses = 10;

}  // namespace

int EscapesTaken(std::string_view output) {
  int taken = 0;
  for (std::string_view line : kEscapeLines) taken += Occurrences(output, line);
  return taken;
}

TogglePresses::TogglePresses(ToggleWatch watch, std::function<void()> press, Answers answers)
    : watch_(std::move(watch)), press_(std::move(press)), answers_(std::move(answers)) {}

bool TogglePresses::Until(const std::function<bool(std::string_view)>& wanted,
                          const std::function<bool(std::string_view)>& may_drop) {
  // Answers are counted from here on, so lines that the program wrote before this run do not pass
  // for answers to its presses.
  from_ = watch_.output().size();
  sent_ = dropped_ = 0;
  for (;;) {
    const std::string output = watch_.output();
    if (watch_.ended()) return wanted(output);
    // A press counted as dropped that is answered after all was only late.
    dropped_ = std::clamp(sent_ - Answered(), 0, dropped_);
    // With two presses sent, one counted as dropped and one answered, 2 - 1 - 1 = 0 are on their
    // way, and the wanted state may be judged.
    if (Outstanding() > 0) {
      if (!AwaitAnswer(may_drop)) return false;
    } else if (wanted(output)) {
      if (dropped_ == 0 || HoldsAfterDrop(wanted)) return true;
    } else if (sent_ >= kMostPresses) {
      return false;
    } else {
      Press();
    }
  }
}

int TogglePresses::Answered() const {
  const std::string output = watch_.output();
  return answers_(std::string_view(output).substr(std::min(from_, output.size())));
}

void TogglePresses::Press() {
  ++sent_;
  press_();
}

bool TogglePresses::AwaitAnswer(const std::function<bool(std::string_view)>& may_drop) {
  const int answered = Answered();
  const int frames_at = watch_.frames ? watch_.frames() : 0;
  bool dropped = false;
  // An answer is looked for before the frames are counted, so a press answered by then is not
  // counted as dropped.
  const auto settled = [&] {
    if (Answered() > answered || watch_.ended()) return true;
    dropped = watch_.frames && watch_.frames() - frames_at >= kFramesForADrop &&
              may_drop(watch_.output());
    return dropped;
  };
  for (int waits = 0; waits < kWaitsForAnAnswer; ++waits) {
    if (!watch_.wait(settled)) continue;
    if (dropped) ++dropped_;
    return true;
  }
  return false;
}

bool TogglePresses::HoldsAfterDrop(const std::function<bool(std::string_view)>& wanted) {
  // A drop is counted only where frames are reported, so `frames` can be called here without a
  // test.
  const int frames_at = watch_.frames();
  const auto seen = [&] {
    return !wanted(watch_.output()) || watch_.ended() ||
           watch_.frames() - frames_at >= kFramesForADrop;
  };
  for (int waits = 0; waits < kWaitsForAnAnswer && !watch_.wait(seen); ++waits) {
  }
  // Frames that stop coming tell nothing more.
  return wanted(watch_.output());
}

}  // namespace test
