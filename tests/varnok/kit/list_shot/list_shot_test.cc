/*
 * Paints a pause list in Python, stores it as a kept copy in a temporary folder and has the
 * list-shot code load, measure and redraw it. Loading and drawing run in a dialog's draw callback,
 * so they have a frame to draw into; the model and single pixels of the screenshot are checked
 * afterwards.
 */
#include "varnok/kit/list_shot/list_shot.h"

#include <gmock/gmock.h>

#include "tests/support/python.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/dialog_harness.h"
#include "varnok/kit/list_shot/shot.h"

namespace varnok {
namespace {

// The pause list of a 1280 x 720 window as a kept copy, with row 3 on the bar. A letter is a block
// 12 high and 4 + its code modulo 5 wide.
constexpr char kPaint[] = R"(
import struct
from PIL import Image, ImageDraw
labels = ['MY SQUAD', 'SCOREBOARD', 'HELP & OPTIONS', 'LEADERBOARDS', 'ACHIEVEMENTS', 'EXIT GAME', 'SUICIDE']
picture = Image.new('RGBA', (318, 211), (220, 210, 190, 255))
draw = ImageDraw.Draw(picture)
draw.rectangle((0, 90, 317, 119), (60, 120, 40, 255))
for row, label in enumerate(labels):
    x = 9
    for letter in label:
        width = 7 if letter == ' ' else 4 + ord(letter) % 5
        if letter != ' ':
            draw.rectangle((x, row * 30 + 8, x + width - 1, row * 30 + 19), 'white' if row == 3 else 'black')
        x += width + (0 if letter == ' ' else 4)
sys.stdout.buffer.write(struct.pack('<6I', 1280, 720, 1280, 720, 318, 211) + picture.tobytes())
)";

TEST(ListShot, ReadsAKeptCopyAndSetsNewWordsFromIt) {
  const test::TempDir dir;
  const std::string copy = test::RunPython(kPaint);
  dir.Write("vn_list_1.bin", copy);
  // 100 bytes hold the whole 24-byte header but only 76 bytes of pixels, so loading copy 0 has to
  // fail on its length.
  dir.Write("vn_list_0.bin", copy.substr(0, 100));
  VnListShotSetDir(dir.path());
  test::DialogHarness ui;
  const test::FunctionDialog dialog(&ui.drawer(), [] {
    // The callback may run for several frames; once copy 1 is ready, the loading checks are
    // skipped.
    if (!VnListShotReady(1)) {
      const std::vector<uint8_t> no_bar(1280 * 720 * 4);
      EXPECT_FALSE(VnListShotLoad(0) || VnListShotLoad(2) ||
                   VnListShotProcess(1, no_bar, 1280, 720) ||
                   VnListShotProcess(1, no_bar, 1280, 721));
      ASSERT_TRUE(VnListShotLoad(1));
    }
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    VnListShotBar(1, draw, {0, 0}, {400, 30}, /*selected=*/true);
    // Every letter of "A DUNE" occurs in the painted labels, so it can be set from them; Z occurs
    // in none.
    EXPECT_TRUE(VnListShotLabel(1, draw, {0, 0}, {400, 30}, "A DUNE", IM_COL32(255, 0, 0, 255), 0));
    EXPECT_FALSE(VnListShotLabel(1, draw, {0, 0}, {400, 30}, "Z", IM_COL32_WHITE, 0));
  });
  const test::Picture picture = ui.Screenshot();

  const list_shot::Model& model = list_shot::ShotOf(1)->model;
  // A blank adds 7 to the 4 left after the letter before it, hence the word gap of 11.
  EXPECT_THAT((std::array{model.selected_row, model.indent, model.letter_gap, model.word_gap}),
              testing::ElementsAre(3, 9, 4, 11));
  EXPECT_FLOAT_EQ(model.text_centre, 14 / 30.0f);
  // "A" covers columns 9 to 12, and after the blank "D" 24 to 30.
  for (const int x : {10, 27}) EXPECT_EQ(picture.At(x, 14), 0xFF0000u) << x;
  // These columns show the bare bar: 5 lies before the indent, 18 in the word gap, 33 between "D"
  // and "U", and 390 beyond the copy's own width of 318.
  for (const int x : {5, 18, 33, 200, 390}) EXPECT_EQ(picture.At(x, 14), 0x3C7828u) << x;
}

}  // namespace
}  // namespace varnok
