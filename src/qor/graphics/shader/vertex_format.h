// How the vertex formats lay their components out in an element's words.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

struct VertexFormatInfo {
  enum class Kind { kPackedInteger, kHalfFloat, kInteger32, kFloat32 };

  xenos::VertexFormat format;
  const char* name;
  Kind kind;
  std::array<uint32_t, 4> widths;  // From the lowest bit up; 0 for a component that is absent.

  // Null for a value that is no vertex format.
  static const VertexFormatInfo* Get(xenos::VertexFormat format);

  // The components that the format has (x = 1 ... w = 8).
  uint32_t component_mask() const {
    return (1u << (std::ranges::find(widths, 0u) - widths.begin())) - 1;
  }

  // Where a component lies in the element.
  xenos::FieldPosition field(uint32_t component) const {
    const uint32_t first_bit = std::accumulate(widths.begin(), widths.begin() + component, 0u);
    return {.word = first_bit / 32, .offset = first_bit % 32, .width = widths[component]};
  }
};

}  // namespace qor::graphics
