/*
 * Takes one guest draw from register state to recorded Vulkan commands, as a fixed chain of steps
 * that pass a DrawState along; the first step to return anything but kDrawn ends the draw. Shaders
 * are picked first, then primitives, translations and samplers are prepared inside an open
 * submission, then textures, targets, pipeline, dynamic state and bindings follow. Guest memory is
 * requested before the last step records barriers, the render pass and the draw itself. The list
 * of export ranges lives outside the DrawState: the first step fills it, the last two read it, and
 * callers may read it after the draw.
 */
#include "qor/graphics/vulkan/processor/draw.h"

#include <algorithm>

#include "qor/base/bits.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/processor/dynamic_state.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using enum DrawIssuer::Result;
using HostType = Shader::HostVertexShaderType;
using IndexBufferType = PrimitiveProcessor::ProcessedIndexBufferType;
using ProcessingResult = PrimitiveProcessor::ProcessingResult;

// ProcessPrimitives refuses a draw of any other type before a translation is made for it.
bool CanDraw(HostType type) {
  return type == HostType::kVertex || Shader::IsDomain(type) ||
         type == HostType::kPointListAsQuads || type == HostType::kRectangleListAsQuads;
}

// A kVertex constant passes at once. A kInvalidVertex one passes only with the flag, and a
// constant of any other type is refused whatever the flag says.
bool IsUsableVertexFetch(uint32_t index, const xenos::yu_gpu_vertex_fetch_t& fetch) {
  if (fetch.type == xenos::FetchConstantType::kVertex) return true;
  const auto words = ToWords(fetch);
  if (fetch.type != xenos::FetchConstantType::kInvalidVertex) {
    QOR_GPU_LOG_WARN("Vertex fetch constant {} ({:08X} {:08X}) is completely invalid!", index,
                     words[0], words[1]);
    return false;
  }
  if (FLAGS_gpu_allow_invalid_fetch_constants.Get()) return true;
  QOR_GPU_LOG_WARN(
      "Vertex fetch constant {} ({:08X} {:08X}) has \"invalid\" type! This is incorrect behavior, "
      "but you can try bypassing this by launching Pelora with "
      "--gpu_allow_invalid_fetch_constants=true.",
      index, words[0], words[1]);
  return false;
}

// Export ranges are based in dwords, while the shared memory is addressed in bytes: a base of
// 0x100 gives 0x400.
uint32_t StartOf(const draw_util::MemExportRange& range) { return range.base_address_dwords * 4; }

}  // namespace

// The draw is taken by value, so the steps can fill it in and drop its pixel shader without the
// caller's copy changing.
DrawIssuer::Result DrawIssuer::Issue(DrawState draw) {
  constexpr Step kSteps[] = {
      &DrawIssuer::SelectShaders,
      &DrawIssuer::PrepareShadersAndSamplers,
      // Texture loads and transfers bind pipelines of their own, so they come before the draw's.
      &DrawIssuer::UpdateTexturesAndTargets,
      &DrawIssuer::BindPipelineAndState,
      &DrawIssuer::RequestVertexBuffers,
      &DrawIssuer::RequestExportRanges,
      &DrawIssuer::Record,
  };
  // Cleared before any step can return, or a draw that is skipped early would leave the ranges of
  // the one before it in memexport_ranges().
  memexport_ranges_.clear();
  for (const Step step : kSteps) {
    if (const Result result = (this->*step)(draw); result != kDrawn) return result;
  }
  return kDrawn;
}

// Gives kFailed in every case, so a step can log and leave in one return statement. The registers
// are read again here because a failure can come before the DrawState has been filled in.
DrawIssuer::Result DrawIssuer::FailAt(const char* reason, const DrawState& draw) const {
  const auto number = [](auto value) { return static_cast<uint32_t>(value); };
  const auto initiator = regs_.Get<reg::VGT_DRAW_INITIATOR>();
  QOR_GPU_LOG_ERROR(
      "Vulkan IssueDraw failed at {} (prim_type={}, index_count={}, source_select={}, "
      "major_mode={}, explicit_major={}, path_select={}, tess_mode={}, edram_mode={})",
      reason, number(draw.primitive_type), draw.index_count, number(initiator.source_select),
      number(initiator.major_mode), number(draw.major_mode_explicit),
      number(regs_.Get<reg::VGT_OUTPUT_PATH_CNTL>().path_select),
      number(regs_.Get<reg::VGT_HOS_CNTL>().tess_mode),
      number(regs_.Get<reg::RB_MODECONTROL>().edram_mode));
  return kFailed;
}

