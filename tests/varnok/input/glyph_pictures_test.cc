// The button and key pictures that the build draws, read as the prompts show them: every label is
// tall enough to read where the front end draws its smallest prompts at 1280x720.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/paths.h"
#include "varnok/files/formats/picture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// The bottom bar's prompts and the home page's green buttons draw their pictures 20 pixels high at
// 1280x720; a label must letter its capitals at least 8 of them.
constexpr float kPromptHeight = 20;
constexpr float kReadableHeight = 8;

// A pixel's brightness, or -1 where the picture is not opaque.
int Luma(const Picture& picture, int x, int y) {
  const uint8_t* p = picture.At(x, y);
  return p[Picture::kAlpha] < 255 ? -1 : (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

// The rows and columns of `face` that hold the label's letters: dark ones on a key cap, or white
// ones on a pad's button. Empty when there are none.
PixelBox Lettering(const Picture& picture, const PixelBox& face, bool dark) {
  PixelBox letters{face.right, face.bottom, face.left, face.top};
  for (int y = face.top; y < face.bottom; ++y) {
    for (int x = face.left; x < face.right; ++x) {
      const int luma = Luma(picture, x, y);
      // A pixel that the letters cover at least half.
      if (luma < 0 || (dark ? luma > 128 : luma < 150)) continue;
      letters.left = std::min(letters.left, x), letters.right = std::max(letters.right, x + 1);
      letters.top = std::min(letters.top, y), letters.bottom = std::max(letters.bottom, y + 1);
    }
  }
  return letters;
}

std::string Describe(const fs::path& file, const Picture& picture, const PixelBox& letters) {
  return file.parent_path().filename().string() + "/" + file.filename().string() + " (" +
         std::to_string(picture.width) + "x" + std::to_string(picture.height) + ", letters rows " +
         std::to_string(letters.top) + " to " + std::to_string(letters.bottom - 1) + ")";
}

// The label's capitals reach the readable height at the prompts' height, and no letter touches
// the face's edge, as one that was cut off would.
void ExpectReadable(const fs::path& file, bool dark, int cap_left = 0) {
  const std::optional<Picture> picture = ReadPicture(file);
  ASSERT_TRUE(picture) << file;
  // Clear of a key cap's rim and rounded corners, or of a pad button's outline.
  const PixelBox face{cap_left + 9, 8, picture->width - 9, picture->height - 10};
  const PixelBox letters = Lettering(*picture, face, dark);
  ASSERT_FALSE(letters.empty()) << file << " shows no label";
  const std::string described = Describe(file, *picture, letters);
  EXPECT_GE(letters.height() * kPromptHeight / picture->height, kReadableHeight) << described;
  EXPECT_GT(letters.left, face.left) << described;
  EXPECT_LT(letters.right, face.right) << described;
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
    // Four keys in one picture, and a mouse without a button named.
    if (name == "WASD" || name == "Mouse_Simple" || !HasLetters(name)) continue;
    // A mouse button's cap lies right of the mouse.
    ExpectReadable(entry.path(), /*dark=*/true, IsMouseButton(name) ? 54 : 0);
    ++keys;
  }
  // The prompts' own keys are among them.
  EXPECT_GT(keys, 80);
  for (std::string_view key : {"Enter", "Esc", "Tab", "Space", "P", "LMB"}) {
    EXPECT_TRUE(fs::exists(kGlyphs / "keyboard" / (std::string(key) + ".png"))) << key;
  }
}

TEST(GlyphPictures, EveryPadButtonWithALabelLettersItReadably) {
  for (std::string_view style : {"xbox_series", "ps2", "ps5", "steam_deck"}) {
    for (std::string_view button : {"lb", "rb", "lt", "rt", "start", "back"}) {
      ExpectReadable(kGlyphs / style / (std::string(button) + ".png"), /*dark=*/false);
    }
  }
}

}  // namespace
}  // namespace varnok
