#include "qor/ui/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "tests/support/ui/desktop.h"
#include "tests/support/wait.h"

namespace qor::ui {
namespace {

TEST(MessageBoxTest, ReturnChoosesTheLastButton) {
  // Without a window manager keys go to the window under the pointer, and the box opens centred a
  // third of the way down.
  int width = 0;
  int height = 0;
  std::istringstream(test::Xdotool({"getdisplaygeometry"})) >> width >> height;
  test::Xdotool({"mousemove", std::to_string(width / 2), std::to_string(height / 3)});
  std::atomic<bool> answered = false;
  std::jthread player([&] {
    EXPECT_TRUE(test::WaitUntil([&] {
      test::XdotoolInput({"key", "Return"});
      return answered.load();
    }));
  });
  EXPECT_EQ(ShowMessageBox(MessageBoxType::kError, "Question", "It failed", {"Open", "Close"}), 1u);
  answered = true;
}

}  // namespace
}  // namespace qor::ui