// Decides whether the draw can have any effect and whether it needs its pixel shader. A missing
// vertex shader is a failure, while a missing pixel shader is not.
DrawIssuer::Result DrawIssuer::SelectShaders(DrawState& draw) {
  if (!draw.vertex_shader) return FailAt("missing_vertex_shader", draw);
  caches_.pipelines().AnalyzeShaderUcode(*draw.vertex_shader);
  AddExports(*draw.vertex_shader, draw);

  draw.polygonal = draw_util::IsPrimitivePolygonal(regs_);
  draw.rasterizes = draw_util::IsRasterizationPotentiallyDone(regs_, draw.polygonal);
  // When something may be rasterized, a surface pitch of 0 ends the draw. When nothing is, only a
  // draw whose vertex shader exports memory goes on, since the pixel shader has not been looked at
  // yet.
  if (draw.rasterizes ? regs_.Get<reg::RB_SURFACE_INFO>().surface_pitch == 0
                      : !draw.exports_memory) {
    return kSkipped;
  }

  // The pixel shader is taken out of the draw and put back only if it proves to be needed, so
  // later steps need only test the pointer for null. Without it the color mask stays 0 and its
  // exports are not counted.
  VulkanShader* const pixel_shader = std::exchange(draw.pixel_shader, nullptr);
  if (pixel_shader && draw.rasterizes &&
      regs_.Get<reg::RB_MODECONTROL>().edram_mode == xenos::EdramMode::kColorDepth) {
    caches_.pipelines().AnalyzeShaderUcode(*pixel_shader);
    if (draw_util::IsPixelShaderNeededWithRasterization(*pixel_shader, regs_,
                                                        /*include_memory_export=*/true)) {
      draw.pixel_shader = pixel_shader;
      draw.color_mask =
          draw_util::GetNormalizedColorMask(regs_, pixel_shader->writes_color_targets());
      AddExports(*pixel_shader, draw);
    }
  }
  draw.depth_control = draw_util::GetNormalizedDepthControl(regs_);
  // Draws skipped above never reach the log, so they take no number in it.
  if (frame_log_.is_active()) frame_log_.LogDraw(regs_, draw);
  return kDrawn;
}

// Set-up has refused any device whose shaders cannot store.
void DrawIssuer::AddExports(const Shader& shader, DrawState& draw) {
  // The flag is set even if no range is found for the shader. The flag together with an empty list
  // means that the destination is unknown, and the later steps then treat the whole shared memory
  // as written. Ranges of the vertex and the pixel shader gather in the same list.
  if (!shader.memexport_data_written()) return;
  draw.exports_memory = true;
  draw_util::AddMemExportRanges(regs_, shader, memexport_ranges_);
}

// Makes at most two rounds. Each begins the submission anew and repeats the primitive and
// translation work, because nothing from the first round can be counted on after a wait.
DrawIssuer::Result DrawIssuer::PrepareShadersAndSamplers(DrawState& draw) {
  // Waiting for samplers may end the submission, and so what was prepared in it.
  for (bool has_waited = false;; has_waited = true) {
    if (!services_.submissions.BeginSubmission(/*is_guest_command=*/true)) {
      return FailAt("begin_submission", draw);
    }
    if (const Result result = ProcessPrimitives(draw); result != kDrawn) return result;
    if (!TranslateShaders(draw)) return FailAt("shader_translation", draw);

    // On a first overflow, has_waited is false, so the code waits for the submission that the
    // texture cache names and tries again. An overflow in the second round fails the draw, which
    // keeps the loop from running on.
    const auto [failed, overflowed] = bindings_.AcquireSamplers(draw);
    if (failed || (overflowed && has_waited)) return FailAt("sampler_acquisition", draw);
    if (!overflowed) return kDrawn;
    services_.submissions.CheckSubmissionFenceAndDeviceLoss(
        caches_.textures().GetSubmissionToAwaitOnSamplerOverflow(overflowed));
  }
}

