/*
 * Keeps the constant table of vertex formats and finds an entry by its format value. The
 * constructor derives bit positions and component masks from the widths at compile time, so a
 * lookup is only a short scan.
 */
#include "qor/graphics/shader/vertex_format.h"

#include <algorithm>

namespace qor::graphics {
namespace {

using enum VertexFormatInfo::Kind;
using xenos::VertexFormat;

// Widths start at the lowest bit, the reverse of the order in the names: FMT_10_11_11 is {11, 11,
// 10}, with its fields at bits 0, 11 and 22. Trailing widths left out are 0, so {32, 32} gives the
// component mask 3.
constexpr VertexFormatInfo kVertexFormats[] = {
    {VertexFormat::FMT_32_32_32_FLOAT, "FMT_32_32_32_FLOAT", kFloat32, {32, 32, 32}},
    {VertexFormat::FMT_32_32_32_32_FLOAT, "FMT_32_32_32_32_FLOAT", kFloat32, {32, 32, 32, 32}},
    {VertexFormat::FMT_32_32_FLOAT, "FMT_32_32_FLOAT", kFloat32, {32, 32}},
    {VertexFormat::FMT_32_FLOAT, "FMT_32_FLOAT", kFloat32, {32}},
    {VertexFormat::FMT_8_8_8_8, "FMT_8_8_8_8", kPackedInteger, {8, 8, 8, 8}},
    {VertexFormat::FMT_2_10_10_10, "FMT_2_10_10_10", kPackedInteger, {10, 10, 10, 2}},
    {VertexFormat::FMT_10_11_11, "FMT_10_11_11", kPackedInteger, {11, 11, 10}},
    {VertexFormat::FMT_11_11_10, "FMT_11_11_10", kPackedInteger, {10, 11, 11}},
    {VertexFormat::FMT_16_16, "FMT_16_16", kPackedInteger, {16, 16}},
    {VertexFormat::FMT_16_16_16_16, "FMT_16_16_16_16", kPackedInteger, {16, 16, 16, 16}},
    {VertexFormat::FMT_16_16_FLOAT, "FMT_16_16_FLOAT", kHalfFloat, {16, 16}},
    {VertexFormat::FMT_16_16_16_16_FLOAT, "FMT_16_16_16_16_FLOAT", kHalfFloat, {16, 16, 16, 16}},
    {VertexFormat::FMT_32, "FMT_32", kInteger32, {32}},
    {VertexFormat::FMT_32_32, "FMT_32_32", kInteger32, {32, 32}},
    {VertexFormat::FMT_32_32_32_32, "FMT_32_32_32_32", kInteger32, {32, 32, 32, 32}},
};

}  // namespace

// The result points into the static table, so it stays valid and must not be freed.
const VertexFormatInfo* VertexFormatInfo::Get(VertexFormat format) {
  const auto* found = std::ranges::find(kVertexFormats, format, &VertexFormatInfo::format);
  return found == std::end(kVertexFormats) ? nullptr : found;
}

}  // namespace qor::graphics
