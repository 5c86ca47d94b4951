// Parsing of vertex and texture fetch instructions.
#include <algorithm>

#include "qor/graphics/shader/instructions.h"

namespace qor::graphics {
namespace {

using ucode::FetchOp;
using ucode::FetchSelector;

// The names and the numbers of source components go by dimension.
struct TextureOpInfo {
  // The key by which `ParseTextureFetchInstruction` finds the entry.
  FetchOp opcode;
  std::array<const char*, 4> names;
  std::array<uint32_t, 4> source_components;
  bool has_result;
};

// Entries go in the order 1D, 2D, 3D, cube. A cube fetch reads three source components, like a 3D
// one.
constexpr TextureOpInfo ByDimension(FetchOp opcode, std::array<const char*, 4> names) {
  return {opcode, names, {1, 2, 3, 3}, true};
}

// Repeats one name and count for all four dimensions, so that the lookup by dimension needs no
// special case.
constexpr TextureOpInfo Fixed(FetchOp opcode, const char* name, uint32_t count, bool has_result) {
  return {opcode, {name, name, name, name}, {count, count, count, count}, has_result};
}

// An opcode that is not listed here is parsed as `unknown_fetch`. Entries are found by search, so
// their order is free.
constexpr std::array kTextureOps{
    ByDimension(FetchOp::kTextureFetch, {"tfetch1D", "tfetch2D", "tfetch3D", "tfetchCube"}),
    ByDimension(FetchOp::kGetBorderColorFraction,
                {"getBCF1D", "getBCF2D", "getBCF3D", "getBCFCube"}),
    ByDimension(FetchOp::kGetComputedLod,
                {"getCompTexLOD1D", "getCompTexLOD2D", "getCompTexLOD3D", "getCompTexLODCube"}),
    Fixed(FetchOp::kGetGradients, "getGradients", 2, /*has_result=*/true),
    ByDimension(FetchOp::kGetWeights,
                {"getWeights1D", "getWeights2D", "getWeights3D", "getWeightsCube"}),
    Fixed(FetchOp::kSetLod, "setTexLOD", 1, /*has_result=*/false),
    Fixed(FetchOp::kSetGradientH, "setGradientH", 3, /*has_result=*/false),
    Fixed(FetchOp::kSetGradientV, "setGradientV", 3, /*has_result=*/false),
};

// Fetch instructions have a single flag for relative addressing, and it selects `aL`; `a0` does
// not occur here.
InstructionStorageAddressingMode AddressingMode(bool is_relative) {
  return is_relative ? InstructionStorageAddressingMode::kLoopRelative
                     : InstructionStorageAddressingMode::kAbsolute;
}

// All three swizzle fields are kept even past the count: a 2D fetch takes its layer from the third.
InstructionOperand SourceRegister(uint32_t index, bool is_relative, uint32_t swizzle,
                                  uint32_t component_count) {
  InstructionOperand operand{.index = index,
                             .addressing_mode = AddressingMode(is_relative),
                             .component_count = component_count};
  // Each field has two bits, lowest first, and so can name x to w but no constant. A swizzle of
  // 0b100100 gives x, y, z. The fourth component keeps its default, w.
  for (uint32_t i = 0; i < 3; ++i) {
    operand.components[i] = static_cast<SwizzleSource>(swizzle >> (2 * i) & 3);
  }
  return operand;
}

// Converts the fixed-point fields: the LOD bias counts sixteenths and the offsets count halves, so
// a raw bias of 8 becomes 0.5 and a raw offset of 3 becomes 1.5.
ParsedTextureFetchInstruction::Attributes ParseAttributes(
    const ucode::TextureFetchInstruction& fetch) {
  return {.fetch_valid_only = fetch.fetch_valid_only != 0,
          .unnormalized_coordinates = fetch.unnormalized_coordinates != 0,
          .mag_filter = fetch.mag_filter,
          .min_filter = fetch.min_filter,
          .mip_filter = fetch.mip_filter,
          .aniso_filter = fetch.aniso_filter,
          .vol_mag_filter = fetch.vol_mag_filter,
          .vol_min_filter = fetch.vol_min_filter,
          .use_computed_lod = fetch.use_computed_lod != 0,
          .use_register_lod = fetch.use_register_lod != 0,
          .use_register_gradients = fetch.use_register_gradients != 0,
          .lod_bias = static_cast<float>(fetch.lod_bias) / 16.0f,
          .offset_x = static_cast<float>(fetch.offset_x) / 2.0f,
          .offset_y = static_cast<float>(fetch.offset_y) / 2.0f,
          .offset_z = static_cast<float>(fetch.offset_z) / 2.0f};
}

// Gives the weights that can be other than zero: one for each filtered axis in x, y and z, and the
// one between mips in w. A cube has two axes, as filtering happens within a face.
uint32_t GetWeightComponents(const ParsedTextureFetchInstruction& fetch) {
  constexpr std::array<uint32_t, 4> kAxesByDimension{0b001, 0b011, 0b111, 0b011};
  // A filter left to the fetch constant counts as blending, since its value is not known here. A
  // 2D fetch then gives 0b1011, but 0b0011 with point mip filtering.
  const bool blends_mips = fetch.attributes.mip_filter != xenos::TextureFilter::kPoint &&
                           fetch.attributes.mip_filter != xenos::TextureFilter::kBaseMap;
  return kAxesByDimension[static_cast<uint32_t>(fetch.dimension)] | (blends_mips ? 0b1000 : 0);
}

}  // namespace

void ParseFetchInstructionResult(uint32_t dest_register, uint32_t dest_swizzle, bool is_relative,
                                 InstructionResult& out) {
  // Resets the write mask too, which the loop below needs because it only adds bits.
  out = {.target = ResultTarget::kRegister,
         .index = dest_register,
         .addressing_mode = AddressingMode(is_relative)};
  for (uint32_t i = 0; i < 4; ++i) {
    const FetchSelector selector = ucode::GetFetchSelector(dest_swizzle, i);
    // `kKeep` leaves the component of the destination as it was.
    if (selector != FetchSelector::kKeep) out.write_mask |= 1u << i;
    // Selectors up to `kOne` have the same numbers as `SwizzleSource`. A later one other than
    // `kKeep` is written as zero; for `kKeep` the source does not matter, as its mask bit is
    // clear.
    out.components[i] = selector <= FetchSelector::kOne ? static_cast<SwizzleSource>(selector)
                                                        : SwizzleSource::kZero;
  }
}

// Sets every field of the record, so one that is reused carries nothing over.
bool ParseVertexFetchInstruction(const ucode::VertexFetchInstruction& fetch,
                                 const ucode::VertexFetchInstruction& last_full_fetch,
                                 ParsedVertexFetchInstruction& out) {
  // A mini fetch borrows the address part from the last full fetch: index register, fetch
  // constant, stride and index rounding. Destination, format, offset and predicate are its own.
  // The caller must therefore parse fetches in order and pass the latest full one.
  const ucode::VertexFetchInstruction& full = fetch.is_mini_fetch ? last_full_fetch : fetch;
  out.opcode = FetchOp::kVertexFetch;
  out.opcode_name = fetch.is_mini_fetch ? "vfetch_mini" : "vfetch_full";
  out.is_mini_fetch = fetch.is_mini_fetch;
  out.is_predicated = fetch.is_predicated;
  out.predicate_condition = fetch.predicate_condition;
  ParseFetchInstructionResult(fetch.dest_register, fetch.dest_swizzle, fetch.is_dest_relative,
                              out.result);
  out.operand_count = 2;
  // The vertex index is a single component.
  out.operands[0] = SourceRegister(full.src_register, full.is_src_relative, full.src_component, 1);
  out.operands[1] = {.source = OperandSource::kVertexFetchConstant, .index = full.fetch_constant()};
  out.attributes = {.data_format = fetch.data_format,
                    .offset = fetch.offset,
                    .stride = full.stride,
                    .exp_adjust = fetch.exp_adjust,
                    .prefetch_count = fetch.prefetch_count,
                    .signed_range_mode = fetch.signed_range_mode,
                    .is_index_rounded = full.is_index_rounded != 0,
                    .is_signed = fetch.is_signed != 0,
                    .is_integer = fetch.is_integer != 0};
  return !fetch.is_mini_fetch;
}

void ParseTextureFetchInstruction(const ucode::TextureFetchInstruction& fetch,
                                  ParsedTextureFetchInstruction& out) {
  // The early returns below rely on this reset to leave the remaining fields at their defaults.
  out = {};
  out.opcode = fetch.opcode;
  const auto info = std::ranges::find(kTextureOps, out.opcode, &TextureOpInfo::opcode);
  if (info == kTextureOps.end()) {
    out.opcode_name = "unknown_fetch";
    return;
  }
  // Indexes the four-element arrays of the table entry unchecked, so it has to be 0 to 3, even for
  // operations whose name does not depend on it.
  const auto dimension = static_cast<uint32_t>(fetch.dimension);
  out.opcode_name = info->names[dimension];
  out.dimension = fetch.dimension;
  out.is_predicated = fetch.is_predicated;
  out.predicate_condition = fetch.predicate_condition;
  out.operand_count = info->has_result ? 2 : 1;
  out.operands[0] = SourceRegister(fetch.src_register, fetch.is_src_relative, fetch.src_swizzle,
                                   info->source_components[dimension]);
  // Without a result there is no fetch constant either, and the attributes stay at defaults that
  // the listing omits.
  if (!info->has_result) return;
  ParseFetchInstructionResult(fetch.dest_register, fetch.dest_swizzle, fetch.is_dest_relative,
                              out.result);
  out.operands[1] = {.source = OperandSource::kTextureFetchConstant, .index = fetch.fetch_constant};
  out.attributes = ParseAttributes(fetch);
}

uint32_t ParsedTextureFetchInstruction::GetNonZeroResultComponents() const {
  const uint32_t used = result.GetUsedResultComponents();
  // Starts from the components that reach the destination and drops those that the operation gives
  // as zero. Border fraction and LOD are single values in x. With all four used, `getWeights1D`
  // with point mip filtering leaves just 0b0001.
  switch (opcode) {
    case FetchOp::kTextureFetch:
    case FetchOp::kGetGradients:
      return used;
    case FetchOp::kGetBorderColorFraction:
    case FetchOp::kGetComputedLod:
      return used & 0b0001;
    case FetchOp::kGetWeights:
      return used & GetWeightComponents(*this);
    // The operations that only set state, and unknown ones, fetch nothing.
    default:
      return 0;
  }
}

}  // namespace qor::graphics
