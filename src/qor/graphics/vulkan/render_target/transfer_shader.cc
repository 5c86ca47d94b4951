/*
 * Generates the SPIR-V fragment shader that carries one render target's contents into another by
 * reinterpreting the guest's bits. The C++ code runs once per key: plain conditions on the key
 * choose which instructions exist, while operations on Value emit instructions into the shader.
 * Build first declares the push constants and source images, then finds the fragment's place in
 * both targets, then fetches, converts and writes. These steps pass their results on through
 * members, so each depends on the ones before it.
 */
#include "qor/graphics/vulkan/render_target/transfer_shader.h"

#include "qor/graphics/spirv/branching.h"
#include "qor/graphics/vulkan/render_target/edram_addressing.h"
#include "qor/graphics/vulkan/render_target/edram_packing.h"
#include "qor/graphics/vulkan/render_target/shader_module.h"

namespace qor::graphics::vulkan {
namespace {

using spirv::Kind;
using spirv::Pointer;
using spirv::SampleWords;
using spirv::Value;
using xenos::ColorRenderTargetFormat;
using xenos::DepthRenderTargetFormat;
using xenos::MsaaSamples;

// The fields of a TransferAddress. Tiles wrap below the distance's sign bit, so it needs none.
Value DestPitch(Value address) { return ExtractBits(address, 0, 10); }
Value SourcePitch(Value address) { return ExtractBits(address, 10, 10); }
// The shift is unsigned: a distance of -1 is stored as 0xFFF and comes out as 4095, which amounts
// to one tile back once the tile number wraps.
Value BaseDistance(Value address) { return address >> 20u; }

// Builds one module and is then spent, since declarations and code pile up in `module_` and Finish
// ends it.
class TransferShaderBuilder {
 public:
  // The layouts are computed from the colour flags and packings, so those members must stay
  // declared ahead of them. The && makes a depth side count as 32 bits per sample, whatever its
  // format bits would mean as a colour.
  TransferShaderBuilder(const RenderTargetConfig& config, TransferShaderFeatures features,
                        TransferShaderKey key)
      : config_(config),
        features_(features),
        key_(key),
        resources_(key.layout()),
        dest_is_color_(key.output() == TransferOutput::kColor),
        source_is_color_(resources_.Uses(kTransferUsedDescriptorSetColorTexture)),
        dest_color_(config, static_cast<ColorRenderTargetFormat>(key.dest_resource_format),
                    key.dest_msaa_samples),
        source_color_(config, static_cast<ColorRenderTargetFormat>(key.source_resource_format),
                      key.source_msaa_samples),
        dest_layout_(config, key.dest_msaa_samples, dest_is_color_ && dest_color_.is_64bpp()),
        source_layout_(config, key.source_msaa_samples,
                       source_is_color_ && source_color_.is_64bpp()) {}

  std::vector<uint32_t> Build() {
    // A colour format without components leaves nothing to convert, so "main" stays empty, yet a
    // module is still returned.
    if ((!dest_is_color_ || dest_color_.component_count() != 0) &&
        (!source_is_color_ || source_color_.component_count() != 0)) {
      DeclarePushConstants();
      DeclareSource();
      LocateFragment();
      WriteOutput();
    }
    // Vulkan requires this origin of every fragment shader, even one with an empty body.
    module_.AddExecutionMode(spv::ExecutionModeOriginUpperLeft);
    return module_.Finish(spv::ExecutionModelFragment);
  }

 private:
  SpirvBuilder& builder() { return module_.builder(); }
  DepthRenderTargetFormat dest_depth_format() const {
    return static_cast<DepthRenderTargetFormat>(key_.dest_resource_format);
  }
  DepthRenderTargetFormat source_depth_format() const {
    return static_cast<DepthRenderTargetFormat>(key_.source_resource_format);
  }

  Pointer DeclareBuiltIn(spv::StorageClass storage_class, Kind kind, uint32_t width,
                         const char* name, spv::BuiltIn built_in) {
    return module_.DeclareInterface(storage_class, MakeType(builder(), kind, width), name,
                                    spv::DecorationBuiltIn, built_in);
  }

