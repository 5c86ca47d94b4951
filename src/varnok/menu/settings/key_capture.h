// The wait for a key or mouse button. It runs while the menu's `input.capture_flag` names a flag.
#pragma once

#include <string_view>

namespace varnok::menu {

struct KeyCapture {
  // Of `BindSlots`.
  int capture_key_slot = 0;
  // Negative while Escape is up.
  double capture_escape_since = -1;
};

// The name of the key, or of the mouse button or wheel notch, that went down in this frame; empty
// when none did. A key's repeat does not count.
std::string_view CapturedKey(bool mouse, bool wheel);

}  // namespace varnok::menu
