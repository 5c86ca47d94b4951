// The interpreter's fetches: vertex elements from guest memory, and constants for textures.
#include <algorithm>
#include <cmath>

#include "qor/base/bits.h"
#include "qor/base/byte_order.h"
#include "qor/graphics/shader/interpreter.h"
#include "qor/graphics/shader/vertex_format.h"

namespace qor::graphics {
namespace {

using ucode::FetchSelector;

// Marks the fetched components that some destination slot reads, so that only those are decoded.
// Selectors up to kW become bits 0 to 3, and the constant and keep selectors add nothing: X, X,
// one, W gives 0b1001.
uint32_t GetFetchedComponents(uint32_t dest_swizzle) {
  uint32_t used = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const FetchSelector selector = ucode::GetFetchSelector(dest_swizzle, i);
    if (selector <= FetchSelector::kW) used |= 1u << static_cast<uint32_t>(selector);
  }
  return used;
}

// The guest's half floats have no denormals, infinities or NaNs.
float DecodeHalf(uint32_t bits) {
  const uint32_t sign = Bits(bits, 15, 1) << 31;
  const uint32_t exponent = Bits(bits, 10, 5);
  // A zero exponent gives a signed zero whatever the mantissa holds, so 0x8001 becomes -0.0.
  if (!exponent) return std::bit_cast<float>(sign);
  // Adding 112 moves the exponent bias from 15 to 127, so 0x3C00 becomes 1.0. Exponent 31 is an
  // ordinary one here: 0x7C00 becomes 65536.
  return std::bit_cast<float>(sign | (exponent + 112) << 23 | Bits(bits, 0, 10) << 13);
}

// For a width of 32 the divisors round to 2^32 and 2^31, which are the guest's own.
float DecodeInteger(uint32_t bits, uint32_t width, const ucode::VertexFetchInstruction& fetch) {
  const uint32_t all_ones = Bits(UINT32_MAX, 0, width);
  const float value =
      fetch.is_signed ? static_cast<float>(SignExtend(bits, width)) : static_cast<float>(bits);
  if (fetch.is_integer) return value;
  if (!fetch.is_signed) return value / static_cast<float>(all_ones);
  // Spreads the codes evenly with none at exactly zero: for a width of 8, -128 gives -1.0, 127
  // gives 1.0 and 0 gives 1/255.
  if (fetch.signed_range_mode) return (value + 0.5f) * 2.0f / static_cast<float>(all_ones);
  // Here zero stays exact. For a width of 8 the divisor is 127, so -128 would fall just below -1.0
  // and is clamped.
  return std::max(value / static_cast<float>(all_ones >> 1), -1.0f);
}

float DecodeComponent(uint32_t word, const xenos::FieldPosition& field, VertexFormatInfo::Kind kind,
                      const ucode::VertexFetchInstruction& fetch) {
  const uint32_t bits = Bits(word, field.offset, field.width);
  switch (kind) {
    case VertexFormatInfo::Kind::kFloat32:
      return std::bit_cast<float>(bits);
    case VertexFormatInfo::Kind::kHalfFloat:
      return DecodeHalf(bits);
    default:
      return DecodeInteger(bits, field.width, fetch);
  }
}

}  // namespace

void ShaderInterpreter::ExecuteFetchInstruction(const ucode::ClauseInstruction& instruction) {
  // Both kinds of fetch keep their predicate and their destination in the same bits.
  const ucode::VertexFetchInstruction fetch = instruction.vertex_fetch();
  // A skipped full fetch also leaves `last_full_fetch` and `vertex_address` alone, so a later mini
  // fetch goes on from the full fetch that last ran.
  if (fetch.is_predicated && fetch.predicate_condition != state_.predicate) return;
  if (instruction.is_vertex_fetch()) {
    ExecuteVertexFetchInstruction(fetch);
  } else {
    // Components selected from the fetch become zero, while the constant and keep selectors still
    // act as usual.
    StoreFetchResult(fetch.dest_register, fetch.is_dest_relative, fetch.dest_swizzle, {});
  }
}

