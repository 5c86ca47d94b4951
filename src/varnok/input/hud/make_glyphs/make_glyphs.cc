// Draws the button and key pictures of every prompt style as PNG files:
//   make_glyphs FONT FOLDER
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "qor/ui/key_names.h"

namespace {

namespace fs = std::filesystem;

// Height of the pictures, and their width unless a label needs more. Shapes below use fixed
// coordinates that assume 64, such as 32 for the middle.
constexpr int kSize = 64;
// Capitals of a label are this tall, so that a prompt of 20 pixels at 1280x720 letters them 8
// pixels high.
constexpr float kLetterHeight = 32;
// Between a key cap's edge and its label.
constexpr float kLabelRoom = 14;

struct Colour {
  // From 0 to 1, with the colour not multiplied by the alpha.
  float r, g, b, a;
};

constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kDark{0.13f, 0.13f, 0.15f, 1};
constexpr Colour kGrey{0.45f, 0.46f, 0.5f, 1};
constexpr Colour kKeyCap{0.91f, 0.9f, 0.86f, 1};

// A picture with straight alpha, drawn by coverage.
class Canvas {
 public:
  // The bytes start at zero, so whatever no shape covers stays transparent.
  Canvas(int width, int height) : width_(width), height_(height), rgba_(width * height * 4) {}

  // Paints where `inside` holds, sampled 4 x 4 times a pixel.
  void Paint(const std::function<bool(float, float)>& inside, Colour colour) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction. An
          // edge that takes in 4 of the 16 gives a coverage of 0.25, which is what smooths the
          // outlines.
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
        }
        Blend(x, y, colour, hits / 16.0f);
      }
    }
  }

  void Blend(int x, int y, Colour colour, float coverage) {
    // Clips to the canvas, so glyphs and shapes may reach past the edge without writing outside
    // `rgba_`.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    uint8_t* pixel = &rgba_[(y * width_ + x) * 4];
    const float a = colour.a * coverage;
    const float below = pixel[3] / 255.0f;
    // The new colour goes over the old one, and the sum is divided by the resulting alpha to keep
    // it straight. White at coverage 0.5 on an empty pixel gives `out` 0.5, colour (255 * 0.5) /
    // 0.5 = 255 and alpha 128: the edge does not darken.
    const float out = a + below * (1 - a);
    const auto mix = [&](uint8_t was, float now) {
      // With `out` at 0 there is no colour to recover, and the test avoids dividing by zero.
      return static_cast<uint8_t>(
          std::lround(out > 0 ? (now * 255 * a + was * below * (1 - a)) / out : 0));
    };
    pixel[0] = mix(pixel[0], colour.r);
    pixel[1] = mix(pixel[1], colour.g);
    pixel[2] = mix(pixel[2], colour.b);
    pixel[3] = static_cast<uint8_t>(std::lround(out * 255));
  }

  bool Save(const fs::path& path) const {
    return stbi_write_png(path.c_str(), width_, height_, 4, rgba_.data(), width_ * 4) != 0;
  }

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
};

