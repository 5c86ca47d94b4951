/*
 * Turns the guest's command stream into work for the Vulkan backend. Register writes, shader
 * loads, draws, copies, swaps and occlusion events arrive through overrides of the base class and
 * go to the parts held in one Context. That Context lives from SetupContext to ShutdownContext,
 * and most methods use it without a check, so they may be called only in between. Constant writes
 * mark bindings stale, which later draws then upload again. The class also observes submissions,
 * to clear caches between frames and to report a lost device.
 */
#include "qor/graphics/vulkan/processor/command_processor.h"

#include <fmt/format.h>

#include "qor/base/byte_order.h"
#include "qor/graphics/command/graphics_system.h"
#include "qor/graphics/flags/flags.h"
#include "qor/graphics/vulkan/processor/bindings.h"
#include "qor/graphics/vulkan/processor/caches.h"
#include "qor/graphics/vulkan/processor/draw.h"
#include "qor/graphics/vulkan/processor/frame_log.h"
#include "qor/graphics/vulkan/processor/memexport_readback.h"
#include "qor/graphics/vulkan/processor/occlusion_queries.h"
#include "qor/graphics/vulkan/processor/resolve_readback.h"
#include "qor/graphics/vulkan/processor/swap.h"
#include "qor/graphics/vulkan/services/flags.h"
#include "qor/graphics/vulkan/services/messages.h"

namespace qor::graphics::vulkan {
namespace {

// Depth is copied as it is, whatever format the register names.
xenos::TextureFormat GetResolvedFormat(const RegisterFile& regs) {
  // A source select of kMaxColorRenderTargets or more means depth.
  return regs.Get<reg::RB_COPY_CONTROL>().copy_src_select < xenos::kMaxColorRenderTargets
             ? regs.Get<reg::RB_COPY_DEST_INFO>().copy_dest_format
             : xenos::TextureFormat::k_24_8;
}

}  // namespace

// Each part may use those above it. The optional ones need the caches to exist.
struct VulkanCommandProcessor::Context {
  Context(const VulkanDevice& device, const RegisterFile& regs, memory::Memory& memory,
          SwapIssuer::GammaRampSource gamma_ramp)
      : services(device),
        caches(services, regs, memory),
        bindings(services, caches, regs),
        draws(services, caches, bindings, frame_log, regs),
        swaps(services, caches, std::move(gamma_ramp)) {}

  bool Initialize() {
    // Order matters: the caches use the services, and the swaps use both. The first failure stops
    // the chain.
    if (!services.Initialize() || !caches.Initialize() || !swaps.Initialize()) return false;
    const RenderTargetConfig& targets = caches.render_targets().config();
    // These wait until now because the accessors of the caches dereference pointers that are null
    // before caches.Initialize() has succeeded.
    resolve_readback.emplace(services, caches);
    memexport_readback.emplace(services, caches.shared_memory());
    // The product is the number of host pixels for each guest pixel: 4 at a scale of 2x2.
    queries.emplace(services, targets.scale_x * targets.scale_y);
    return true;
  }

