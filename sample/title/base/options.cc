/*
 * Loads a small text file into a static buffer and turns its line ends into zeros, so that Option
 * can return pointers into the buffer without copying.
 */
#include "sample/title/base/options.h"

#include "sample/title/base/file.h"
#include "sample/title/base/text.h"

namespace sample {
namespace {

// Every line ends with a zero.
char lines[4096];
uint32_t lines_size = 0;

}  // namespace

void LoadOptions() {
  File file("game:\\sample.txt");
  if (!file.is_open()) return;
  // The spare byte stays zero and ends a last line that has no line end.
  lines_size = file.Read(lines, sizeof lines - 1);
  for (char& character : lines) {
    if (character == '\n' || character == '\r') character = '\0';
  }
}

const char* Option(const char* key) {
  for (const char* line = lines; line < lines + lines_size; line += strlen(line) + 1) {
    const char* rest = After(line, key);
    // A zero or a blank must follow, so the key `fog` does not match the line `foggy 1`.
    if (rest && *rest == '\0') return rest;
    if (rest && *rest == ' ') return rest + 1;
  }
  return nullptr;
}

float NumberOption(const char* key, float otherwise) {
  const char* value = Option(key);
  return value ? ReadNumber(value) : otherwise;
}

}  // namespace sample
