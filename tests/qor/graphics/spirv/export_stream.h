#pragma once

#include <bit>

#include "qor/graphics/guest/fetch_constants.h"
#include "tests/support/spirv/render_target.h"

namespace test {

using ExportStream = qor::graphics::xenos::yu_gpu_memexport_stream_t;

// The stream as a shader's float constant, with its markers set.
inline Float4 StreamConstant(ExportStream stream) {
  stream.base_marker = ExportStream::kBaseMarker;
  stream.index_marker = stream.format_marker = stream.count_marker = ExportStream::kExponentMarker;
  return std::bit_cast<Float4>(stream);
}

// `mad eA, index, kIndexScale, stream` addresses an element.
inline constexpr Float4 kIndexScale{0, 1, 0, 0};

}  // namespace test
