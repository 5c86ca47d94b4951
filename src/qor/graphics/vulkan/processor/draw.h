#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/vulkan/processor/bindings.h"
#include "qor/graphics/vulkan/processor/caches.h"
#include "qor/graphics/vulkan/processor/draw_state.h"
#include "qor/graphics/vulkan/processor/frame_log.h"
#include "qor/graphics/vulkan/services/messages.h"
#include "qor/graphics/vulkan/services/services.h"

namespace qor::graphics::vulkan {

// Turns the draw that the registers describe into commands of the open submission.
class DrawIssuer {
 public:
  enum class Result {
    kDrawn,
    // It would have no effect, or its pipeline is still being made.
    kSkipped,
    // The reason is in the log. What was recorded for it stays.
    kFailed,
  };

  DrawIssuer(Services& services, Caches& caches, Bindings& bindings, FrameLog& frame_log,
             const RegisterFile& regs)
      : services_(services),
        caches_(caches),
        bindings_(bindings),
        frame_log_(frame_log),
        regs_(regs) {}

  // `draw` has the packet's values and the active shaders, either of which may be null.
  Result Issue(DrawState draw);

  // What the last draw may have written to guest memory.
  std::span<const draw_util::MemExportRange> memexport_ranges() const { return memexport_ranges_; }
  // Whether a draw of the open frame was skipped for want of its pipeline.
  bool frame_used_placeholder() const {
    return placeholder_frame_ == services_.submissions.current_frame();
  }

 private:
  // A step gives kDrawn for the draw to go on.
  using Step = Result (DrawIssuer::*)(DrawState&);

  Result SelectShaders(DrawState& draw);
  Result PrepareShadersAndSamplers(DrawState& draw);
  Result UpdateTexturesAndTargets(DrawState& draw);
  Result BindPipelineAndState(DrawState& draw);
  Result RequestVertexBuffers(DrawState& draw);
  Result RequestExportRanges(DrawState& draw);
  Result Record(DrawState& draw);

  void AddExports(const Shader& shader, DrawState& draw);
  Result ProcessPrimitives(DrawState& draw);
  bool TranslateShaders(DrawState& draw);
  void ComputeViewport(DrawState& draw) const;
  ScratchBufferLease CopyGuestIndexes(const PrimitiveProcessor::ProcessingResult& primitives);
  void UseSharedMemory(const DrawState& draw);
  // False for an index buffer of no known kind.
  bool BindIndexBuffer(const PrimitiveProcessor::ProcessingResult& primitives,
                       const ScratchBufferLease& copied_indexes);
  Result FailAt(const char* reason, const DrawState& draw) const;

  Services& services_;
  Caches& caches_;
  Bindings& bindings_;
  FrameLog& frame_log_;
  const RegisterFile& regs_;

  std::vector<draw_util::MemExportRange> memexport_ranges_;
  uint64_t placeholder_frame_ = 0;
  WarnOnce unconverted_32bit_indexes_;
};

}  // namespace qor::graphics::vulkan