  // The members must follow the bit order of TransferUsedPushConstant, because LoadConstant finds
  // them by IndexOf. With both addresses in use, the host depth address is word 0 and the other
  // address word 1; with a stencil mask, the address is word 0 and the mask word 1.
  void DeclarePushConstants() {
    std::vector<const char*> members;
    if (resources_.Uses(kTransferUsedPushConstantHostDepthAddress)) {
      members.push_back("host_depth_address");
    }
    members.push_back("address");
    if (resources_.Uses(kTransferUsedPushConstantStencilMask)) members.push_back("stencil_mask");
    constants_ = module_.DeclarePushConstants("YuTransferPushConstants",
                                              "yu_transfer_push_constants", members);
  }

  // The word must be one that the layout uses, as IndexOf merely counts the used words below it
  // and does not check the word itself.
  Value LoadConstant(TransferUsedPushConstant word) const {
    return constants_[resources_.IndexOf(word)].Load();
  }

  void DeclareSource() {
    const bool is_multisampled = key_.source_msaa_samples != MsaaSamples::k1X;
    if (source_is_color_) {
      color_ = module_.DeclareImage("yu_transfer_color", source_color_.kind(), is_multisampled,
                                    resources_.IndexOf(kTransferUsedDescriptorSetColorTexture), 0);
      return;
    }
    const uint32_t set = resources_.IndexOf(kTransferUsedDescriptorSetDepthStencilTextures);
    // A stencil bit is tested on stencil alone, so depth is not declared for it.
    if (key_.output() != TransferOutput::kStencilBit) {
      depth_ = module_.DeclareImage("yu_transfer_depth", Kind::kFloat, is_multisampled, set, 0);
    }
    // A depth output that cannot export stencil has no use for the stencil image. Binding 1 stays
    // reserved for stencil even when depth is not declared.
    if (key_.output() != TransferOutput::kDepth || features_.stencil_export) {
      stencil_ = module_.DeclareImage("yu_transfer_stencil", Kind::kUint, is_multisampled, set, 1);
    }
  }

  Value GetDestSampleIndex() {
    // The empty Value stands for a destination without a sample index.
    if (key_.dest_msaa_samples == MsaaSamples::k1X) return {};
    if (!features_.sample_rate_shading) {
      // The default of 0 is replaced at pipeline creation, through the same constant ID, by the
      // one sample that the pipeline covers.
      const spv::Id constant = builder().makeUintConstant(0, /*specConstant=*/true);
      builder().addName(constant, "yu_transfer_sample_id");
      builder().addDecoration(constant, spv::DecorationSpecId, kTransferSampleConstantId);
      return {builder(), constant};
    }
    builder().addCapability(spv::CapabilitySampleRateShading);
    const Pointer id =
        DeclareBuiltIn(spv::StorageClassInput, Kind::kInt, 1, "gl_SampleID", spv::BuiltInSampleId);
    // Integer inputs of a fragment shader cannot be interpolated and have to be flat.
    builder().addDecoration(id.variable(), spv::DecorationFlat);
    return AsUint(id.Load());
  }

  // Finds the fragment's first word in the destination, and the same word in the source.
  void LocateFragment() {
    const Pointer coordinates = DeclareBuiltIn(spv::StorageClassInput, Kind::kFloat, 4,
                                               "gl_FragCoord", spv::BuiltInFragCoord);
    // Fragment coordinates lie inside the pixel, so truncation gives its index: 12.5 becomes 12.
    const Value pixel = ToUint(coordinates.Load().Swizzle({0, 1}));
    const Value address = LoadConstant(kTransferUsedPushConstantAddress);
    dest_word_ =
        dest_layout_.FindWord({pixel[0], pixel[1], GetDestSampleIndex()}, DestPitch(address));

    source_word_ = dest_word_;
    source_word_.tile = MoveTile(dest_word_.tile, BaseDistance(address));
    // Between colour and depth, the same word is looked for in the other half of the tile; two
    // targets of one kind keep the column. This must come before FindSample, which works from the
    // final column.
    if (source_is_color_ != dest_is_color_) {
      source_word_.column = dest_layout_.SwapHalves(dest_word_.column);
    }
    // Kept because FetchTwoWords has to find a second sample with the same pitch.
    source_pitch_ = SourcePitch(address);
    source_sample_ = source_layout_.FindSample(source_word_, source_pitch_);
  }

  Value FetchColor(const HostSample& sample) const {
    return FetchSample(color_, source_color_.kind(), sample);
  }
  Value FetchDepth(const HostSample& sample) const {
    return FetchSample(depth_, Kind::kFloat, sample)[0];
  }
  Value FetchStencil(const HostSample& sample) const {
    return FetchSample(stencil_, Kind::kUint, sample)[0];
  }
  // Brings the host's depth back to the guest's 24 bits in the source's own format, so that it can
  // be packed or compared as bits.
  Value FetchDepth24(const HostSample& sample) const {
    return EncodeDepth(config_, source_depth_format(), FetchDepth(sample));
  }

