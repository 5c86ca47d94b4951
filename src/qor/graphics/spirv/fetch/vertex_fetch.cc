/*
 * Translates one guest vertex fetch into SPIR-V: it works out the element's address, loads from
 * shared memory the words that the used components need, swaps their bytes and unpacks them to
 * floats. A full fetch computes the address and stores it in the guest state, where later mini
 * fetches pick it up, so fetches have to be emitted in program order. Words and components travel
 * packed, in ascending order of their mask bits.
 */
#include "qor/graphics/spirv/fetch/vertex_fetch.h"

#include <bit>
#include <cmath>
#include <vector>

#include "qor/base/bits.h"
#include "qor/graphics/shader/vertex_format.h"
#include "qor/graphics/spirv/control_flow.h"
#include "qor/graphics/spirv/endian_swap.h"
#include "qor/graphics/spirv/operands.h"
#include "qor/graphics/spirv/resources.h"
#include "qor/graphics/spirv/shared_memory.h"

namespace qor::graphics::spirv {
namespace {

using Attributes = ParsedVertexFetchInstruction::Attributes;
using FetchConstant = xenos::yu_gpu_vertex_fetch_t;

// The words of an element that were loaded, packed into one value.
struct ElementWords {
  Value packed;
  uint32_t mask;

  // The place of a word is the number of loaded words below it: with mask 0b1010, word 3 is
  // packed[1]. The word must be in the mask, or the result is not that word.
  Value operator[](uint32_t word) const { return packed[std::popcount(mask & ((1u << word) - 1))]; }
};

Value LoadConstantField(Context& ctx, const ParsedVertexFetchInstruction& fetch,
                        xenos::FieldPosition field) {
  const uint32_t first_word = fetch.operands[1].index * xenos::kVertexFetchConstantWords;
  return ExtractField(LoadFetchConstantWord(ctx, first_word + field.word), field);
}

// In words. The constant's size is not looked at.
Value ComputeVertexAddress(Context& ctx, const ParsedVertexFetchInstruction& fetch) {
  const Value base = AsInt(LoadConstantField(ctx, fetch, FetchConstant::kAddress));
  const uint32_t stride = fetch.attributes.stride;
  // Without a stride the index cannot change the address, so the index operand is not even loaded.
  if (stride == 0) return base;
  const InstructionOperand& source = fetch.operands[0];
  const Value position = GetOperandComponents(LoadOperandStorage(ctx, source), source, 0b0001);
  // Floor, unlike truncation, takes -0.25 to -1. With rounding, 2.5 becomes 3 and -0.5 becomes 0.
  const Value index = ToInt(Floor(fetch.attributes.is_index_rounded ? position + 0.5f : position));
  return base + (stride == 1 ? index : index * stride);
}

ElementWords LoadElementWords(Context& ctx, const ParsedVertexFetchInstruction& fetch,
                              Value vertex_address, uint32_t needed_words) {
  std::vector<Value> words;
  for (uint32_t word : SetBits(needed_words)) {
    // The sum is signed because the instruction's offset may be negative.
    const int32_t offset = fetch.attributes.offset + static_cast<int32_t>(word);
    words.push_back(
        LoadUint32FromSharedMemory(ctx, offset ? vertex_address + offset : vertex_address));
  }
  const Value endian = LoadConstantField(ctx, fetch, FetchConstant::kEndian);
  // One swap covers the whole vector. The words must stand in the order of the mask bits, since
  // ElementWords finds them by counting.
  return {EndianSwap32Uint(Vector(words), endian), needed_words};
}

// Maps the whole range of a field to 0..1 or -1..1. For 32 bits the scales are powers of two.
Value Normalize(Value number, uint32_t width, const Attributes& attributes) {
  // For 8 bits this is 128, so an unsigned 255 is multiplied by 1/255 and gives 1.
  const float half_range = std::ldexp(1.0f, static_cast<int>(width) - 1);
  if (!attributes.is_signed) return number * (1.0f / (2.0f * half_range - 1.0f));
  if (attributes.signed_range_mode) {
    // Symmetric around zero, which no code gives.
    const float scale = 1.0f / (half_range - 0.5f);
    // For 8 bits the scale is 1/127.5: -128 becomes -127.5/127.5 = -1, 127 becomes 1, and 0
    // becomes about 0.004.
    return number * scale + 0.5f * scale;
  }
  // For 8 bits -128/127 would fall below -1, so the codes -128 and -127 both give -1.
  return Max(number * (1.0f / (half_range - 1.0f)), -1.0f);
}

Value UnpackInteger(Value word, xenos::FieldPosition field, const Attributes& attributes) {
  // The signedness goes into the type first, so that the extraction and the conversion to float
  // agree on it.
  const Value typed = attributes.is_signed ? AsInt(word) : word;
  const Value number = ToFloat(field.width == 32 ? typed : ExtractField(typed, field));
  return attributes.is_integer ? number : Normalize(number, field.width, attributes);
}

Value UnpackComponent(const ElementWords& words, const VertexFormatInfo& format, uint32_t component,
                      const Attributes& attributes) {
  const xenos::FieldPosition field = format.field(component);
  const Value word = words[field.word];
  switch (format.kind) {
    case VertexFormatInfo::Kind::kFloat32:
      return AsFloat(word);
    case VertexFormatInfo::Kind::kHalfFloat:
      // Offset 0 selects the low half of the word and offset 16 the high half.
      return UnpackHalf2x16(word)[field.offset / 16];
    default:
      return UnpackInteger(word, field, attributes);
  }
}

// The used components, packed. Those that the format lacks are 0, even w.
Value UnpackElement(Context& ctx, const ElementWords& words, uint32_t used,
                    const Attributes& attributes) {
  const VertexFormatInfo& format = *VertexFormatInfo::Get(attributes.data_format);
  std::vector<Value> components;
  for (uint32_t i : SetBits(used & format.component_mask())) {
    components.push_back(UnpackComponent(words, format, i, attributes));
  }
  // The zeros go on the end, so the components that a format lacks must be its highest ones: a
  // format with x and y, read with used 0b1011, gives x, y, 0.
  components.resize(std::popcount(used), Float(ctx.builder, 0.0f));
  const Value element = Vector(components);
  // An adjustment of -2 multiplies by 0.25; it applies to float formats too.
  return attributes.exp_adjust ? element * std::ldexp(1.0f, attributes.exp_adjust) : element;
}

}  // namespace

void ProcessVertexFetchInstruction(Context& ctx, const ParsedVertexFetchInstruction& fetch) {
  // Has to come first, so that the store of the address and the loads fall under the instruction's
  // predicate as well.
  UpdateInstructionPredication(ctx, fetch.is_predicated, fetch.predicate_condition);

  // Even a full fetch that reads nothing leaves its address for the mini fetches.
  Value address;
  if (!fetch.is_mini_fetch) {
    address = ComputeVertexAddress(ctx, fetch);
    ctx.guest.vfetch_address.Store(address);
  }

  const uint32_t used = fetch.result.GetUsedResultComponents();
  Value element;
  // When no word is needed the element stays without a value, and StoreResult then writes zeros.
  if (const uint32_t needed =
          xenos::GetVertexFormatNeededWords(fetch.attributes.data_format, used)) {
    if (fetch.is_mini_fetch) address = ctx.guest.vfetch_address.Load();
    element =
        UnpackElement(ctx, LoadElementWords(ctx, fetch, address, needed), used, fetch.attributes);
  }
  StoreResult(ctx, fetch.result, element);
}

}  // namespace qor::graphics::spirv
