#pragma once

namespace varnok {

inline constexpr char kProductName[] = "Varnok Ostrel";

// Versions are ordered by update::IsNewerVersion.
constexpr const char* VnVersion() { return "0.4.6.2"; }

}  // namespace varnok
