// What the local player's seat binds and what its concepts hold after a mapping, for the log. The
// mapping hook's thread alone.
#pragma once

#include "varnok/input/guest/guest_ref.h"

namespace varnok {

// Each mapping once per seat.
void LogBindings(const GuestView& mapper);
// A new seat logs its bindings again.
void ForgetLoggedMapping();
// At most one line per 100 ms, and only for a change. `written` ends the line.
void LogConcepts(const GuestView& concepts, const char* written);

}  // namespace varnok