  // A 64-bit colour gives two words. Other sources fill only the first, and callers tell them
  // apart by whether the second exists.
  SampleWords FetchSourceSample(const HostSample& sample) const {
    if (source_is_color_) return source_color_.Pack(FetchColor(sample));
    return {PackDepthStencil(FetchDepth24(sample), FetchStencil(sample))};
  }

  // For a 32-bit destination, which takes one half of a 64-bit sample.
  Value FetchOneWord() const {
    const SampleWords words = FetchSourceSample(source_sample_);
    // The lowest bit of the column picks the half: an even column takes the first word, an odd one
    // the second. The existence check happens while generating, so a 32-bit source gets no
    // selection at all.
    return words[1].exists() ? Select(HasBits(source_word_.column, 1u), words[1], words[0])
                             : words[0];
  }

  // For a 64-bit destination, which takes two neighbouring 32-bit samples.
  SampleWords FetchTwoWords() const {
    const SampleWords words = FetchSourceSample(source_sample_);
    if (words[1].exists()) return words;
    TileWord next = source_word_;
    // The destination's first word is at an even column, so setting the lowest bit gives its
    // neighbour: 6 becomes 7. The neighbour may lie in another host pixel or sample, hence the
    // second FindSample.
    next.column = next.column | 1u;
    return {words[0], FetchSourceSample(source_layout_.FindSample(next, source_pitch_))[0]};
  }

  void WriteOutput() {
    switch (key_.output()) {
      case TransferOutput::kColor:
        return WriteColor();
      case TransferOutput::kDepth:
        return WriteDepthAndStencil();
      case TransferOutput::kStencilBit:
        return DiscardWithoutStencilBit();
    }
  }

  void WriteColor() {
    // Formats that share texels are copied without packing and unpacking. Otherwise the source is
    // turned into guest words, which are then read in the destination's format.
    const Value texel =
        source_is_color_ && source_color_.SharesTexelsWith(dest_color_)
            ? FetchColor(source_sample_)
            : dest_color_.Unpack(dest_color_.is_64bpp() ? FetchTwoWords()
                                                        : SampleWords{FetchOneWord()});
    // The output takes its type from the texel, and its location is the attachment whose write
    // mask the pipeline opens.
    const Pointer output =
        module_.DeclareInterface(spv::StorageClassOutput, texel.type(), "yu_transfer_fragment_data",
                                 spv::DecorationLocation, key_.dest_color_index);
    output.Store(texel);
  }

  void WriteDepthAndStencil() {
    Value depth;
    if (source_is_color_) {
      // The word is laid out as a guest depth word, with stencil in the low bits and depth above:
      // 0xABCDEF12 splits into stencil 0x12 and depth 0xABCDEF.
      const Value word = FetchOneWord();
      if (features_.stencil_export) ExportStencil(ExtractBits(word, 0, kStencilBits));
      depth = ToHostDepth(word >> kStencilBits);
    } else {
      if (features_.stencil_export) ExportStencil(FetchStencil(source_sample_));
      // With equal formats the host's value is copied as it is, which avoids losing precision on a
      // trip through 24 bits. With different formats the bits are what must survive, so depth is
      // encoded in the source's format and decoded in the destination's.
      depth = source_depth_format() == dest_depth_format()
                  ? FetchDepth(source_sample_)
                  : ToHostDepth(FetchDepth24(source_sample_));
    }
    DeclareBuiltIn(spv::StorageClassOutput, Kind::kFloat, 1, "gl_FragDepth", spv::BuiltInFragDepth)
        .Store(depth);
    // SPIR-V requires this mode of a shader that writes its depth.
    module_.AddExecutionMode(spv::ExecutionModeDepthReplacing);
  }

  void ExportStencil(Value stencil) {
    builder().addExtension("SPV_EXT_shader_stencil_export");
    builder().addCapability(spv::CapabilityStencilExportEXT);
    // The built-in is declared as a signed integer, so the unsigned stencil is reinterpreted
    // before the store.
    DeclareBuiltIn(spv::StorageClassOutput, Kind::kInt, 1, "gl_FragStencilRefARB",
                   spv::BuiltInFragStencilRefEXT)
        .Store(AsInt(stencil));
    module_.AddExecutionMode(spv::ExecutionModeStencilRefReplacingEXT);
  }

