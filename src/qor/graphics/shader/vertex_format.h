// How the vertex formats lay their components out in an element's words.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

// The layout is worked out once, as interpreted shaders ask for it at every fetch.
class VertexFormatInfo {
 public:
  enum class Kind { kPackedInteger, kHalfFloat, kInteger32, kFloat32 };

  // `widths` go from the lowest bit up, 0 for a component that is absent.
  constexpr VertexFormatInfo(xenos::VertexFormat format, const char* name, Kind kind,
                             std::array<uint32_t, 4> widths)
      : format(format),
        name(name),
        kind(kind),
        widths(widths),
        component_mask_((1u << (std::ranges::find(widths, 0u) - widths.begin())) - 1) {
    for (uint32_t i = 0, first_bit = 0; i < widths.size(); first_bit += widths[i++]) {
      fields_[i] = {.word = first_bit / 32, .offset = first_bit % 32, .width = widths[i]};
    }
  }

  // Null for a value that is no vertex format.
  static const VertexFormatInfo* Get(xenos::VertexFormat format);

  // The components that the format has (x = 1 ... w = 8).
  uint32_t component_mask() const { return component_mask_; }
  // Where a component lies in the element.
  xenos::FieldPosition field(uint32_t component) const { return fields_[component]; }

  xenos::VertexFormat format;
  const char* name;
  Kind kind;
  std::array<uint32_t, 4> widths;

 private:
  uint32_t component_mask_;
  std::array<xenos::FieldPosition, 4> fields_{};
};

}  // namespace qor::graphics
