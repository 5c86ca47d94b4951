#pragma once

// Turns exported float4 values into elements of a stream's format, chosen at run time.

#include <cstdint>
#include <vector>

#include "qor/graphics/spirv/value.h"

namespace qor::graphics::spirv {

inline constexpr uint32_t kMaxElementSizeLog2 = 4;

struct ElementFormat {
  // A xenos::TextureFormat.
  Value format;
  // Bools that only the fixed-point formats heed.
  Value is_signed;
  Value is_fraction;
};

struct PackedElements {
  // A uint4 for each value, in host byte order. Bits beyond the element's size may hold anything.
  std::vector<Value> elements;
  // Of the size in bytes; above kMaxElementSizeLog2 for a format that cannot be exported.
  Value size_log2;
};

PackedElements PackElements(const ElementFormat& format, const std::vector<Value>& values);

}  // namespace qor::graphics::spirv
