/*
 * Reads the fields and signs that belong to one instruction's fetch constant, and builds the
 * coordinate and image operands for sampling it.
 */
#include "qor/graphics/spirv/fetch/texture_access.h"

#include "qor/graphics/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

Value LoadWordOf(const TextureAccess& access, xenos::FieldPosition field) {
  return LoadFetchConstantWord(
      access.ctx, access.fetch_constant() * xenos::kTextureFetchConstantWords + field.word);
}

}  // namespace

Value TextureAccess::LoadField(xenos::FieldPosition field) const {
  return ExtractField(LoadWordOf(*this, field), field);
}

Value TextureAccess::LoadSignedField(xenos::FieldPosition field) const {
  // The word is made signed before extraction, so that the field is taken from a signed value.
  return ExtractField(AsInt(LoadWordOf(*this, field)), field);
}

Value TextureAccess::LoadSigns() const {
  // Each word packs the signs of four fetch constants, a byte each: constant 6 uses word 1, bits
  // 16 to 23.
  const Value word =
      LoadSystemConstantWord(ctx, SystemConstant::kTextureSwizzledSigns, fetch_constant() / 4);
  return ExtractBits(word, fetch_constant() % 4 * 8, 8);
}

Value TextureAccess::GetCoordinates(uint32_t count) const {
  return Vector(std::span(coordinates).first(count));
}

Value TextureAccess::CombineWithSampler(Value image) const {
  SpirvBuilder& builder = ctx.builder;
  const spv::Id type = builder.makeSampledImageType(image.type());
  // SPIR-V wants a sampled image consumed in the block that creates it, so this is called anew for
  // each sample or query.
  return {builder, builder.createBinOp(spv::OpSampledImage, type, image.id(), sampler.id())};
}

}  // namespace qor::graphics::spirv
