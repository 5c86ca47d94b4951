/*
 * Generates the compute shader in which each invocation carries one sample from a host render
 * target to the EDRAM buffer. The invocation's position picks a word of EDRAM, SurfaceLayout finds
 * the sample of the target that holds this word, and FetchWords reads and packs it for the store.
 * Two push constant words supply the pitches and tile offsets, so one shader serves targets at
 * different places in EDRAM.
 */
#include "qor/graphics/vulkan/render_target/dump_shader.h"

#include <array>

#include "qor/graphics/vulkan/render_target/edram_addressing.h"
#include "qor/graphics/vulkan/render_target/edram_packing.h"
#include "qor/graphics/vulkan/render_target/shader_module.h"

namespace qor::graphics::vulkan {
namespace {

using spirv::Kind;
using spirv::Pointer;
using spirv::Value;

constexpr uint32_t kEdramSet = 0;
constexpr uint32_t kSourceSet = 1;

// One word, or a pair for a 64-bit format.
Value FetchWords(ShaderModuleBuilder& module, const RenderTargetConfig& config,
                 RenderTargetKey target, const HostSample& sample) {
  const auto fetch = [&](const char* name, Kind kind, uint32_t binding) {
    // The sample index exists only for a multisampled target, so it also decides how the image is
    // declared.
    return FetchSample(module.DeclareImage(name, kind, sample.sample.exists(), kSourceSet, binding),
                       kind, sample);
  };
  if (target.is_depth) {
    const Value depth = fetch("yu_edram_dump_source", Kind::kFloat, 0)[0];
    const Value stencil = fetch("yu_edram_dump_stencil", Kind::kUint, 1)[0];
    return PackDepthStencil(EncodeDepth(config, target.GetDepthFormat(), depth), stencil);
  }
  const ColorPacking packing(config, target.GetColorFormat(), target.msaa_samples);
  const spirv::SampleWords words = packing.Pack(fetch("yu_edram_dump_source", packing.kind(), 0));
  return packing.is_64bpp() ? spirv::Vector(words) : words[0];
}

}  // namespace

std::vector<uint32_t> BuildDumpShader(const RenderTargetConfig& config, DumpPipelineKey key) {
  const RenderTargetKey target = key.target();
  const uint32_t sample_words = target.Is64bpp() ? 2 : 1;
  const SurfaceLayout layout(config, target.msaa_samples, target.Is64bpp());

  ShaderModuleBuilder module;
  const Pointer edram = module.DeclareWordBuffer("YuEdram", "edram", "yu_edram", sample_words,
                                                 spv::DecorationNonReadable, kEdramSet);
  const Pointer constants = module.DeclarePushConstants(
      "YuEdramDumpPushConstants", "yu_edram_dump_push_constants", std::array{"pitches", "offsets"});
  // The bit ranges extracted below must match the fields of DumpPitches and DumpOffsets: for
  // example, source_pitch follows the 10 bits of dispatch_pitch and so starts at bit 10.
  const Value pitches = constants[0].Load();
  const Value offsets = constants[1].Load();
  const Value id =
      module
          .DeclareInterface(spv::StorageClassInput, MakeType(module.builder(), Kind::kUint, 3),
                            "gl_GlobalInvocationID", spv::DecorationBuiltIn,
                            spv::BuiltInGlobalInvocationId)
          .Load();

  // The invocation counts samples while FindWord counts words, so at 64 bits per sample x = 5
  // becomes word 10, the first of its pair.
  TileWord in_edram = layout.FindWord(id[0] * sample_words, id[1], ExtractBits(pitches, 0, 10));
  in_edram.tile = MoveTile(in_edram.tile, ExtractBits(offsets, 0, 12));
  TileWord in_target = in_edram;
  // Subtracts the target's base by adding its unsigned negative; MoveTile's mask then keeps the
  // distance right for a target that runs past the end of EDRAM.
  in_target.tile = MoveTile(in_edram.tile, 0u - ExtractBits(offsets, 12, 11));
  // Done after in_target was copied, because the sample is looked up by the unswapped column and
  // only the place of the store changes.
  if (target.is_depth) in_edram.column = layout.SwapHalves(in_edram.column);

  const HostSample sample = layout.FindSample(in_target, ExtractBits(pitches, 10, 10));
  // A buffer element is a whole sample, so with pairs word offset 10 is element 5.
  edram[layout.GetOffset(in_edram) / sample_words].Store(
      FetchWords(module, config, target, sample));

  module.AddExecutionMode(spv::ExecutionModeLocalSize, kDumpGroupWidth, kDumpGroupHeight, 1);
  return module.Finish(spv::ExecutionModelGLCompute);
}

}  // namespace qor::graphics::vulkan
