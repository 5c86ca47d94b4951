#pragma once

#include <functional>
#include <optional>

#include "tests/support/program/program.h"
#include "tests/support/ui/picture.h"

namespace test {

enum class Renderer { kPlugin, kNative };

// The real program, started straight into the sample title. The test is declared with WINDOW and
// NEEDS varnok.
class TitleWindow {
 public:
  // `options` are the lines of sample.txt, which sample/README.md lists; `settings` those of
  // varnok-settings.txt, such as "cvar.vsync = false". `launcher` comes in front of the program's
  // path, as in Program.
  TitleWindow(Renderer renderer, std::string_view options, std::string_view settings = {},
              const std::vector<std::string>& environment = {},
              const std::vector<std::string>& launcher = {});

  Program& program() { return *program_; }
  // Its id as xdotool takes it, once it is on the screen.
  std::string FindWindow() const;

  // The first picture of the window that `is_wanted` accepts, or the last one after a generous
  // limit. It is also saved as a screenshot of that name. A grab that fails, as one of a window
  // that the X server is still busy with may, is never offered. Given `frame`, a line that the
  // program logs once a frame, the limit is a number of frames, each of which may take minutes on
  // a loaded machine; else it is a time.
  Picture WaitForPicture(std::string_view name,
                         const std::function<bool(const Picture&)>& is_wanted,
                         std::string_view frame = {});

 private:
  Installation installation_;
  std::optional<Program> program_;
};

// The program's window as xdotool takes it, once it is on the screen. Empty once the program has
// ended, and a failure when the window does not show in a generous time.
std::string FindWindow(const Program& program);

// Whether no component of the two 0xRRGGBB colours differs by more than `tolerance`.
bool IsNear(uint32_t a, uint32_t b, int tolerance);
// The share of the pixels, taken at a fixed stride, that are not near; 1 when the sizes differ.
double ShareThatDiffers(const Picture& a, const Picture& b, int tolerance);

// Settings under which both renderers draw the same picture. Under forced anisotropic filtering
// they choose different mips, and only the native renderer redraws the game's button prompts, so
// both show the game's own.
inline constexpr char kPlainPicture[] =
    "cvar.anisotropic_override = 0\ncvar.async_shader_compilation = false\n"
    "cvar.prismark_antialiasing = off\ncvar.native_ao_mode = 0\ncvar.native_gi_mode = 0\n"
    "cvar.native_grass_density = 0\ncvar.vn_button_prompts = xbox360\n";

}  // namespace test