class Font {
 public:
  explicit Font(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), {});
    // A file that cannot be opened reads as empty, and the test for that keeps stb_truetype from
    // parsing no data.
    ok_ = !bytes_.empty() &&
          stbtt_InitFont(&info_, reinterpret_cast<const unsigned char*>(bytes_.data()), 0);
  }
  bool ok() const { return ok_; }

  // Of the text with capitals `height` pixels tall.
  float Width(std::string_view text, float height) const {
    // stb_truetype scales by the span from ascent to descent, and capitals are reckoned at 0.72 of
    // it: for capitals of 32 pixels it is asked for 32 / 0.72, about 44.4.
    return Measure(text, stbtt_ScaleForPixelHeight(&info_, height / 0.72f));
  }

  // Centred on (cx, cy), as tall as `height` pixels for capitals, no wider than `widest`.
  void Text(Canvas& canvas, std::string_view text, float cx, float cy, float height, float widest,
            Colour colour) {
    float scale = stbtt_ScaleForPixelHeight(&info_, height / 0.72f);
    float width = Measure(text, scale);
    // The scale must shrink before `width` is overwritten, since it needs the old value. A text
    // 104 wide with 52 allowed is drawn at half the scale.
    if (width > widest) scale *= widest / width, width = widest;
    float x = cx - width / 2;
    // Half a capital's height below the centre, reduced along with the text. For a height of 32
    // the baseline lies 16 below `cy`, or 8 when the text was halved, so shrunken labels stay
    // centred.
    const float baseline =
        cy + height * 0.5f * (scale / stbtt_ScaleForPixelHeight(&info_, height / 0.72f));
    for (const char c : text) {
      int w, h, xoff, yoff;
      // The fraction of `x` goes into the rasteriser and its whole part into the position below,
      // so letters keep their exact spacing. A space comes back with no size, and the loops then
      // draw nothing.
      unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(
          &info_, scale, scale, x - std::floor(x), 0, c, &w, &h, &xoff, &yoff);
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          canvas.Blend(static_cast<int>(std::floor(x)) + xoff + i,
                       static_cast<int>(std::lround(baseline)) + yoff + j, colour,
                       bitmap[j * w + i] / 255.0f);
        }
      }
      stbtt_FreeBitmap(bitmap, nullptr);
      int advance, bearing;
      // Advances are added without kerning, just as `Measure` does; if one of them took kerning
      // into account, the text would no longer be centred or keep within `widest`.
      stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
      x += advance * scale;
    }
  }

 private:
  float Measure(std::string_view text, float scale) const {
    float width = 0;
    for (const char c : text) {
      int advance, bearing;
      stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
      width += advance * scale;
    }
    return width;
  }

  // `info_` points into these bytes, so they must neither change nor move while the font is in
  // use.
  std::vector<char> bytes_;
  stbtt_fontinfo info_{};
  bool ok_ = false;
};

