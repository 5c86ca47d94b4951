// The parts that the title's screens are made of.
#pragma once

#include "sample/title/scene/canvas.h"

namespace sample {

inline constexpr Color kAccent = 0xF0B441FF;
inline constexpr Color kFaint = 0xFFFFFFA0;
inline constexpr Color kPanel = 0xFFFFFF24;
inline constexpr Color kInk = 0x101820FF;

// Darkens all that has been drawn, from 0 to 1.
void DrawVeil(float opacity);
void DrawPage(const char* heading, const char* hint);
void DrawButton(const Box& box, const char* label, bool is_selected);
void DrawProgress(float share);

struct MenuItem {
  const char* label;
  void (*choose)();
};

// A column of items on a page. Up and down select, and A chooses.
class Menu {
 public:
  Menu() = default;
  template <uint32_t kCount>
  explicit Menu(const MenuItem (&items)[kCount]) : items_(items), count_(kCount) {}

  void Update();
  void Draw() const;

 private:
  const MenuItem* items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t selected_ = 0;
};

}  // namespace sample
