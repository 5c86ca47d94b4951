#pragma once

#include <stdint.h>

namespace sample {

bool Equal(const char* a, const char* b);
// What follows `prefix`, or null when `text` does not begin with it.
const char* After(const char* text, const char* prefix);
// Reads a decimal number after any blanks and moves `text` past it. 0 when there is none.
float ReadNumber(const char*& text);

// A number to be written as eight hexadecimal digits.
struct Hex {
  uint32_t value;
};

// A line made of texts and numbers: Text("frame ", 3). What does not fit is cut off.
class Text {
 public:
  template <typename... Parts>
  explicit Text(const Parts&... parts) {
    characters_[0] = '\0';
    (Append(parts), ...);
  }

  void Append(const char* text);
  void Append(char character);
  void Append(int32_t number);
  void Append(uint32_t number);
  // With three decimals.
  void Append(float number);
  void Append(Hex number);

  const char* c_str() const { return characters_; }
  uint32_t length() const { return length_; }

 private:
  char characters_[256];
  uint32_t length_ = 0;
};

}  // namespace sample