bool InCircle(float x, float y, float cx, float cy, float r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InRoundedBox(float x, float y, float left, float top, float right, float bottom, float r) {
  // Moves the point to the nearest place in the box shrunk by `r`, then measures the distance
  // between the two: along the sides that gives straight edges, at the corners arcs. For a box
  // from 4 to 60 with `r` 14 the inner range is 18 to 46. The box must be at least 2 * `r` wide
  // and high, or `std::clamp` gets its limits reversed.
  const float cx = std::clamp(x, left + r, right - r), cy = std::clamp(y, top + r, bottom - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// `arm` is half the thickness of the bars, which reach 28 from the centre: an arm of 10 gives bars
// 20 thick, from 4 to 60.
bool InPlus(float x, float y, float arm) {
  const float c = kSize / 2.0f;
  return (std::abs(x - c) <= arm && std::abs(y - c) <= 28) ||
         (std::abs(y - c) <= arm && std::abs(x - c) <= 28);
}

// The texts and colours that set one pad's pictures apart. `folder` is both the name of the output
// folder and the style name that the prompt code looks up.
struct PadStyle {
  const char* folder;
  // The face buttons a, b, x, y: their colour and mark.
  std::array<Colour, 4> face;
  // In the order a, b, x, y, like `face`. A name of a shape that `Mark` knows is drawn as that
  // shape, anything else as text.
  std::array<const char*, 4> marks;
  // Left, then right, as for `triggers`.
  const char* bumpers[2];
  const char* triggers[2];
  const char* start;
  const char* back;
};

// Both PlayStation pads share their face buttons.
constexpr std::array<Colour, 4> kPlayStationFace{{{0.45f, 0.6f, 0.9f, 1},
                                                  {0.9f, 0.35f, 0.35f, 1},
                                                  {0.85f, 0.5f, 0.8f, 1},
                                                  {0.3f, 0.75f, 0.6f, 1}}};
constexpr std::array<const char*, 4> kPlayStationMarks{"cross", "circle", "square", "triangle"};

constexpr std::array<PadStyle, 4> kPads{{
    {"xbox_series",
     {{{0.36f, 0.66f, 0.23f, 1},
       {0.85f, 0.22f, 0.18f, 1},
       {0.18f, 0.5f, 0.82f, 1},
       {0.91f, 0.73f, 0.14f, 1}}},
     {"A", "B", "X", "Y"},
     {"LB", "RB"},
     {"LT", "RT"},
     "MENU",
     "VIEW"},
    {"ps2", kPlayStationFace, kPlayStationMarks, {"L1", "R1"}, {"L2", "R2"}, "START", "SELECT"},
    {"ps5", kPlayStationFace, kPlayStationMarks, {"L1", "R1"}, {"L2", "R2"}, "OPTIONS", "CREATE"},
    {"steam_deck",
     {{kGrey, kGrey, kGrey, kGrey}},
     {"A", "B", "X", "Y"},
     {"L1", "R1"},
     {"L2", "R2"},
     "MENU",
     "VIEW"},
}};

// The PlayStation's shapes in place of letters.
void Mark(Canvas& canvas, Font& font, std::string_view mark, Colour colour) {
  const float c = kSize / 2.0f;
  const auto ring = [&](float r, float w) {
    // Captures by value, because the returned function outlives this call's `r` and `w`.
    return
        [=](float x, float y) { return InCircle(x, y, c, c, r) && !InCircle(x, y, c, c, r - w); };
  };
  if (mark == "cross") {
    canvas.Paint(
        [&](float x, float y) {
          const float u = x - c, v = y - c;
          // Two diagonal strokes, cut off by a square 26 pixels wide.
          return std::max(std::abs(u), std::abs(v)) <= 13 &&
                 (std::abs(u - v) <= 3.5f || std::abs(u + v) <= 3.5f);
        },
        colour);
  } else if (mark == "circle") {
    canvas.Paint(ring(12, 4), colour);
  } else if (mark == "square") {
    canvas.Paint(
        [&](float x, float y) {
          const float d = std::max(std::abs(x - c), std::abs(y - c));
          // The larger of the two distances is constant along a square, so this keeps an outline 4
          // pixels thick, matching the ring of the circle.
          return d <= 11 && d >= 7;
        },
        colour);
  } else if (mark == "triangle") {
    canvas.Paint(
        [&](float x, float y) {
          const auto inside = [&](float s) {
            // The tip lies 12 * `s` above the centre and the base 9 * `s` below it. The outline is
            // the triangle at scale 1, from 20 to 41, without the one at 0.55, from about 25.4 to
            // 37.
            const float top = c - 12 * s, bottom = c + 9 * s;
            if (y < top || y > bottom) return false;
            return std::abs(x - c) <= (y - top) * 0.6f * 1.15f;
          };
          return inside(1) && !inside(0.55f);
        },
        colour);
  } else {
    font.Text(canvas, mark, c, c, kLetterHeight, 40, colour);
  }
}

void FaceButton(Canvas& canvas, Font& font, Colour colour, std::string_view mark,
                bool coloured_mark) {
  const float c = kSize / 2.0f;
  // With a coloured mark the disc is dark and the mark takes the button's colour; otherwise the
  // disc takes the colour and the mark is white. The disc comes first, since later paint covers
  // earlier paint.
  canvas.Paint([&](float x, float y) { return InCircle(x, y, c, c, 30); },
               coloured_mark ? kDark : colour);
  Mark(canvas, font, mark, coloured_mark ? colour : kWhite);
}

void Shoulder(Canvas& canvas, Font& font, std::string_view label, bool trigger) {
  canvas.Paint(
      [&](float x, float y) {
        // A trigger is a tall box of 56 by 60, a bumper a flat one of 60 by 40, which tells them
        // apart even before the label is read.
        return trigger ? InRoundedBox(x, y, 4, 2, 60, 62, 14)
                       : InRoundedBox(x, y, 2, 12, 62, 52, 10);
      },
      kDark);
  font.Text(canvas, label, 32, 32, kLetterHeight, 52, kWhite);
}

// As wide as its label needs.
int SmallWidth(Font& font, std::string_view label) {
  // The 32 added here is more than the 24 that `Small` holds back, so the label is not shrunk: one
  // 70 wide gets a canvas of 102 and room for 78.
  return std::max(kSize, static_cast<int>(std::ceil(font.Width(label, kLetterHeight) + 32)));
}

void Small(Canvas& canvas, Font& font, std::string_view label) {
  const float w = static_cast<float>(canvas.width());
  // The radius is half the box's height of 40, so the ends are half circles.
  canvas.Paint([&](float x, float y) { return InRoundedBox(x, y, 2, 12, w - 2, 52, 20); }, kDark);
  font.Text(canvas, label, w / 2, 32, kLetterHeight, w - 24, kWhite);
}

// Only the upward arrow is drawn. `PadPicture` asks for the same picture with quarter turns for
// the other three directions.
void Dpad(Canvas& canvas, bool up_marked) {
  canvas.Paint([](float x, float y) { return InPlus(x, y, 10); }, kDark);
  if (!up_marked) return;
  // An arrow that points up in the upper arm.
  canvas.Paint(
      [](float x, float y) { return y >= 8 && y <= 20 && std::abs(x - 32) <= (y - 8) * 0.6f; },
      kWhite);
}

void Stick(Canvas& canvas, Font& font, std::string_view mode) {
  // A dark disc with a grey ring between radius 16 and 20; `mode` adds to it, and an unknown or
  // empty mode leaves it plain.
  const float c = kSize / 2.0f;
  canvas.Paint([&](float x, float y) { return InCircle(x, y, c, c, 30); }, kDark);
  canvas.Paint(
      [&](float x, float y) { return InCircle(x, y, c, c, 20) && !InCircle(x, y, c, c, 16); },
      kGrey);
  if (mode == "move") {
    canvas.Paint(
        [&](float x, float y) {
          // Folding both axes with `abs` makes one test serve opposite arrows. Each has its tip 29
          // from the centre and its base at 22, with a half width of at most 4.
          const float u = std::abs(x - c), v = std::abs(y - c);
          return (v <= 4 && u >= 22 && u <= 29 && v <= (29 - u) * 0.7f) ||
                 (u <= 4 && v >= 22 && v <= 29 && u <= (29 - v) * 0.7f);
        },
        kWhite);
  } else if (mode == "click") {
    canvas.Paint([&](float x, float y) { return InCircle(x, y, c, c, 9); }, kWhite);
  }
}

bool DrawPad(const PadStyle& style, Font& font, const fs::path& folder) {
  fs::create_directories(folder);
  bool ok = true;
  // Draws one picture on a canvas of its own and saves it under `name`, which must be a name that
  // `PadPicture` asks for if the game is to find it.
  const auto save = [&](const char* name, const std::function<void(Canvas&)>& draw,
                        int width = kSize) {
    Canvas canvas(width, kSize);
    draw(canvas);
    // `Save` stands first so that it still runs after a failure: one bad file makes the result
    // false without stopping the rest.
    ok = canvas.Save(folder / (std::string(name) + ".png")) && ok;
  };
  // Just the Xbox style has coloured discs with white letters; the others colour the mark on a
  // dark disc.
  const bool coloured_mark = std::string_view(style.folder) != "xbox_series";
  // The order must match `face` and `marks`, which are read with the same index.
  const char* faces[] = {"a", "b", "x", "y"};
  for (int i = 0; i < 4; ++i) {
    save(faces[i],
         [&](Canvas& c) { FaceButton(c, font, style.face[i], style.marks[i], coloured_mark); });
  }
  save("lb", [&](Canvas& c) { Shoulder(c, font, style.bumpers[0], false); });
  save("rb", [&](Canvas& c) { Shoulder(c, font, style.bumpers[1], false); });
  save("lt", [&](Canvas& c) { Shoulder(c, font, style.triggers[0], true); });
  save("rt", [&](Canvas& c) { Shoulder(c, font, style.triggers[1], true); });
  save(
      "start", [&](Canvas& c) { Small(c, font, style.start); }, SmallWidth(font, style.start));
  save(
      "back", [&](Canvas& c) { Small(c, font, style.back); }, SmallWidth(font, style.back));
  save("dpad", [&](Canvas& c) { Dpad(c, false); });
  save("dpad_up", [&](Canvas& c) { Dpad(c, true); });
  save("stick", [&](Canvas& c) { Stick(c, font, ""); });
  save("stick_move", [&](Canvas& c) { Stick(c, font, "move"); });
  save("stick_click", [&](Canvas& c) { Stick(c, font, "click"); });
  return ok;
}

// Of a key cap with that label; a cap is never narrower than it is high.
int CapWidth(Font& font, std::string_view label) {
  // Adds 28 to the label, while `KeyCap` allows it the cap's width less 24. A label 50 wide gets a
  // cap of 78 and room for 54, so rounding does not shrink it.
  return std::max(kSize,
                  static_cast<int>(std::ceil(font.Width(label, kLetterHeight) + 2 * kLabelRoom)));
}

// From `left` to the canvas's right edge.
void KeyCap(Canvas& canvas, Font& font, std::string_view label, float left = 0) {
  const float w = static_cast<float>(canvas.width());
  canvas.Paint(
      [&](float x, float y) { return InRoundedBox(x, y, left + 1, 1, w - 1, kSize - 1, 9); },
      kDark);
  // The light face ends 6 pixels above the bottom of the dark box but only 2 below its top, which
  // leaves a thicker lip like a real key's front.
  canvas.Paint(
      [&](float x, float y) { return InRoundedBox(x, y, left + 4, 3, w - 4, kSize - 7, 7); },
      kKeyCap);
  // The face runs from 3 to 57, so its middle is 30 and not the canvas's 32.
  font.Text(canvas, label, (left + w) / 2, 30, kLetterHeight, w - left - 2 * kLabelRoom + 4, kDark);
}

void Mouse(Canvas& canvas) {
  canvas.Paint([](float x, float y) { return InRoundedBox(x, y, 14, 4, 50, 60, 17); }, kDark);
  // Lights only the part below 28, so the two buttons above stay dark, with the light line drawn
  // next between them.
  canvas.Paint([](float x, float y) { return InRoundedBox(x, y, 18, 8, 46, 56, 13) && y > 28; },
               kKeyCap);
  canvas.Paint([](float x, float y) { return std::abs(x - 32) <= 1.5f && y >= 8 && y <= 26; },
               kKeyCap);
}

// Where a mouse button's cap begins, right of the mouse.
constexpr float kMouseCapLeft = 54;

// The key cap's label for a bind name: in capitals, as short as keyboards print it.
std::string Label(std::string_view name) {
  // Names missing here keep their own spelling, apart from the numpad rule below. The key bound as
  // `Plus` shows "=", its character without Shift.
  constexpr std::pair<std::string_view, std::string_view> kShort[] = {
      {"Backspace", "Bksp"},
      {"Semicolon", ";"},
      {"Quote", "'"},
      {"Backtick", "`"},
      {"Backslash", "\\"},
      {"LBracket", "["},
      {"RBracket", "]"},
      {"Comma", ","},
      {"Minus", "-"},
      {"Period", "."},
      {"Slash", "/"},
      {"Plus", "="},
      {"PageUp", "PgUp"},
      {"PageDown", "PgDn"},
      {"Insert", "Ins"},
      {"Delete", "Del"},
      {"CapsLock", "Caps"},
      {"NumLock", "NumLk"},
      {"ScrollLock", "ScrLk"},
      {"PrintScreen", "PrtSc"},
      {"Control", "Ctrl"},
      {"Escape", "Esc"},
      {"Return", "Enter"},
      {"NumpadEnter", "Num Ent"},
      {"NumpadPlus", "Num +"},
      {"NumpadMinus", "Num -"},
      {"NumpadStar", "Num *"},
      {"NumpadSlash", "Num /"},
      {"NumpadPeriod", "Num ."},
  };
  std::string label(name);
  for (const auto& [bind, printed] : kShort) {
    if (name == bind) label = printed;
  }
  // Only for numpad keys the table left alone: "Numpad7" becomes "Num 7" and later "NUM 7", while
  // "NumpadPlus" is already "Num +".
  if (label == std::string(name) && name.starts_with("Numpad")) {
    label = "Num " + std::string(name.substr(6));
  }
  // Taken as `unsigned char` because `std::toupper` is undefined for negative values.
  std::ranges::transform(label, label.begin(), [](unsigned char c) { return std::toupper(c); });
  return label;
}

bool IsMouseButton(std::string_view name) {
  return name == "LMB" || name == "RMB" || name == "MMB" || name == "MB4" || name == "MB5";
}

bool DrawKeyboard(Font& font, const fs::path& folder) {
  fs::create_directories(folder);
  bool ok = true;
  // The short names that `PictureOfKey` turns "Control", "Return" and "Escape" into. Should the
  // key table hold one as well, the same file is just written again.
  std::vector<std::string> names{"Ctrl", "Enter", "Esc"};
  for (const qor::ui::KeyInfo& key : qor::ui::KeyTable()) names.emplace_back(key.name);
  for (const std::string& name : names) {
    // `IsPlainKey` refuses the same four characters when prompts are chosen, so the two sets must
    // stay alike. A slash would also break the file path.
    if (name.find_first_of("+./\\") != std::string::npos) continue;
    const std::string label = Label(name);
    if (IsMouseButton(name)) {
      // Wide enough for the mouse, whose body ends at 50, and a full cap that starts at 54.
      Canvas canvas(static_cast<int>(kMouseCapLeft) + CapWidth(font, label), kSize);
      Mouse(canvas);
      KeyCap(canvas, font, label, kMouseCapLeft);
      // Named after the bind and not its label: the label of "Slash" is "/", which cannot be a
      // file name.
      ok = canvas.Save(folder / (name + ".png")) && ok;
      continue;
    }
    Canvas canvas(CapWidth(font, label), kSize);
    KeyCap(canvas, font, label);
    ok = canvas.Save(folder / (name + ".png")) && ok;
  }
  // The movement keys as one cap that letters all four, as tall as any other key's label: four
  // small caps in their keyboard's shape would letter each at half that height.
  Canvas wasd(CapWidth(font, "WASD"), kSize);
  KeyCap(wasd, font, "WASD");
  ok = wasd.Save(folder / "WASD.png") && ok;
  Canvas mouse(kSize, kSize);
  Mouse(mouse);
  return mouse.Save(folder / "Mouse_Simple.png") && ok;
}

}  // namespace

// Exits with 2 for wrong arguments and 1 when the font cannot be read or a picture cannot be
// written. After a failed picture the remaining ones are still drawn.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_glyphs FONT FOLDER\n");
    return 2;
  }
  Font font(argv[1]);
  if (!font.ok()) {
    std::fprintf(stderr, "make_glyphs: the font %s could not be read\n", argv[1]);
    return 1;
  }
  const fs::path folder = argv[2];
  bool ok = true;
  for (const PadStyle& style : kPads) ok = DrawPad(style, font, folder / style.folder) && ok;
  ok = DrawKeyboard(font, folder / "keyboard") && ok;
  if (!ok) std::fprintf(stderr, "make_glyphs: a picture could not be written in %s\n", argv[2]);
  return ok ? 0 : 1;
}
