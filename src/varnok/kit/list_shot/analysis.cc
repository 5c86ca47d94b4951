/*
 * Takes a picture of the game window and extracts what is needed to redraw one of its menu lists.
 * Analyse checks the input and runs a single-use Analysis, which finds the highlighted row by its
 * green bar, copies strips of background and turns the text into an ink map. The known labels then
 * say which run of inked columns is which letter. The gaps between runs and the tops of rows give
 * the spacing; rows whose runs do not match their label add no letters.
 */
#include "varnok/kit/list_shot/analysis.h"

#include <algorithm>
#include <string>

#include "qor/logging/log.h"

namespace varnok::list_shot {
namespace {

// Indexed by list and then by row, so the order has to match the screen. An empty label yields no
// letters.
constexpr std::string_view kLabels[2][8] = {
    {"QUICK MATCH", "JOIN MATCH WITH FRIENDS", "CREATE PRIVATE MATCH", "STATS & AWARDS",
     "HELP & OPTIONS", "ACHIEVEMENTS", "LEADERBOARDS", "RETURN TO GAME LIBRARY"},
    {"MY SQUAD", "SCOREBOARD", "HELP & OPTIONS", "LEADERBOARDS", "ACHIEVEMENTS", "EXIT GAME",
     "SUICIDE", ""},
};
// Ink above this counts as part of a letter when finding runs, tops and bottoms.
constexpr uint8_t kInked = 160;
constexpr int kPixelSize = 4;

// Takes a copy because it sorts. An even count gives the upper of the middle two: 2, 4, 6, 8 gives
// 6.
int Median(std::vector<int> values, int otherwise) {
  if (values.empty()) return otherwise;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

class Analysis {
 public:
  Analysis(int list, std::span<const uint8_t> window, int width, int height)
      : list_(list),
        window_(window),
        window_width_(width),
        model_{Geometry(kPlaces[list], width, height)} {}

  // Moves the model out at the end, so it runs on an object that is about to go.
  std::optional<Model> Run() && {
    if (at_.width < 64 || at_.row_height < 8) return std::nullopt;
    if (!FindSelectedRow()) {
      QOR_LOG_WARN("VN list copy: VN's list {} is not on screen", list_);
      return std::nullopt;
    }
    // Row 3 gives the plain background unless it is the highlighted one; then row 4 does.
    model_.plain_strip = CopyStrip(model_.selected_row == 3 ? 4 : 3);
    model_.selected_strip = CopyStrip(model_.selected_row);
    // Starts as zeros, and the margins that ReadInk skips stay without ink.
    model_.ink.resize(at_.width * at_.rows * at_.row_height);
    for (int row = 0; row < at_.rows; ++row) ReadInk(row);
    // Has to follow ReadInk and precede the cutting, which looks for runs in the thickened ink.
    ThickenSelectedRow();
    // The selected row's letters are the least exact, so they only fill in what the others lack.
    for (int row = 0; row < at_.rows; ++row) {
      if (row != model_.selected_row) CutLetters(row);
    }
    CutLetters(model_.selected_row);
    Measure();
    return std::move(model_);
  }

 private:
  struct InkRun {
    int start;
    int end;
  };

  const uint8_t* Pixel(int x, int row, int y) const {
    return &window_[(static_cast<size_t>(at_.top + row * at_.row_height + y) * window_width_ + x) *
                    kPixelSize];
  }
  uint8_t& Ink(int x, int row, int y) {
    return model_.ink[(row * at_.row_height + y) * at_.width + x];
  }

  bool FindSelectedRow() {
    // Counts in the model's own field, so the field holds the right row when the test succeeds.
    for (int& row = model_.selected_row; row < at_.rows; ++row) {
      const uint8_t* rgb = Pixel(at_.strip_left + at_.width / 5, row, at_.row_height / 2);
      // Green must clearly lead: 60, 120, 70 passes, while a grey of equal parts fails. The point
      // tested is near the middle of the strip, halfway down the row.
      if (rgb[1] > rgb[0] + 15 && rgb[1] > rgb[2] + 25) return true;
    }
    return false;
  }

  std::vector<uint8_t> CopyStrip(int row) const {
    std::vector<uint8_t> strip;
    for (int y = 0; y < at_.row_height; ++y) {
      std::copy_n(Pixel(at_.strip_left, row, y), at_.strip_width * kPixelSize,
                  std::back_inserter(strip));
    }
    return strip;
  }

  void ReadInk(int row) {
    const int margin_x = std::max(3, at_.width / 120), margin_y = std::max(2, at_.row_height / 10);
    for (int y = margin_y; y < at_.row_height - margin_y; ++y) {
      for (int x = margin_x; x < at_.width - margin_x; ++x) {
        const uint8_t* rgb = Pixel(at_.left + x, row, y);
        const int luma = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
        // Letters are light on the green bar and dark elsewhere.
        const int ink =
            row == model_.selected_row ? (luma - 105) * 255 / 70 : (175 - luma) * 255 / 150;
        // On the bar, luma 105 gives 0 and 175 gives 255. Elsewhere it runs the other way, from 0
        // at 175 to 255 at 25. The clamp catches what lies beyond.
        Ink(x, row, y) = std::clamp(ink, 0, 255);
      }
    }
  }

  void ThickenSelectedRow() {
    const uint8_t* block = &Ink(0, model_.selected_row, 0);
    // The copy keeps the unthickened ink to read from. Reading the map while writing it would
    // spread each letter further with every pixel.
    const std::vector<uint8_t> thin(block, block + at_.width * at_.row_height);
    for (int y = 1; y < at_.row_height - 1; ++y) {
      for (int x = 1; x < at_.width - 1; ++x) {
        const auto widest = [&](int line) {
          return std::ranges::max(std::span(thin).subspan(line * at_.width + x - 1, 3));
        };
        // The strongest ink of the 3 x 3 block around the pixel. The loops leave out the outer
        // edge, so the block stays inside the row.
        Ink(x, model_.selected_row, y) = std::max({widest(y - 1), widest(y), widest(y + 1)});
      }
    }
  }

  // The last inked line of a column, or -1.
  int Bottom(int x, int row) {
    int y = at_.row_height - 1;
    while (y >= 0 && Ink(x, row, y) <= kInked) --y;
    return y;
  }

  // The first inked line of a row, or -1.
  int Top(int row) {
    const std::span block(&Ink(0, row, 0), at_.width * at_.row_height);
    // The ink is stored line by line, so the first hit lies on the topmost inked line, and
    // dividing its index by the width gives that line.
    const auto first = std::ranges::find_if(block, [](uint8_t ink) { return ink > kInked; });
    return first == block.end() ? -1 : (first - block.begin()) / at_.width;
  }

  std::vector<InkRun> InkRuns(int row) {
    std::vector<InkRun> runs;
    for (int x = 0; x < at_.width; ++x) {
      if (Bottom(x, row) < 0) continue;
      // The end is one past the last column. Inked columns 5, 6, 7 and 10 give the runs 5 to 8 and
      // 10 to 11.
      if (runs.empty() || runs.back().end != x) runs.push_back({x, x});
      ++runs.back().end;
    }
    return runs;
  }

  void CutLetters(int row) {
    const std::string_view label = kLabels[list_][row];
    const size_t letter_count = label.size() - std::ranges::count(label, ' ');
    const std::vector<InkRun> runs = InkRuns(row);
    // Letters that touch give too few runs and broken ones too many. Either way the runs can no
    // longer be matched to characters, so the whole row is skipped.
    if (letter_count == 0 || runs.size() != letter_count) {
      QOR_LOG_INFO("VN list copy: row {} ({}): {} ink runs for {} letters", row, label, runs.size(),
                   letter_count);
      return;
    }
    const int top = Top(row);
    auto run = runs.begin();
    for (size_t i = 0; i < label.size(); ++i) {
      if (label[i] == ' ') continue;
      // The first cut of a character stays. The top is that of the row and still counts from the
      // row's edge; Measure shifts it later.
      model_.letters.try_emplace(label[i], Model::Cut{row, run->start, run->end - run->start, top});
      // Thickening widens the letters of the highlighted row and narrows its gaps, so they are not
      // measured.
      if (row != model_.selected_row) {
        std::vector<int>& gaps = i == 0                ? indents_
                                 : label[i - 1] == ' ' ? word_gaps_
                                                       : letter_gaps_;
        // The blank columns since the previous letter, or since the left edge for the first one.
        gaps.push_back(run->start - (i == 0 ? 0 : run[-1].end));
      }
      ++run;
    }
  }

  int CapHeight() {
    const auto stem = model_.letters.find('I');
    if (stem == model_.letters.end()) return at_.row_height / 2;
    const Model::Cut& cut = stem->second;
    // The middle of an "I" is inked over its full height: a bottom of 29 and a top of 10 give 20.
    // This needs the cut's top as CutLetters stored it.
    return Bottom(cut.start + cut.width / 2, cut.row) - cut.top + 1;
  }

  void Measure() {
    // The fallbacks are guesses from the list's size, for when no row gave such a gap.
    model_.indent = Median(indents_, at_.width / 35);
    model_.letter_gap = Median(letter_gaps_, at_.row_height / 18);
    model_.word_gap = Median(word_gaps_, at_.row_height / 4);
    std::vector<int> tops;
    for (int row = 0; row < at_.rows; ++row) tops.push_back(Top(row));
    // Rows without ink would pull the median down.
    std::erase(tops, -1);
    const int usual_top = Median(tops, 0);
    model_.text_centre = (CapHeight() / 2.0f + usual_top) / at_.row_height;
    // Comes after CapHeight, which needs the tops from the row's edge. From here on they are
    // offsets from the usual top.
    for (auto& [letter, cut] : model_.letters) cut.top -= usual_top;
  }

  const int list_;
  const std::span<const uint8_t> window_;
  const int window_width_;
  Model model_;
  // Declared after model_, because members are initialised in that order and this copies from it.
  const Geometry at_ = model_.geometry;
  std::vector<int> indents_;
  std::vector<int> letter_gaps_;
  std::vector<int> word_gaps_;
};

}  // namespace

// The place holds fractions of the window. For a list 480 wide, the strip is 192 wide and ends 16
// pixels before the right edge.
Geometry::Geometry(const Place& place, int window_width, int window_height)
    : left(window_width * place.left),
      top(window_height * place.top),
      width(static_cast<int>(window_width * place.right) - left),
      height(static_cast<int>((place.rows * place.row_height + place.top) * window_height) - top),
      rows(place.rows),
      row_height(height / rows),
      strip_width(2 * width / 5),
      strip_left(left + width - std::max(16, width / 30) - strip_width) {}

std::optional<Model> Analyse(int list, std::span<const uint8_t> window, int width, int height) {
  // The order matters: the width is known to be positive before it divides. Dividing the size,
  // rather than multiplying the sides, cannot overflow.
  if (!IsList(list) || width <= 0 || height <= 0 ||
      window.size() / kPixelSize / width < static_cast<size_t>(height)) {
    return std::nullopt;
  }
  return Analysis(list, window, width, height).Run();
}

}  // namespace varnok::list_shot
