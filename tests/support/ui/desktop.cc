/*
 * Drives the test's X server by running the command-line tools xdotool and xwd, and turns a
 * windowed context's message loop. XWindowId gives the decimal id that these tools and GrabWindow
 * take. A failed xdotool run fails the test, while a failed grab is an empty picture that a caller
 * can poll past.
 */
#include "tests/support/ui/desktop.h"

#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include "qor/base/byte_order.h"
#include "qor/base/process.h"
#include "qor/ui/window.h"
#include "tests/support/wait.h"

namespace test {
namespace {

// The big-endian words of an X window dump's header that say where its pixels are.
enum XwdField {
  kHeaderSize = 0,
  kWidth = 4,
  kHeight = 5,
  kBytesPerLine = 12,
  kColors = 19,
  kFields
};
constexpr size_t kColorEntrySize = 12;

}  // namespace

std::string XWindowId(const qor::ui::Window& window) {
  return std::to_string(SDL_GetNumberProperty(SDL_GetWindowProperties(window.sdl_window()),
                                              SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
}

std::string Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  const auto result = qor::RunProcess({.arguments = arguments});
  EXPECT_TRUE(result && result->exit_code == 0) << testing::PrintToString(arguments);
  return result ? result->output : "";
}

void XdotoolInput(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  auto child = qor::ChildProcess::Start({.arguments = arguments});
  EXPECT_TRUE(child && child->Wait() == 0) << testing::PrintToString(arguments);
}

Picture GrabWindow(const std::string& x_window_id) {
  const auto dump = qor::RunProcess(
      {.arguments = {"xwd", "-silent", "-nobdrs", "-id", x_window_id}, .discard_errors = true});
  // kFields is 20, so a dump of under 80 bytes lacks some of the fields read below.
  if (!dump || dump->exit_code != 0 || dump->output.size() < kFields * sizeof(uint32_t)) return {};
  const char* bytes = dump->output.data();
  const auto field = [&](XwdField index) {
    return qor::LoadBE<uint32_t>(bytes + index * sizeof(uint32_t));
  };
  // The pixels follow the header and the colour map: with a header of 107 bytes and 256 colours
  // they start at 107 + 256 * 12 = 3179.
  const size_t start = field(kHeaderSize) + field(kColors) * kColorEntrySize;
  const size_t pitch = field(kBytesPerLine);
  Picture picture{field(kWidth), field(kHeight)};
  // Rows may be padded, but one with under four bytes a pixel, or a dump cut short, would make the
  // loop read past its data.
  if (pitch < picture.width * sizeof(uint32_t) ||
      dump->output.size() < start + pitch * picture.height) {
    return {};
  }
  for (size_t y = 0; y < picture.height; ++y) {
    for (size_t x = 0; x < picture.width; ++x) {
      const char* pixel = bytes + start + y * pitch + x * sizeof(uint32_t);
      // The bytes 33 22 11 00 load as 0x00112233; the mask drops the top byte, which is no colour.
      picture.pixels.push_back(qor::LoadLE<uint32_t>(pixel) & 0xFFFFFF);
    }
  }
  return picture;
}

// The loop turns before each check, so events already waiting can fulfil the condition.
bool RunUntil(qor::ui::WindowedAppContext& context, const std::function<bool()>& condition) {
  return WaitUntil(
      [&] {
        context.RunOnce(std::chrono::milliseconds(5));
        return condition();
      },
      std::chrono::seconds(20));
}

}  // namespace test