  // Members are destroyed from the last to the first. The services must stay on top, as the
  // destructors of the caches and bindings still call services.submissions to remove themselves as
  // observers.
  Services services;
  Caches caches;
  FrameLog frame_log;
  Bindings bindings;
  DrawIssuer draws;
  SwapIssuer swaps;
  std::optional<ResolveReadback> resolve_readback;
  std::optional<MemexportReadback> memexport_readback;
  std::optional<OcclusionQueries> queries;
};

VulkanCommandProcessor::VulkanCommandProcessor(GraphicsSystem* graphics_system,
                                               system::KernelState* kernel_state,
                                               const VulkanDevice& device)
    : CommandProcessor(graphics_system, kernel_state), device_(device) {
  SetBackendReadbackMemexportFlag("vulkan_readback_memexport");
}

// Defined here because destroying the Context needs its complete type, which only this file has.
VulkanCommandProcessor::~VulkanCommandProcessor() = default;

bool VulkanCommandProcessor::SetupContext() {
  if (!CommandProcessor::SetupContext()) {
    return Fail("Failed to initialize base command processor context");
  }
  // The callback keeps `this`, so the Context must not outlive the processor.
  auto context = std::make_unique<Context>(device_, register_file_, *memory_,
                                           [this](bool pwl) { return adjusted_gamma_ramp(pwl); });
  if (!context->Initialize()) return false;
  context->services.submissions.AddObserver(*this);
  // Set only after everything has succeeded, so that a test of context_ finds either a complete
  // Context or none.
  context_ = std::move(context);
  return true;
}

void VulkanCommandProcessor::ShutdownContext() {
  if (context_) {
    // The GPU may still be using what is about to be destroyed. The result isn't tested, as
    // teardown has to go on even if the wait fails.
    context_->services.submissions.AwaitAllQueueOperationsCompletion();
    // What the caches have retired must go before they do.
    context_->services.ClearCache();
    context_.reset();
  }
  // The active shaders went with the pipeline cache.
  CommandProcessor::ShutdownContext();
}

void VulkanCommandProcessor::ClearCaches() {
  CommandProcessor::ClearCaches();
  // Only a request: the GPU may be busy now, so OnFrameClosed does the clearing.
  cache_clear_requested_ = true;
}

void VulkanCommandProcessor::InvalidateGpuMemory() {
  if (context_) context_->caches.shared_memory().InvalidateAllPages();
}

void VulkanCommandProcessor::InitializeShaderStorage(const std::filesystem::path& cache_root,
                                                     uint32_t title_id, bool blocking) {
  CommandProcessor::InitializeShaderStorage(cache_root, title_id, blocking);
  context_->caches.pipelines().InitializeShaderStorage(cache_root, title_id, blocking);
}

// With render target output at a scale of 2x2, for example, the text begins "Vulkan - FBO 2x2".
// Before setup, the path and scale are left out.
std::string VulkanCommandProcessor::GetWindowTitleText() const {
  std::string text = "Vulkan";
  if (context_) {
    text += context_->caches.uses_interlock() ? " - FSI" : " - FBO";
    const RenderTargetConfig& targets = context_->caches.render_targets().config();
    if (targets.IsScaled()) text += fmt::format(" {}x{}", targets.scale_x, targets.scale_y);
  }
  return text + " - HEAVILY INCOMPLETE, early development";
}

void VulkanCommandProcessor::OnFrameClosed() {
  // The wait is reached only if a clear was requested. If it fails, the request stays set and is
  // tried again when the next frame closes.
  if (!cache_clear_requested_ ||
      !context_->services.submissions.AwaitAllQueueOperationsCompletion()) {
    return;
  }
  cache_clear_requested_ = false;
  // First for the same reason as in ShutdownContext: the services hold what the caches have
  // retired.
  context_->services.ClearCache();
  context_->swaps.ClearCache();
  context_->bindings.ClearCache();
  context_->caches.ClearCache();
}

void VulkanCommandProcessor::OnDeviceLost() {
  graphics_system_->OnHostGpuLossFromAnyThread(/*is_responsible=*/true);
}

void VulkanCommandProcessor::WriteRegister(uint32_t index, uint32_t value) {
  CommandProcessor::WriteRegister(index, value);
  // The answer can be ignored, since the base class has already stored the value.
  NoteConstantsWritten({index, 1});
}

void VulkanCommandProcessor::WriteRegistersFromMem(uint32_t first, const uint32_t* words,
                                                   uint32_t count) {
  // A range wholly within one kind of constants needs nothing but the invalidation, so the words
  // are byte-swapped straight into the register file. Everything else, an empty range included,
  // takes the path of the base class.
  if (count != 0 && NoteConstantsWritten({first, count})) {
    memory::copy_and_swap_32_unaligned(&register_file_[first], words, count);
  } else {
    CommandProcessor::WriteRegistersFromMem(first, words, count);
  }
}

// True only if the whole range lies within one kind. A range that starts in the float constants
// and runs past their end matches none, so nothing is invalidated here and false is returned.
bool VulkanCommandProcessor::NoteConstantsWritten(regno::Range written) {
  if (regno::kFloatConstants.Contains(written.first, written.count)) {
    context_->bindings.OnFloatConstantsWritten(written);
  } else if (regno::kFetchConstants.Contains(written.first, written.count)) {
    context_->bindings.OnFetchConstantsWritten(written);
  } else if (regno::kBoolLoopConstants.Contains(written.first, written.count)) {
    context_->bindings.OnBoolLoopConstantsWritten();
  } else {
    return false;
  }
  return true;
}

void VulkanCommandProcessor::OnGammaRamp256EntryTableValueWritten() {
  context_->swaps.InvalidateGammaRamp(/*pwl=*/false);
}

void VulkanCommandProcessor::OnGammaRampPWLValueWritten() {
  context_->swaps.InvalidateGammaRamp(/*pwl=*/true);
}

void VulkanCommandProcessor::OnPrimaryBufferEnd() {
  if (FLAGS_vulkan_submit_on_primary_buffer_end.Get() && CanEndSubmissionImmediately()) {
    context_->services.submissions.EndSubmission(/*is_swap=*/false);
  }
}

// Ending it would wait for the pipelines that are being made, and would cut a query short.
bool VulkanCommandProcessor::CanEndSubmissionImmediately() const {
  // With no submission open there is nothing to cut short, so the rest isn't looked at. Scratch
  // memory in use also forbids ending.
  return !context_->services.submissions.is_submission_open() ||
         (!context_->services.scratch.is_in_use() &&
          !context_->caches.pipelines().IsCreatingPipelines() && !context_->queries->is_counting());
}

bool VulkanCommandProcessor::ExecutePacketType3_EVENT_WRITE_ZPD(RingReader& payload,
                                                                uint32_t header,
                                                                uint32_t word_count) {
  if (!FLAGS_occlusion_query_enable.Get() || !context_->queries->is_available() ||
      !host_rendering()) {
    // A host query under way can't be finished by the base class, so it is dropped first. The
    // payload is still unread at this point, as the base class reads it itself.
    context_->queries->Abandon();
    return CommandProcessor::ExecutePacketType3_EVENT_WRITE_ZPD(payload, header, word_count);
  }
  // The base class doesn't see the packet on this path, so its one word has to be consumed here.
  WriteEventInitiator(payload.Read());
  const uint32_t address = register_file_[regno::RB_SAMPLE_COUNT_ADDR];
  xenos::SampleCounts* counts = TranslateSampleCounts(address);
  if (!counts) {
    // There is nowhere to write an answer, so host queries are given up. The packet still counts
    // as handled.
    context_->queries->DisableHostOcclusionQueries();
  } else if (!context_->queries->HandleEvent(address, *counts)) {
    // Events that the host queries don't take still get a count, made up by the base class.
    AnswerWithFakeSampleCount(*counts);
  }
  return true;
}

Shader* VulkanCommandProcessor::LoadShader(xenos::ShaderType type, uint32_t guest_address,
                                           const uint32_t* words, uint32_t word_count) {
  // Shaders are looked up by type and code alone; the guest address plays no part.
  return context_->caches.pipelines().LoadShader(type, words, word_count);
}

bool VulkanCommandProcessor::IssueDraw(xenos::PrimitiveType primitive_type, uint32_t index_count,
                                       const IndexBufferInfo* index_buffer,
                                       bool major_mode_explicit) {
  // In this mode a draw is the guest's way to ask for a resolve, so the primitive type and index
  // count are ignored.
  if (register_file_.Get<reg::RB_MODECONTROL>().edram_mode == xenos::EdramMode::kCopy) {
    return IssueCopy();
  }
  DrawIssuer& draws = context_->draws;
  const DrawIssuer::Result result =
      draws.Issue(DrawState{.primitive_type = primitive_type,
                            .index_count = index_count,
                            .major_mode_explicit = major_mode_explicit,
                            .vertex_shader = static_cast<VulkanShader*>(active_vertex_shader()),
                            .pixel_shader = static_cast<VulkanShader*>(active_pixel_shader())});
  // Only a draw that was really issued has exported anything to read back.
  if (result == DrawIssuer::Result::kDrawn && !draws.memexport_ranges().empty() &&
      IsReadbackMemexportEnabled(FLAGS_vulkan_readback_memexport.Get())) {
    context_->memexport_readback->ReadBack(draws.memexport_ranges(),
                                           FLAGS_readback_memexport_fast.Get());
  }
  // A draw that was left out without an error is a success for the caller.
  return result != DrawIssuer::Result::kFailed;
}

bool VulkanCommandProcessor::IssueCopy() {
  // Logged before the attempt, so a resolve that fails is in the log too.
  if (context_->frame_log.is_active()) context_->frame_log.LogResolve(register_file_);
  Caches& caches = context_->caches;
  // Left unset until Resolve fills them in; they may be read only after it has succeeded.
  uint32_t address, length;
  if (!context_->services.submissions.BeginSubmission(/*is_guest_command=*/true) ||
      !caches.render_targets().Resolve(*memory_, caches.shared_memory(), caches.textures(), address,
                                       length)) {
    return false;
  }
  const ReadbackResolveMode mode = GetReadbackResolveMode(FLAGS_vulkan_readback_resolve.Get());
  if (mode != ReadbackResolveMode::kDisabled) {
    context_->resolve_readback->ReadBack(mode, address, length, GetResolvedFormat(register_file_));
  }
  return true;
}

// The picture is that of fetch constant 0, whatever address the packet names.
void VulkanCommandProcessor::IssueSwap(uint32_t front_buffer_address, uint32_t width,
                                       uint32_t height) {
  context_->frame_log.OnSwap();
  // A changed adjustment alters both ramps, which the swaps fetch through adjusted_gamma_ramp, so
  // both must be fetched again before this swap.
  if (UpdatePictureAdjust()) {
    OnGammaRamp256EntryTableValueWritten();
    OnGammaRampPWLValueWritten();
  }
  // The placeholder state is read before Issue runs, and so describes the frame that is being
  // shown.
  context_->swaps.Issue({.presenter = graphics_system_->presenter(),
                         .size = {width, height},
                         .post_effect = swap_post_effect(),
                         .frame_used_placeholder = context_->draws.frame_used_placeholder()});
}

}  // namespace qor::graphics::vulkan
