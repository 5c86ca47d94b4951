// The button and key pictures that the build draws, read as the prompts show them: every label is
// tall enough to read where the front end draws its smallest prompts at 1280x720.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/paths.h"
#include "varnok/files/formats/picture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// The bottom bar's prompts and the home page's green buttons draw their pictures 20 pixels high at
// 1280x720; a label must letter its capitals at least 8 of them.
constexpr float kPromptHeight = 20;
constexpr float kReadableHeight = 8;

using Rgb = std::array<int, 3>;

// A pixel's colour, or nothing where the picture is not opaque.
std::optional<Rgb> Opaque(const Picture& picture, int x, int y) {
  const uint8_t* p = picture.At(x, y);
  if (p[Picture::kAlpha] < 255) return std::nullopt;
  return Rgb{p[0], p[1], p[2]};
}

int Distance(const Rgb& a, const Rgb& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Where a label's letters lie, and how tall its tallest letter is.
struct Letters {
  PixelBox box;
  int tallest = 0;
};

// The face's commonest colour, and the one farthest from it: the colour of the letters.
std::pair<Rgb, Rgb> GroundAndInk(const Picture& picture, const PixelBox& face) {
  std::map<Rgb, int> counts;
  for (int y = face.top; y < face.bottom; ++y) {
    for (int x = face.left; x < face.right; ++x) {
      if (const std::optional<Rgb> colour = Opaque(picture, x, y)) ++counts[*colour];
    }
  }
  if (counts.empty()) return {};
  const Rgb ground =
      std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; })->first;
  Rgb ink = ground;
  for (const auto& [colour, count] : counts) {
    if (Distance(colour, ground) > Distance(ink, ground)) ink = colour;
  }
  return {ground, ink};
}

// The pixels of `face` that the letters cover at least half, those nearer the ink than the
// ground, in shapes that join at edges or corners. A shape beside a pixel that is not opaque is
// the outline of a cap or button, not a letter.
Letters Lettering(const Picture& picture, const PixelBox& face) {
  const auto [ground, ink] = GroundAndInk(picture, face);
  const auto inked = [&](int x, int y) {
    const std::optional<Rgb> colour = Opaque(picture, x, y);
    return colour && Distance(*colour, ink) < Distance(*colour, ground);
  };
  const auto inside = [&](int x, int y) {
    return x >= face.left && x < face.right && y >= face.top && y < face.bottom;
  };
  Letters letters{{face.right, face.bottom, face.left, face.top}};
  std::vector<bool> seen(static_cast<size_t>(picture.width) * picture.height);
  for (int y = face.top; y < face.bottom; ++y) {
    for (int x = face.left; x < face.right; ++x) {
      if (seen[y * picture.width + x] || !inked(x, y)) continue;
      PixelBox shape{x, y, x + 1, y + 1};
      bool outline = false;
      std::vector<std::array<int, 2>> open{{x, y}};
      seen[y * picture.width + x] = true;
      while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        shape = {std::min(shape.left, px), std::min(shape.top, py), std::max(shape.right, px + 1),
                 std::max(shape.bottom, py + 1)};
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
            outline = outline || !Opaque(picture, nx, ny);
            if (!inside(nx, ny) || seen[ny * picture.width + nx] || !inked(nx, ny)) continue;
            seen[ny * picture.width + nx] = true;
            open.push_back({nx, ny});
          }
        }
      }
      if (outline) continue;
      PixelBox& box = letters.box;
      box = {std::min(box.left, shape.left), std::min(box.top, shape.top),
             std::max(box.right, shape.right), std::max(box.bottom, shape.bottom)};
      letters.tallest = std::max(letters.tallest, shape.height());
    }
  }
  return letters;
}

std::string Describe(const fs::path& file, const Picture& picture, const Letters& letters) {
  return file.parent_path().filename().string() + "/" + file.filename().string() + " (" +
         std::to_string(picture.width) + "x" + std::to_string(picture.height) + ", letters rows " +
         std::to_string(letters.box.top) + " to " + std::to_string(letters.box.bottom - 1) +
         ", the tallest " + std::to_string(letters.tallest) + ")";
}

// The label's tallest letter reaches the readable height at the prompts' height, and none touches
// the face's edge, as one that was cut off would.
void ExpectReadable(const fs::path& file, int cap_left = 0) {
  const std::optional<Picture> picture = ReadPicture(file);
  ASSERT_TRUE(picture) << file;
  // Clear of a key cap's rim and rounded corners, or of a pad button's outline.
  const PixelBox face{cap_left + 9, 8, picture->width - 9, picture->height - 10};
  const Letters letters = Lettering(*picture, face);
  ASSERT_FALSE(letters.box.empty()) << file << " shows no label";
  const std::string described = Describe(file, *picture, letters);
  EXPECT_GE(letters.tallest * kPromptHeight / picture->height, kReadableHeight) << described;
  EXPECT_GT(letters.box.left, face.left) << described;
  EXPECT_LT(letters.box.right, face.right) << described;
}

const fs::path kGlyphs = fs::path(test::BinaryDir()) / "glyphs";

// Marks that are no letters lie low or high in the line, as a comma does.
bool HasLetters(std::string_view name) {
  constexpr std::string_view kMarks[] = {"Semicolon", "Quote",    "Backtick", "Backslash",
                                         "LBracket",  "RBracket", "Comma",    "Minus",
                                         "Plus",      "Period",   "Slash"};
  return std::ranges::find(kMarks, name) == std::end(kMarks);
}

bool IsMouseButton(std::string_view name) {
  return name == "LMB" || name == "RMB" || name == "MMB" || name == "MB4" || name == "MB5";
}

TEST(GlyphPictures, EveryKeyCapLettersItsNameReadably) {
  int keys = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kGlyphs / "keyboard")) {
    const std::string name = entry.path().stem();
    // A mouse without a button named.
    if (name == "Mouse_Simple" || !HasLetters(name)) continue;
    // A mouse button's cap lies right of the mouse.
    ExpectReadable(entry.path(), IsMouseButton(name) ? 54 : 0);
    ++keys;
  }
  // The prompts' own keys are among them.
  EXPECT_GT(keys, 80);
  // The prompts' own keys, the movement keys and the arrows.
  for (std::string_view key :
       {"Enter", "Esc", "Tab", "Space", "P", "LMB", "WASD", "Up", "Down", "Left", "Right"}) {
    EXPECT_TRUE(fs::exists(kGlyphs / "keyboard" / (std::string(key) + ".png"))) << key;
  }
}

TEST(GlyphPictures, EveryPadButtonWithALabelLettersItReadably) {
  for (std::string_view style : {"xbox_series", "ps2", "ps5", "steam_deck"}) {
    for (std::string_view button : {"lb", "rb", "lt", "rt", "start", "back"}) {
      ExpectReadable(kGlyphs / style / (std::string(button) + ".png"));
    }
  }
  // The face buttons that letter A, B, X and Y; the PlayStation's draw shapes.
  for (std::string_view style : {"xbox_series", "steam_deck"}) {
    for (std::string_view button : {"a", "b", "x", "y"}) {
      ExpectReadable(kGlyphs / style / (std::string(button) + ".png"));
    }
  }
}

}  // namespace
}  // namespace varnok