// Runs before translation because the host vertex shader type found here is part of what the
// vertex shader is translated for.
DrawIssuer::Result DrawIssuer::ProcessPrimitives(DrawState& draw) {
  ProcessingResult& primitives = draw.primitives;
  if (!caches_.primitives().Process(primitives)) return FailAt("primitive_processing", draw);
  // Nothing is left to draw, so the draw is skipped before any translation or pipeline is asked
  // for.
  if (primitives.host_draw_vertex_count == 0) return kSkipped;
  if (primitives.host_primitive_type == xenos::PrimitiveType::kTriangleFan) {
    QOR_GPU_LOG_ERROR(
        "PrimitiveProcessor returned triangle fan for Vulkan draw; expected triangle list "
        "conversion for D3D12 parity");
    return kFailed;
  }
  const HostType type = primitives.host_vertex_shader_type;
  if (!CanDraw(type)) {
    QOR_GPU_LOG_ERROR("Unsupported Vulkan host vertex shader type {}", static_cast<uint32_t>(type));
    return kFailed;
  }
  // Only indexes read straight from guest memory matter here. For a plain vertex shader the flag
  // makes Record issue a non-indexed draw with no index buffer bound; other types keep the indexed
  // path and a warning is logged.
  if (primitives.index_buffer_type == IndexBufferType::kGuestDMA &&
      !services_.device.properties().fullDrawIndexUint32 &&
      regs_.Get<reg::VGT_DRAW_INITIATOR>().index_size == xenos::IndexFormat::kInt32) {
    draw.shader_32bit_index_dma = type == HostType::kVertex;
    if (!draw.shader_32bit_index_dma) {
      unconverted_32bit_indexes_(
          "Vulkan draw has host vertex shader type {} with guest DMA 32-bit indices on a device "
          "without fullDrawIndexUint32; expected PrimitiveProcessor to return host-converted "
          "indices",
          static_cast<uint32_t>(type));
    }
  }
  return kDrawn;
}

// The pixel shader goes first, since what it reads shapes the vertex translation. If the vertex
// shader writes interpolators 0b0111 and the pixel shader reads 0b0101, both are translated for
// 0b0101. Without a pixel shader the mask is 0 and the pixel translation stays null.
bool DrawIssuer::TranslateShaders(DrawState& draw) {
  VulkanPipelineCache& pipelines = caches_.pipelines();
  uint32_t interpolators = 0;
  uint32_t param_gen = Shader::kNoParamGenInterpolator;
  if (VulkanShader* shader = draw.pixel_shader) {
    interpolators = draw.vertex_shader->writes_interpolators() &
                    shader->GetInterpolatorInputMask(regs_.Get<reg::SQ_PROGRAM_CNTL>(),
                                                     regs_.Get<reg::SQ_CONTEXT_MISC>(), param_gen);
    draw.pixel_translation =
        shader->GetOrCreateTranslation(pipelines.GetCurrentPixelShaderModification(
            *shader, interpolators, param_gen, draw.depth_control, draw.color_mask));
  }
  draw.vertex_translation =
      draw.vertex_shader->GetOrCreateTranslation(pipelines.GetCurrentVertexShaderModification(
          *draw.vertex_shader, draw.primitives.host_vertex_shader_type, interpolators,
          param_gen != Shader::kNoParamGenInterpolator));
  return pipelines.EnsureShadersTranslated(draw.vertex_translation, draw.pixel_translation);
}

// One request covers the textures of both stages: masks 0b0011 and 0b0110 give 0b0111, so a
// texture that both use is asked for once.
DrawIssuer::Result DrawIssuer::UpdateTexturesAndTargets(DrawState& draw) {
  draw.used_texture_mask = draw.vertex_shader->used_texture_mask() |
                           (draw.pixel_shader ? draw.pixel_shader->used_texture_mask() : 0);
  caches_.textures().RequestTextures(draw.used_texture_mask);
  const bool updated = caches_.render_targets().Update(draw.rasterizes, draw.depth_control,
                                                       draw.color_mask, *draw.vertex_shader);
  return updated ? kDrawn : FailAt("render_target_update", draw);
}

DrawIssuer::Result DrawIssuer::BindPipelineAndState(DrawState& draw) {
  const VulkanRenderTargetCache& targets = caches_.render_targets();
  // The render pass key is the one left by the target update of the step before, so the pipeline
  // matches the attachments that Record enters the render pass with.
  const Pipeline* handle = caches_.pipelines().ConfigurePipeline(
      draw.vertex_translation, draw.pixel_translation, draw.primitives, draw.depth_control,
      draw.color_mask, targets.last_update_render_pass_key());
  if (!handle) return FailAt("configure_pipeline", draw);
  const auto [pipeline, layout, dynamic_states, is_placeholder] =
      caches_.pipelines().GetPipelineAndLayoutByHandle(handle);
  if (frame_log_.is_active() && (is_placeholder || !pipeline))
    frame_log_.LogPipeline(is_placeholder);
  if (is_placeholder) {
    // Keeping the frame's number instead of a flag means that nothing has to be reset:
    // frame_used_placeholder() turns false by itself once the current frame moves on.
    placeholder_frame_ = services_.submissions.current_frame();
    return kSkipped;
  }
  if (!pipeline || !layout) return FailAt("pipeline_lookup", draw);

  services_.bound.BindGuestPipeline(pipeline, dynamic_states);
  // The viewport has to be worked out first, as UpdateDynamicState reads it from the draw.
  ComputeViewport(draw);
  UpdateDynamicState(regs_, draw, targets.config(), services_);
  // Every layout that the pipeline cache holds was made by the descriptors of this processor.
  const auto& guest_layout = static_cast<const PipelineLayout&>(*layout);
  return bindings_.UpdateBindings(draw, guest_layout) ? kDrawn : FailAt("update_bindings", draw);
}

