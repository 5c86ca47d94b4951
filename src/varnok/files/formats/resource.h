#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "qor/base/text.h"

namespace varnok {

// A texture or a sound of an archive (".res") may begin with a prefix that says nothing of use.
inline std::span<const uint8_t> SkipResourcePrefix(std::span<const uint8_t> resource) {
  constexpr size_t kPrefixSize = 64;
  if (!qor::AsText(resource).starts_with("RES")) return resource;
  return resource.subspan(std::min(resource.size(), kPrefixSize));
}

}  // namespace varnok
