#include "qor/ui/message_box.h"

#include <gtest/gtest.h>

#include "qor/base/process.h"

namespace qor::ui {
namespace {

// Once the box is mapped, the only window below the root, it is given the keyboard (there is no
// window manager to do that) and Return is pressed. xdotool cannot read the box's title, which
// SDL gives in UTF-8 alone, but every top-level window matches an empty class name.
constexpr char kPlayer[] = R"(
root=$(xdotool search --maxdepth 0 --classname '') || exit 1
until box=$(xdotool search --onlyvisible --maxdepth 1 --classname '' | grep -vx "$root"); do
  sleep 0.05
done
exec xdotool windowfocus --sync "$box" key Return
)";

// The box is shown by a child that SDL forks from this process, and a child inherits every lock
// that another thread holds at the fork, for ever. So no thread of this process plays: the player
// is a process of its own.
TEST(MessageBoxTest, ReturnChoosesTheLastButton) {
  auto player = ChildProcess::Start({.arguments = {"sh", "-c", kPlayer}});
  ASSERT_TRUE(player);
  const std::optional<size_t> chosen =
      ShowMessageBox(MessageBoxType::kError, "Question", "It failed", {"Open", "Close"});
  EXPECT_EQ(chosen, 1u);
  // Without a box the player would wait for ever; it is ended with the test.
  if (chosen) {
    EXPECT_EQ(player->Wait(), 0);
  }
}

}  // namespace
}  // namespace qor::ui