void DrawIssuer::ComputeViewport(DrawState& draw) const {
  const RenderTargetConfig& targets = caches_.render_targets().config();
  const auto& [max_width, max_height] = services_.device.properties().maxViewportDimensions;
  // With the interlock in use, both float24 arguments below are false, whatever the target
  // configuration says about conversion in the shader.
  const bool host_targets = !caches_.uses_interlock();
  draw_util::GetHostViewportInfo(
      regs_, targets.scale_x, targets.scale_y, /*origin_bottom_left=*/false, max_width, max_height,
      /*allow_reverse_z=*/true, draw.depth_control,
      /*convert_z_to_float24=*/host_targets && targets.float24_depth_converted_in_shader,
      /*full_float24_in_0_to_1=*/host_targets,
      draw.pixel_shader && draw.pixel_shader->writes_depth(), draw.viewport);
}

// In every draw, since the guest may have rewritten vertices in place.
DrawIssuer::Result DrawIssuer::RequestVertexBuffers(DrawState& draw) {
  // Each word of the bitmap covers 32 fetch constants, so bit 5 of word 2 stands for constant 69.
  // One unusable constant or one failed request fails the whole draw, and its reason has been
  // logged by then.
  const auto& used = draw.vertex_shader->constant_register_map().vertex_fetch_bitmap;
  for (uint32_t word = 0; word < used.size(); ++word) {
    for (uint32_t bit : SetBits(used[word])) {
      const uint32_t index = 32 * word + bit;
      const xenos::yu_gpu_vertex_fetch_t fetch = regs_.GetVertexFetch(index);
      if (!IsUsableVertexFetch(index, fetch)) return kFailed;
      if (caches_.shared_memory().RequestRange(fetch.address_bytes(), fetch.size_bytes())) continue;
      QOR_GPU_LOG_ERROR(
          "Failed to request vertex buffer at 0x{:08X} (size {}) in the shared memory",
          fetch.address_bytes(), fetch.size_bytes());
      return kFailed;
    }
  }
  return kDrawn;
}

// Destinations are requested before Record marks them as written. If the shaders export but no
// range is known, the whole buffer is requested, which matches what UseSharedMemory will then
// declare.
DrawIssuer::Result DrawIssuer::RequestExportRanges(DrawState& draw) {
  VulkanSharedMemory& memory = caches_.shared_memory();
  for (const draw_util::MemExportRange& range : memexport_ranges_) {
    if (memory.RequestRange(StartOf(range), range.size_bytes)) continue;
    QOR_GPU_LOG_ERROR(
        "Failed to request memexport stream at 0x{:08X} (size {}) in the shared memory",
        StartOf(range), range.size_bytes);
    return kFailed;
  }
  if (draw.exports_memory && memexport_ranges_.empty() &&
      !memory.RequestRange(0, SharedMemory::kBufferSize)) {
    QOR_GPU_LOG_ERROR(
        "Failed to request full shared memory residency for unresolved memexport destinations");
    return kFailed;
  }
  return kDrawn;
}

// The order matters: the index copy ends any render pass, so it comes first; then the shared
// memory is put into the state the draw needs; then the barriers go out and the pass is entered.
// The lease lasts to the end of this method, past the recording of the draw that reads it.
DrawIssuer::Result DrawIssuer::Record(DrawState& draw) {
  const ProcessingResult& primitives = draw.primitives;
  const bool is_indexed =
      primitives.index_buffer_type != IndexBufferType::kNone && !draw.shader_32bit_index_dma;
  // A buffer cannot hold the indexes of a draw that writes to it.
  ScratchBufferLease copied_indexes;
  // Other kinds of index buffer do not lie in the shared memory, so exports cannot clash with
  // them.
  if (is_indexed && draw.exports_memory &&
      primitives.index_buffer_type == IndexBufferType::kGuestDMA) {
    copied_indexes = CopyGuestIndexes(primitives);
    if (!copied_indexes) return FailAt("guest_dma_index_scratch_buffer", draw);
  }
  // Has to follow the copy, which leaves the shared memory in use as a source only.
  UseSharedMemory(draw);
  services_.barriers.SubmitBarriersAndEnterRenderTargetCacheRenderPass(
      caches_.render_targets().GetLastUpdateRenderingAttachments());
  if (is_indexed) {
    if (!BindIndexBuffer(primitives, copied_indexes)) {
      return FailAt("unexpected_index_buffer_type", draw);
    }
    services_.commands.CmdVkDrawIndexed(primitives.host_draw_vertex_count, 1, 0, 0, 0);
  } else {
    services_.commands.CmdVkDraw(primitives.host_draw_vertex_count, 1, 0, 0);
  }
  return kDrawn;
}

