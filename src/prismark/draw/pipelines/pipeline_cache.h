#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "prismark/draw/pipelines/pipeline.h"
#include "prismark/draw/storage/pipeline_state.h"
#include "prismark/draw/timing.h"

namespace prismark {

// The buffers that all pipelines share.
struct PipelineBuffers {
  gfx::Ref<gfx::Buffer> guest_memory;
  gfx::Ref<gfx::Buffer> system_constants;
  gfx::Ref<gfx::Buffer> bool_loop_constants;
  gfx::Ref<gfx::Buffer> fetch_constants;
  gfx::Ref<gfx::Buffer> motion_constants;
};

// Makes and keeps the draw path's pipelines, which compile on the device's threads, and the
// bindings that they draw with. Pipelines, and failures, are kept for good. Renderer thread only.
class PipelineCache {
 public:
  using GuestShader = qor::graphics::SpirvShader;

  struct Released {
    uint32_t pipelines = 0;
    uint32_t sets = 0;
    // Those that nothing else held.
    uint64_t textures = 0;
    uint64_t texture_bytes = 0;
  };

  struct Counters {
    WorkTimes creations;
    uint32_t variables_set = 0;
    uint32_t sets_created = 0;
  };

  PipelineCache(gfx::RenderDevice* device, const PipelineBuffers& buffers);

  void set_state_cache(gfx::PipelineStateCache* cache) { state_cache_ = cache; }
  const PipelineBuffers& buffers() const { return buffers_; }
  size_t size() const { return pipelines_.size(); }
  uint32_t set_count() const { return set_count_; }
  Counters TakeCounters() { return std::exchange(counters_, {}); }
  // Since the counters were last taken; tells whether a binding's variables have changed.
  uint32_t variables_set() const { return counters_.variables_set; }

  // Null when the creation failed, now or earlier.
  Pipeline* Get(const PipelineState& state, const GuestShader& vertex_shader,
                const GuestShader* pixel_shader, bool motion, bool& created);
  // Whether the pipeline can draw. Never blocks.
  bool Ready(Pipeline& pipeline);

  // The binding with which a ready pipeline draws these objects in this frame; null on failure.
  gfx::Binding* Bind(Pipeline& pipeline, ObjectList objects, uint64_t frame);

  // Both let go of what has not been used for `age` frames; the first returns how many sets.
  uint32_t ReleaseSets(uint64_t frame, uint64_t age);
  Released ReleaseTextures(uint64_t frame, uint64_t age);

 private:
  using TextureCallback = std::function<void(gfx::Texture*)>;

  std::unique_ptr<Pipeline> Create(const PipelineState& state, const GuestShader& vertex_shader,
                                   const GuestShader* pixel_shader, bool motion) const;
  void BindBuffers(Pipeline& pipeline) const;
  BindingSet* FindSet(Pipeline& pipeline, ObjectList objects);
  void SetVariables(const Pipeline& pipeline, gfx::Binding& binding, ObjectList objects);
  uint32_t ReleaseSets(Pipeline& pipeline, uint64_t frame, uint64_t age,
                       const TextureCallback& on_texture);

  gfx::RenderDevice* device_;
  const PipelineBuffers buffers_;
  const bool binding_cache_;
  gfx::Ref<gfx::PipelineStateCache> state_cache_;

  // Null records a failure.
  std::unordered_map<PipelineState, std::unique_ptr<Pipeline>, PipelineStateHash> pipelines_;
  uint32_t set_count_ = 0;
  Counters counters_;
};

}  // namespace prismark
