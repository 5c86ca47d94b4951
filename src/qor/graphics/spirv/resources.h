#pragma once

// The module's global variables: declaring them, and reading the constant blocks.

#include <cstdint>
#include <optional>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/spirv/context.h"
#include "qor/graphics/spirv/system_constants.h"

namespace qor::graphics::spirv {

// The members of the "YuSystemConstants" block, in their declared order.
enum class SystemConstant : uint32_t {
  kFlags,
  kVertexIndexLoadAddress,
  kVertexIndexEndian,
  kLineLoopClosingIndex,
  kVertexBaseIndex,
  kVertexIndexReset,
  kComputeMemexportVertexCount,
  kUserClipPlanes,
  kVertexIndexMin,
  kVertexIndexMax,
  kNdcScale,
  kPointVertexDiameterMin,
  kNdcOffset,
  kPointVertexDiameterMax,
  kPointConstantDiameter,
  kPointScreenDiameterToNdcRadius,
  kTexturesResolutionScaled,
  kTextureSwizzledSigns,
  kTextureSwizzles,
  kAlphaTestReference,
  kAlphaToMask,
  kEdram32bppTilePitchDwordsScaled,
  kEdramDepthBaseDwordsScaled,
  kColorExpBias,
  kEdramPolyOffsetFrontScale,
  kEdramPolyOffsetBackScale,
  kEdramPolyOffsetFrontOffset,
  kEdramPolyOffsetBackOffset,
  kEdramStencilFront,
  kEdramStencilBack,
  kEdramRtBaseDwordsScaled,
  kEdramRtFormatFlags,
  kEdramRtBlendFactorsOps,
  kEdramRtKeepMask,
  kEdramRtClamp,
  kEdramBlendConstant,
  kCount,
};

// Every block and buffer that the translation needs.
void DeclareResources(Context& ctx);

// A descriptor-bound variable. Without a binding number, the caller decorates it later.
Pointer DeclareDescriptor(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                          const char* name, uint32_t set, std::optional<uint32_t> binding);

// A stage input or output.
Pointer DeclareInterface(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                         const char* name);
Pointer DeclareAtLocation(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                          const char* name, uint32_t location);
Pointer DeclareBuiltIn(Context& ctx, spv::StorageClass storage_class, spv::Id type,
                       const char* name, spv::BuiltIn built_in);

inline Pointer SystemConstantPointer(const Context& ctx, SystemConstant member) {
  return ctx.resources.system_constants[member];
}
inline Value LoadSystemConstant(const Context& ctx, SystemConstant member) {
  return SystemConstantPointer(ctx, member).Load();
}
// One word of a member that is an array of uint4.
Value LoadSystemConstantWord(const Context& ctx, SystemConstant member, uint32_t word);

// Whether any of the given flags is set: `HasFlag(ctx, SystemFlags{.vtx_z_fmt = 1})`.
Value HasFlag(const Context& ctx, SystemFlags flags);
// The guest's xenos::MsaaSamples.
Value LoadMsaaSamplesFromFlags(const Context& ctx);
// xenos::CompareFunction values.
Value LoadAlphaTestFunction(const Context& ctx);
Value LoadDepthFunction(const Context& ctx);

Value LoadBoolConstant(const Context& ctx, uint32_t index);
Value LoadLoopConstant(const Context& ctx, uint32_t index);
// A word of the fetch constant registers; past their end, the constant 0.
Value LoadFetchConstantWord(Context& ctx, uint32_t word);

// A field of a guest record, from the word that holds it.
inline Value ExtractField(Value word, xenos::FieldPosition field) {
  return ExtractBits(word, field.offset, field.width);
}

}  // namespace qor::graphics::spirv
