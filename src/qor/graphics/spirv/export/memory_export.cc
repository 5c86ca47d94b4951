/*
 * Emits the code that decodes a stream from the address register and stores the filled data
 * registers as its elements in shared memory. ExportToMemory checks the conditions and hands over
 * to ExportToStream, which loads, packs and byte-swaps the values before StoreElements writes
 * them. The variables in ctx.memexport have to be declared first, and an export leaves them filled
 * until ClearExportData resets them.
 */
#include "qor/graphics/spirv/export/memory_export.h"

#include <fmt/format.h>

#include <vector>

#include "qor/base/bits.h"
#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/spirv/endian_swap.h"
#include "qor/graphics/spirv/export/element_packing.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/shared_memory.h"

namespace qor::graphics::spirv {
namespace {

using Stream = xenos::yu_gpu_memexport_stream_t;

constexpr uint32_t kWordSizeLog2 = 2;

Value GetField(Value stream, xenos::FieldPosition field) {
  return ExtractField(stream[field.word], field);
}

Value HasMarkers(Value stream) {
  SpirvBuilder& builder = stream.builder();
  constexpr uint32_t kExponent = Stream::kExponentMarker;
  // Leaves the top 2 bits of the base word and the top 9, a float's sign and exponent, of the
  // others. Together they tell whether the register holds a stream at all.
  const Value markers = stream >> Vector(builder, {30u, 23u, 23u, 23u});
  return All(markers == Vector(builder, {Stream::kBaseMarker, kExponent, kExponent, kExponent}));
}

std::vector<Value> LoadData(const Context& ctx, uint8_t eM_mask, Value stream) {
  const Value swaps_red_blue = GetField(stream, Stream::kRedBlueSwap) != 0;
  std::vector<Value> values;
  // StoreElements walks the same mask in the same order to pair values with registers.
  for (const uint32_t i : SetBits(uint32_t{eM_mask})) {
    const Value value = ctx.memexport.data[i].Load();
    values.push_back(Select(swaps_red_blue, value.Swizzle({2, 1, 0, 3}), value));
  }
  return values;
}

// The registers that are filled and whose element lies inside the stream.
Value GetEnabledRegisters(const Context& ctx, Value stream, Value index) {
  // Signed, so that an index past the end enables no registers: with count 10 and index 8, only
  // bits 0 and 1 of the written mask are kept; with index 12, none.
  const Value remaining = AsInt(GetField(stream, Stream::kIndexCount)) - AsInt(index);
  const Value count = Clamp(remaining, 0, ucode::kExportDataRegisterCount);
  return ExtractBits(ctx.memexport.data_written.Load(), 0, count);
}

void StoreElement(Context& ctx, Value words, Value byte_address, uint32_t size_log2) {
  const Value word_address = byte_address >> kWordSizeLog2;
  if (size_log2 < kWordSizeLog2) {
    // A 2-byte element at byte 6 goes to word 1 with shift 16 and mask 0xFFFF0000, which spares
    // the neighbouring bytes.
    const uint32_t element_mask = (1u << (8u << size_log2)) - 1;
    const Value shift = (byte_address & 3) << 3;
    const Value replace_mask = element_mask << shift;
    StoreUint32ToSharedMemory(ctx, words[0] << shift, word_address, replace_mask);
    return;
  }
  for (uint32_t i = 0; i < 1u << (size_log2 - kWordSizeLog2); ++i) {
    const Value address = i == 0 ? word_address : word_address + i;
    StoreUint32ToSharedMemory(ctx, words[i], address);
  }
}

void StoreElements(Context& ctx, uint8_t eM_mask, Value stream, const PackedElements& packed) {
  const Value index = GetField(stream, Stream::kIndex);
  const Value enabled = GetEnabledRegisters(ctx, stream, index);
  // The shift drops the base's marker bits.
  const Value base = stream[0] << kWordSizeLog2;
  // Index 3 with 8-byte elements starts 24 bytes after the base.
  const Value first_byte = base + (index << packed.size_log2);

  // Within a case the size is a constant, so the number of words to store is fixed.
  Switch<> size(packed.size_log2);
  for (uint32_t size_log2 = 0; size_log2 <= kMaxElementSizeLog2; ++size_log2) {
    size.Case({size_log2}, [&] {
      auto element = packed.elements.begin();
      for (const uint32_t i : SetBits(uint32_t{eM_mask})) {
        // Advances for every register in the mask, even if its store is skipped at run time.
        const Value words = *element++;
        const auto store = [&] {
          StoreElement(ctx, words, i == 0 ? first_byte : first_byte + (i << size_log2), size_log2);
        };
        If(HasBits(enabled, 1u << i), store, kLikely);
      }
    });
  }
  size.End();
}

void ExportToStream(Context& ctx, uint8_t eM_mask, Value stream) {
  const ElementFormat format{.format = GetField(stream, Stream::kFormat),
                             .is_signed = GetField(stream, Stream::kIsSigned) != 0,
                             .is_fraction = GetField(stream, Stream::kIsInteger) == 0};
  PackedElements packed = PackElements(format, LoadData(ctx, eM_mask, stream));
  const Value endian = GetField(stream, Stream::kEndianness);
  for (Value& element : packed.elements) element = EndianSwap128Uint4(element, endian);
  StoreElements(ctx, eM_mask, stream, packed);
}

Value Both(Value optional_condition, Value condition) {
  // A condition that was never set restricts nothing.
  return optional_condition.exists() ? optional_condition && condition : condition;
}

}  // namespace

bool ExportsMemory(const Context& ctx) {
  if (ctx.shader.memexport_data_written() == 0) return false;
  if (ctx.is_pixel_shader()) return ctx.features.fragment_stores_and_atomics;
  return ctx.features.vertex_pipeline_stores_and_atomics || ctx.is_compute_shader();
}

void DeclareMemoryExportVariables(Context& ctx) {
  const Value zeros = Float(ctx.builder, 0.0f, 4);
  ctx.memexport.address = MakeLocal(zeros, "yu_var_memexport_address");
  // Only registers that the shader writes get a variable, hence the masking in ExportToMemory.
  for (const uint32_t i : SetBits(uint32_t{ctx.shader.memexport_data_written()})) {
    ctx.memexport.data[i] = MakeLocal(zeros, fmt::format("yu_var_memexport_data_{}", i).c_str());
  }
  ctx.memexport.data_written = MakeLocal(Uint(ctx.builder, 0), "yu_var_memexport_data_written");
}

void RestrictMemoryExport(Context& ctx, Value condition) {
  ctx.memexport.condition = Both(ctx.memexport.condition, condition);
}

void ExportToMemory(Context& ctx, uint8_t eM_mask) {
  eM_mask &= ctx.shader.memexport_data_written();
  if (eM_mask == 0 || !ExportsMemory(ctx)) return;
  const Value stream = AsUint(ctx.memexport.address.Load());
  Value exports = Both(ctx.memexport.condition, HasMarkers(stream));
  // A killed pixel may still be running, so the flag has to hold back its stores.
  if (ctx.fragment.kill_pixel.exists()) exports = exports && !ctx.fragment.kill_pixel.Load();
  If(
      exports, [&] { ExportToStream(ctx, eM_mask, stream); }, kLikely);
}

void ClearExportData(Context& ctx, uint8_t eM_mask) {
  // All registers count as unfilled from here, including any outside the mask.
  ctx.memexport.data_written.Store(0);
  for (const uint32_t i : SetBits(uint32_t{eM_mask})) ctx.memexport.data[i].Store(0.0f);
}

}  // namespace qor::graphics::spirv