// Copies just the indexes that the draw reads: 300 indexes of 16 bits take 600 bytes. An empty
// lease tells the caller that no scratch buffer could be had.
ScratchBufferLease DrawIssuer::CopyGuestIndexes(const ProcessingResult& primitives) {
  const VkBufferCopy region{.srcOffset = primitives.guest_index_base,
                            .size = primitives.host_draw_vertex_count *
                                    xenos::GetIndexSize(primitives.host_index_format)};
  ScratchBufferLease lease = services_.scratch.AcquireScratchGpuBuffer(region.size, kTransferWrite);
  if (!lease) return lease;
  caches_.shared_memory().Use(VulkanSharedMemory::Usage::kSourceRead);
  // Vulkan allows no buffer copy inside a render pass, so the pass is ended along with submitting
  // the barriers for both buffers.
  services_.barriers.SubmitBarriers(/*force_end_render_pass=*/true);
  services_.commands.CmdVkCopyBuffer(caches_.shared_memory().buffer(), lease.buffer(), 1, &region);
  // Only notes the new use; the barrier goes out when Record submits its barriers before the draw.
  lease.Use(kIndexRead);
  return lease;
}

// Where the exports go is not always known, and then they may go anywhere.
void DrawIssuer::UseSharedMemory(const DrawState& draw) {
  VulkanSharedMemory& memory = caches_.shared_memory();
  // Starts as an empty interval, with start past end, and grows to span all the ranges. Ranges of
  // 0x100 bytes at 0x1000 and 0x40 bytes at 0x3000 give one use from 0x1000 with size 0x2040, but
  // only the two ranges themselves are marked as written, not the gap between them.
  uint32_t start = SharedMemory::kBufferSize;
  uint32_t end = 0;
  const auto note_written = [&](uint32_t address, uint32_t size) {
    memory.RangeWrittenByGpu(address, size);
    start = std::min(start, address);
    end = std::max(end, address + size);
  };
  if (draw.exports_memory && memexport_ranges_.empty()) note_written(0, SharedMemory::kBufferSize);
  for (const draw_util::MemExportRange& range : memexport_ranges_) {
    note_written(StartOf(range), range.size_bytes);
  }
  // The interval is still empty when the draw exports nothing, and then reading is enough.
  if (start < end) {
    memory.Use(VulkanSharedMemory::Usage::kDrawReadWrite, {start, end - start});
  } else {
    memory.Use(VulkanSharedMemory::Usage::kSourceRead);
  }
}

bool DrawIssuer::BindIndexBuffer(const ProcessingResult& primitives,
                                 const ScratchBufferLease& copied_indexes) {
  const VulkanPrimitiveProcessor& processor = caches_.primitives();
  VulkanPrimitiveProcessor::IndexBuffer indexes;
  switch (primitives.index_buffer_type) {
    case IndexBufferType::kGuestDMA:
      // The copy begins with the first index of the draw, so its offset is 0, while the shared
      // memory needs the guest address.
      if (copied_indexes) {
        indexes = {copied_indexes.buffer(), 0};
      } else {
        indexes = {caches_.shared_memory().buffer(), primitives.guest_index_base};
      }
      break;
    case IndexBufferType::kHostConverted:
      indexes = processor.GetConvertedIndexBuffer(primitives.host_index_buffer_handle);
      break;
    case IndexBufferType::kHostBuiltinForAuto:
    case IndexBufferType::kHostBuiltinForDMA:
      // For the built-in buffer the handle is itself the byte offset, unlike that of a converted
      // buffer, which has to be looked up.
      indexes = {processor.builtin_index_buffer(), primitives.host_index_buffer_handle};
      break;
    // An unindexed draw does not get here, since Record binds only for indexed ones.
    default:
      return false;
  }
  services_.commands.CmdVkBindIndexBuffer(indexes.buffer, indexes.offset,
                                          primitives.host_index_format == xenos::IndexFormat::kInt16
                                              ? VK_INDEX_TYPE_UINT16
                                              : VK_INDEX_TYPE_UINT32);
  return true;
}

}  // namespace qor::graphics::vulkan