void ShaderInterpreter::ExecuteVertexFetchInstruction(ucode::VertexFetchInstruction fetch) {
  // Stored before the constant is looked up, because both kinds of fetch take it from here. A mini
  // fetch brings its own offset, format and swizzle but reuses the buffer and the address.
  if (!fetch.is_mini_fetch) state_.last_full_fetch = fetch;
  const uint32_t constant = state_.last_full_fetch.fetch_constant();
  const auto buffer = constant < xenos::kVertexFetchConstantCount
                          ? register_file_.GetVertexFetch(constant)
                          : xenos::yu_gpu_vertex_fetch_t{};
  if (!fetch.is_mini_fetch) state_.vertex_address = GetVertexAddress(fetch, buffer.address);

  Float4 value{};
  if (const VertexFormatInfo* format = VertexFormatInfo::Get(fetch.data_format)) {
    const int64_t end = GetVertexWordsEnd(buffer);
    // Components that the format lacks, or that the swizzle does not read, stay zero.
    for (uint32_t i :
         SetBits(GetFetchedComponents(fetch.dest_swizzle) & format->component_mask())) {
      const xenos::FieldPosition field = format->field(i);
      const uint32_t word =
          ReadVertexWord(buffer, end, fetch.offset + static_cast<int32_t>(field.word));
      value[i] = DecodeComponent(word, field, format->kind, fetch);
    }
  }
  // Scales before the swizzle, so a constant one that the swizzle inserts is not scaled. An
  // adjustment of -1 halves the fetched values.
  if (fetch.exp_adjust) {
    const float scale = std::ldexp(1.0f, fetch.exp_adjust);
    for (float& component : value) component *= scale;
  }
  StoreFetchResult(fetch.dest_register, fetch.is_dest_relative, fetch.dest_swizzle, value);
}

// Addresses count 32-bit words. With base 0x1000, stride 4 and index 2.6 the result is 0x1008, or
// 0x100C when the index is rounded.
std::optional<int64_t> ShaderInterpreter::GetVertexAddress(
    const ucode::VertexFetchInstruction& fetch, uint32_t base) const {
  const Float4& source = temporaries_[GetTemporaryIndex(fetch.src_register, fetch.is_src_relative)];
  const float index =
      std::floor(source[fetch.src_component] + (fetch.is_index_rounded ? 0.5f : 0.0f));
  // The negated comparison also catches NaN, which would make the cast below undefined. Without an
  // address every read gives zero.
  if (!(std::abs(index) < 0x1p31f)) return std::nullopt;
  return base + fetch.stride * static_cast<int64_t>(index);
}

// The end is exclusive and in words, cut to physical memory so that a buffer reaching past it
// cannot be read beyond the end.
int64_t ShaderInterpreter::GetVertexWordsEnd(const xenos::yu_gpu_vertex_fetch_t& buffer) const {
  return std::min<int64_t>(int64_t{buffer.address} + buffer.size,
                           physical_memory_.size() / sizeof(uint32_t));
}

uint32_t ShaderInterpreter::ReadVertexWord(const xenos::yu_gpu_vertex_fetch_t& buffer, int64_t end,
                                           int32_t offset) const {
  if (!state_.vertex_address) return 0;
  const int64_t address = *state_.vertex_address + offset;
  // Negative indexes and offsets arrive here as addresses below the buffer and read as zero. An
  // empty buffer, such as the one used for a constant out of range, fails this test for every
  // address.
  if (address < buffer.address || address >= end) return 0;
  return xenos::GpuSwap(LoadLE<uint32_t>(&physical_memory_[address * sizeof(uint32_t)]),
                        buffer.endian);
}

void ShaderInterpreter::StoreFetchResult(uint32_t dest_register, bool is_relative,
                                         uint32_t dest_swizzle, const Float4& value) {
  Float4& destination = temporaries_[GetTemporaryIndex(dest_register, is_relative)];
  for (uint32_t i = 0; i < 4; ++i) {
    const FetchSelector selector = ucode::GetFetchSelector(dest_swizzle, i);
    // Relies on X to W being the lowest selectors, numbered 0 to 3, so that they index the value
    // directly.
    if (selector <= FetchSelector::kW) {
      destination[i] = value[static_cast<uint32_t>(selector)];
    } else if (selector != FetchSelector::kKeep) {
      destination[i] = selector == FetchSelector::kOne ? 1.0f : 0.0f;
    }
  }
}

}  // namespace qor::graphics
