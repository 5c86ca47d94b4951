// The sample title's rifle scope through the real input, hooks and renderer: with the picture in
// picture on, the world around the lens comes from the view before the scope was raised.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <xxhash.h>

#include <array>
#include <cmath>
#include <string>

#include "sample/shaders/microcode.h"
#include "tests/support/title_window/title_window.h"
#include "tests/support/ui/desktop.h"

namespace prismark {
namespace {

using test::Picture;
using test::Renderer;
using test::TitleWindow;
using testing::HasSubstr;
using testing::Not;

constexpr char kOptions[] = "skip_menus\nclock 3\n";
// Radius 0.3 of the height, and a rim 0.018 of it wide.
constexpr int kLensRadius = 216, kRimWidth = 13;

// The title's mask, as the draw path knows shaders: by the hash of their words in guest order.
std::string ScopeMaskShaders() {
  const auto hash = [](sample::microcode::Name name) {
    const sample::microcode::Program& program = sample::microcode::kPrograms[name];
    std::vector<uint32_t> words(program.words, program.words + program.word_count);
    for (uint32_t& word : words) word = __builtin_bswap32(word);
    return XXH3_64bits(words.data(), words.size() * sizeof(uint32_t));
  };
  return fmt::format("PMX_SCOPE_MASK={:X}:{:X}", hash(sample::microcode::kScreenVs),
                     hash(sample::microcode::kScopeMaskPs));
}

int Channel(uint32_t pixel, int shift) { return pixel >> shift & 0xFF; }

bool IsDark(uint32_t pixel) {
  return Channel(pixel, 16) < 40 && Channel(pixel, 8) < 40 && Channel(pixel, 0) < 40;
}

// Whether each channel of `now` that was bright enough to tell is darkened as the surroundings are,
// by 0.45 before the display's gamma.
bool IsDarkenedAround(uint32_t then, uint32_t now) {
  for (const int shift : {0, 8, 16}) {
    const double was = Channel(then, shift), is = Channel(now, shift);
    if (was >= 60 && !(is >= 0.45 * was && is <= 0.62 * was)) return false;
  }
  return true;
}

struct Point {
  uint32_t x, y;
};

// Clear sky beside the lens, where no HUD is drawn.
constexpr Point kSky[] = {{1000, 120}, {1200, 60}, {300, 40}};
// Where the gun lies in the hands before the scope is raised.
constexpr Point kGun{930, 630};

uint32_t At(const Picture& picture, const Point& at) { return picture.At(at.x, at.y); }

// The sky is blue, and the gun is in the soldier's hands.
bool IsSceneWithTheGun(const Picture& shown) {
  for (const Point& at : kSky) {
    if (Channel(At(shown, at), 0) < 180) return false;
  }
  const uint32_t gun = At(shown, kGun);
  return Channel(gun, 0) < 60 && Channel(gun, 8) < 60 && Channel(gun, 16) < 60;
}

bool LensIsRoundWithADarkRim(const Picture& shown) {
  const int centre_x = shown.width / 2, centre_y = shown.height / 2;
  for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    const int in_rim = kLensRadius + 2, beyond = kLensRadius + 2 * kRimWidth;
    if (!IsDark(shown.At(centre_x + dx * in_rim, centre_y + dy * in_rim))) return false;
    if (IsDark(shown.At(centre_x + dx * beyond, centre_y + dy * beyond))) return false;
  }
  return true;
}

bool ShowsTheWorldAround(const Picture& before, const Picture& shown) {
  for (const Point& at : kSky) {
    if (!IsDarkenedAround(At(before, at), At(shown, at))) return false;
  }
  // The gun is left out of the remembered view, and the grass around it fills its place.
  const uint32_t gap = At(shown, kGun);
  return Channel(gap, 8) > Channel(gap, 16) + 8 && Channel(gap, 8) > Channel(gap, 0) + 15;
}

// The share of the lens's pixels, within 0.9 of its radius, that differ between the two.
double ShareOfLensThatDiffers(const Picture& a, const Picture& b) {
  const int centre_x = a.width / 2, centre_y = a.height / 2, radius = 0.9 * kLensRadius;
  size_t differing = 0, all = 0;
  for (int y = -radius; y <= radius; y += 3) {
    for (int x = -radius; x <= radius; x += 3) {
      if (x * x + y * y > radius * radius) continue;
      ++all;
      differing +=
          !test::IsNear(a.At(centre_x + x, centre_y + y), b.At(centre_x + x, centre_y + y), 24);
    }
  }
  return static_cast<double>(differing) / std::max<size_t>(all, 1);
}

TEST(ScopeTitle, TheRaisedRiflesLensZoomsWhileTheWorldAroundItStaysInView) {
  TitleWindow run(Renderer::kNative, kOptions,
                  std::string(test::kPlainPicture) + "cvar.vn_scope_pip = true\n",
                  {ScopeMaskShaders(), "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation"});
  test::Program& program = run.program();
  ASSERT_TRUE(program.WaitFor("sample: screen match"));
  ASSERT_TRUE(program.WaitFor("scope: the view before the scope remembered from the composite"));
  const Picture before = run.WaitForPicture("scope_before", IsSceneWithTheGun);
  const std::string window = run.FindWindow();

  // The right shoulder (Q) takes the rifle, and the left trigger (the right mouse button) raises
  // its scope.
  test::XdotoolInput({"keydown", "--window", window, "q"});
  ASSERT_TRUE(program.WaitFor("sample: weapon rifle"));
  test::XdotoolInput({"keyup", "--window", window, "q"});
  test::XdotoolInput({"mousemove", "--window", window, "640", "360"});
  test::XdotoolInput({"mousedown", "3"});
  ASSERT_TRUE(program.WaitFor("sample: scope raised"));
  EXPECT_TRUE(program.WaitFor(
      "scope: picture in picture after the game's scope mask, 1280x720 format 28, the world "
      "around from the view before the scope (D168)"));
  const Picture scoped = run.WaitForPicture("scope_picture", [&](const Picture& shown) {
    return LensIsRoundWithADarkRim(shown) && ShowsTheWorldAround(before, shown);
  });
  test::XdotoolInput({"mouseup", "3"});

  EXPECT_TRUE(LensIsRoundWithADarkRim(scoped));
  EXPECT_TRUE(ShowsTheWorldAround(before, scoped));
  // Inside the lens the game's own view is zoomed.
  EXPECT_GT(ShareOfLensThatDiffers(before, scoped), 0.5);
  EXPECT_TRUE(program.WaitFor("sample: scope lowered"));
  EXPECT_THAT(program.output(), Not(HasSubstr("Validation")));
  EXPECT_THAT(program.output(), Not(HasSubstr("[error]")));
}

}  // namespace
}  // namespace prismark