  // Bits that nobody has changed since they left the host's depth get that depth back in full.
  Value ToHostDepth(Value depth24) {
    // Being a lambda, this emits its instructions where it is called, so below they can go inside
    // the branch that needs them.
    const auto decode = [&] { return DecodeDepth(dest_depth_format(), depth24); };
    if (!resources_.Uses(kTransferUsedPushConstantHostDepthAddress)) return decode();
    const Value host_depth = resources_.Uses(kTransferUsedDescriptorSetHostDepthBuffer)
                                 ? LoadParkedHostDepth()
                                 : FetchHostDepth();
    // The host depth is encoded just as the guest would see it and compared with the transferred
    // bits. If it encodes to 0x800000 and the bits are 0x800000, the full host value is used; if
    // they are 0x800001, they are decoded instead.
    return IfElse(depth24 != EncodeDepth(config_, dest_depth_format(), host_depth), decode,
                  host_depth, spirv::kMayFlatten);
  }

  Value LoadParkedHostDepth() {
    const Pointer buffer = module_.DeclareWordBuffer(
        "YuTransferHostDepthBuffer", "host_depth", "yu_transfer_host_depth_buffer", 1,
        spv::DecorationNonWritable, resources_.IndexOf(kTransferUsedDescriptorSetHostDepthBuffer));
    // The parked depth is the destination's own, so the destination's word and layout locate it,
    // without any move to another tile.
    return AsFloat(buffer[dest_layout_.GetOffset(dest_word_)].Load());
  }

  Value FetchHostDepth() {
    const MsaaSamples samples = key_.host_depth_source_msaa_samples;
    const Pointer image =
        module_.DeclareImage("yu_transfer_host_depth", Kind::kFloat, samples != MsaaSamples::k1X,
                             resources_.IndexOf(kTransferUsedDescriptorSetHostDepthTexture), 0);
    const Value address = LoadConstant(kTransferUsedPushConstantHostDepthAddress);
    // This starts from the destination's word, not the source's, since the host depth has its own
    // base, pitch and sample count. Both sides are depth here, so the halves of the tile are not
    // swapped.
    TileWord word = dest_word_;
    word.tile = MoveTile(word.tile, BaseDistance(address));
    const SurfaceLayout layout(config_, samples, /*is_64bpp=*/false);
    return FetchSample(image, Kind::kFloat, layout.FindSample(word, SourcePitch(address)))[0];
  }

  void DiscardWithoutStencilBit() {
    // Stencil sits in the low bits of a colour source's word, so the mask can be tested on the
    // whole word. With a mask of 0x04, a stencil of 0x14 is kept and one of 0x12 discarded.
    const Value bits = source_is_color_ ? FetchOneWord() : FetchStencil(source_sample_);
    SpirvBuilder::IfBuilder lacks_bit = BeginIf(
        !HasBits(bits, LoadConstant(kTransferUsedPushConstantStencilMask)), spirv::kMayFlatten);
    builder().createNoResultOp(spv::OpKill);
    // OpKill already ends the block, and a block cannot have a second terminator such as a branch.
    lacks_bit.makeEndIf(/*branch_to_merge=*/false);
  }

  const RenderTargetConfig& config_;
  const TransferShaderFeatures features_;
  const TransferShaderKey key_;
  const TransferPipelineLayoutInfo resources_;
  const bool dest_is_color_;
  const bool source_is_color_;
  // Each means nothing when its side is depth.
  const ColorPacking dest_color_;
  const ColorPacking source_color_;
  const SurfaceLayout dest_layout_;
  const SurfaceLayout source_layout_;

  ShaderModuleBuilder module_;
  // Just the pointers that the mode reads from are declared, so the others stay empty and must not
  // be fetched through.
  Pointer constants_;
  Pointer color_;
  Pointer depth_;
  Pointer stencil_;

  // Set by LocateFragment, and read by the fetches after it.
  TileWord dest_word_;
  TileWord source_word_;
  Value source_pitch_;
  HostSample source_sample_;
};

}  // namespace

// The result depends on the configuration and features as well as the key, so a cache by key alone
// holds only while those two stay the same.
std::vector<uint32_t> BuildTransferShader(const RenderTargetConfig& config,
                                          TransferShaderFeatures features, TransferShaderKey key) {
  return TransferShaderBuilder(config, features, key).Build();
}

}  // namespace qor::graphics::vulkan
