#include "tests/support/title_window/title_window.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "qor/base/bits.h"
#include "qor/base/text.h"
#include "tests/support/ui/desktop.h"
#include "tests/support/wait.h"

namespace test {
namespace {

// A loaded machine starts the program slowly.
constexpr std::chrono::seconds kWindowPatience(200);
// What a picture awaited frame by frame may take: under a sanitizer on a loaded machine a frame of
// the title takes up to minutes.
constexpr int kMostFramesForAPicture = 300;
constexpr std::chrono::seconds kLongestFrame(200);

// The first window of the program that is on the screen; empty when it has none.
std::string VisibleWindowOf(const Program& program) {
  const auto found = qor::RunProcess(
      {.arguments = {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.pid())},
       .discard_errors = true});
  if (!found || found->exit_code != 0) return {};
  return std::string(qor::Trim(found->output.substr(0, found->output.find('\n'))));
}

}  // namespace

TitleWindow::TitleWindow(Renderer renderer, std::string_view options, std::string_view settings,
                         const std::vector<std::string>& environment,
                         const std::vector<std::string>& launcher) {
  installation_.Replace("game/sample.txt", options);
  // This file has the last word on a flag, and a finished setup keeps a new install's defaults
  // away.
  installation_.Replace("bin/user/varnok-settings.txt",
                        fmt::format("launcher_setup = done\ncvar.prismark = {}\n{}\n",
                                    renderer == Renderer::kNative, settings));
  program_.emplace(installation_,
                   std::vector<std::string>{"--vn_launcher=false", "--log_level=debug"},
                   environment, launcher);
}

std::string TitleWindow::FindWindow() const { return test::FindWindow(*program_); }

std::string FindWindow(const Program& program) {
  std::string found;
  const bool shown = WaitUntil(
      [&] {
        found = VisibleWindowOf(program);
        return !found.empty() || program.ended();
      },
      kWindowPatience);
  if (!shown) ADD_FAILURE() << "the program shows no window";
  return found;
}

Picture TitleWindow::WaitForPicture(std::string_view name,
                                    const std::function<bool(const Picture&)>& is_wanted,
                                    std::string_view frame) {
  Picture picture;
  if (!program_->WaitFor("sample: started")) return picture;
  const std::string window = FindWindow();
  bool found = false;
  const auto is_shown = [&] {
    if (found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Picture grabbed = GrabWindow(window);
    if (grabbed.pixels.empty()) return false;
    picture = std::move(grabbed);
    return found = is_wanted(picture);
  };
  if (frame.empty()) {
    std::ignore = WaitUntil(is_shown);
  } else {
    const Program& program = *program_;
    std::ignore = WaitWithinSteps(
        is_shown, [&] { return program.Count(frame); }, kMostFramesForAPicture, kLongestFrame);
  }
  picture.SaveScreenshot(name);
  return picture;
}

bool IsNear(uint32_t a, uint32_t b, int tolerance) {
  for (const unsigned first : {0, 8, 16, 24}) {
    if (std::abs(int(qor::Bits(a, first, 8) - qor::Bits(b, first, 8))) > tolerance) return false;
  }
  return true;
}

double ShareThatDiffers(const Picture& a, const Picture& b, int tolerance) {
  if (a.pixels.size() != b.pixels.size()) return 1;
  constexpr size_t kStep = 7;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); i += kStep) {
    differing += !IsNear(a.pixels[i], b.pixels[i], tolerance);
  }
  return 1.0 * kStep * differing / a.pixels.size();
}

}  // namespace test
