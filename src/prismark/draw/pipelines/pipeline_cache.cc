/*
 * Keeps one pipeline for each distinct state, follows its compilation without blocking, and
 * supplies the binding that a draw uses. A caller takes a pipeline from Get, asks Ready until it
 * returns true, and only then calls Bind, because Ready creates the pipeline's own binding and the
 * list of variable indices that Bind relies on. With binding sets in use, Bind looks up the draw's
 * objects among the pipeline's sets; otherwise it rewrites the one own binding. The release
 * functions drop what has been idle too long, and keep `set_count_` and `last_set` in step with
 * the sets that remain.
 */
#include "prismark/draw/pipelines/pipeline_cache.h"

#include <xxhash.h>

#include <algorithm>

#include "prismark/draw/pipelines/pipeline_description.h"
#include "qor/cvar/flag.h"
#include "qor/graphics/constants/shader_constants.h"
#include "qor/logging/log.h"

QOR_DEFINE_BOOL(prismark_binding_cache, true, "Prismark",
                "Each set of textures and samplers a pipeline draws with keeps a shader resource "
                "binding of its own, written once, instead of a descriptor set written at every "
                "commit (read at startup, D111)");

namespace prismark {
namespace {

using gfx::ShaderStage;
using GuestShader = PipelineCache::GuestShader;

uint64_t HashOf(const GuestShader* shader) { return shader ? shader->ucode_data_hash() : 0; }

// An absent shader, or one without float constants, still gets room for one constant, so the
// buffer size never becomes zero.
uint32_t FloatConstantBytes(const GuestShader* shader) {
  const uint32_t count = shader ? shader->constant_register_map().float_count : 0;
  return std::max(count, 1u) * qor::graphics::kFloatConstantSize;
}

// A device that cannot bind all of guest memory at once gets it as an array of equal ranges.
void BindGuestMemory(gfx::Variable& variable, gfx::Buffer* mirror) {
  // With a count of 4 and a mirror of 512 MB, each element covers 128 MB and element 2 starts at
  // 256 MB. The division drops a remainder, so the mirror's size must be a multiple of the count
  // for its end to be reachable.
  const uint32_t count = variable.resource().count;
  const uint64_t size = mirror->size() / count;
  for (uint32_t i = 0; i < count; ++i) {
    variable.Set(gfx::BufferRange{mirror, i * size, size, /*read_only=*/true}, i);
  }
}

// Appends the shader's textures and then its samplers. Ready calls this for the vertex shader
// first and the pixel shader second, and the object list given to Bind must follow the same order,
// since SetVariables matches the two lists by position.
void ListVariables(Pipeline& pipeline, ShaderStage stage, const GuestShader* shader) {
  if (!shader) return;
  const auto add = [&](const auto& bindings) {
    for (const auto& binding : bindings) {
      const gfx::Variable* variable = pipeline.own_binding->GetVariable(stage, binding.name());
      // A name that the binding lacks still takes a place in the list; leaving it out would shift
      // every later object onto the wrong variable.
      pipeline.variables.push_back(variable ? variable->index() : Pipeline::kNoVariable);
    }
  };
  add(shader->host_texture_bindings());
  add(shader->host_sampler_bindings());
}

// Calls `visit` with each variable of the binding that holds a view, and with the view's texture.
template <typename Visitor>
void ForEachTexture(gfx::Binding& binding, Visitor visit) {
  for (gfx::Variable& variable : binding.variables()) {
    gfx::Object* object = variable.Get();
    // The kind is tested before the cast because variables can hold other objects, such as
    // samplers.
    if (object && object->kind() == gfx::ObjectKind::kTextureView) {
      visit(variable, static_cast<gfx::TextureView*>(object)->texture());
    }
  }
}

}  // namespace

PipelineCache::PipelineCache(gfx::RenderDevice* device, const PipelineBuffers& buffers)
    : device_(device), buffers_(buffers), binding_cache_(FLAGS_prismark_binding_cache.Get()) {}

Pipeline* PipelineCache::Get(const PipelineState& state, const GuestShader& vertex_shader,
                             const GuestShader* pixel_shader, bool motion, bool& created) {
  // The null entry goes in before the creation is tried. If Create fails, the null stays, and
  // later calls with this state return it at once instead of trying again.
  const auto [entry, is_new] = pipelines_.try_emplace(state);
  if (is_new) {
    const Stopwatch stopwatch;
    entry->second = Create(state, vertex_shader, pixel_shader, motion);
    counters_.creations.Add(stopwatch.milliseconds());
  }
  created = is_new && entry->second;
  return entry->second.get();
}

std::unique_ptr<Pipeline> PipelineCache::Create(const PipelineState& state,
                                                const GuestShader& vertex_shader,
                                                const GuestShader* pixel_shader,
                                                bool motion) const {
  gfx::GraphicsPipelineDesc desc = DescribePipeline(state);
  // Get has already inserted the entry, so the first pipeline is numbered 1.
  desc.name = fmt::format("Prismark {} pipeline {}", motion ? "motion" : "draw", pipelines_.size());
  desc.cache = state_cache_;
  // The pipeline may come back while it is still compiling; Ready finds out when it is done.
  desc.asynchronous = true;
  const gfx::Ref<gfx::Pipeline> host = device_->CreateGraphicsPipeline(desc);
  if (!host) {
    QOR_LOG_ERROR("[prismark] could not create {} (VS {:016X}, PS {:016X})", desc.name,
                  HashOf(&vertex_shader), HashOf(pixel_shader));
    return nullptr;
  }
  const auto constants = [this](const char* name, const GuestShader* shader) {
    return device_->CreateConstantBuffer(name, FloatConstantBytes(shader));
  };
  // The guest shaders are kept as plain pointers, which Ready reads later, so they must outlive
  // the pipeline.
  return std::make_unique<Pipeline>(Pipeline{
      .host = host,
      .vertex_shader = &vertex_shader,
      .pixel_shader = pixel_shader,
      .uses_binding_sets = binding_cache_ && !motion,
      .vertex_constants = constants("Prismark VS float constants", &vertex_shader),
      .pixel_constants = constants("Prismark PS float constants", pixel_shader),
      .previous_constants =
          motion ? constants("Prismark VS float constants, last frame", &vertex_shader) : nullptr});
}

bool PipelineCache::Ready(Pipeline& pipeline) {
  // Once either flag is set the outcome is final, so the buffers are bound and the variables
  // listed just once.
  if (pipeline.ready || pipeline.failed) return pipeline.ready;
  const gfx::PipelineStatus status = pipeline.host->GetStatus();
  if (status == gfx::PipelineStatus::kCompiling) return false;
  if (status == gfx::PipelineStatus::kFailed) {
    QOR_LOG_ERROR("[prismark] {} failed to compile (VS {:016X}, PS {:016X})", pipeline.host->name(),
                  HashOf(pipeline.vertex_shader), HashOf(pipeline.pixel_shader));
    pipeline.failed = true;
    return false;
  }
  BindBuffers(pipeline);
  // This has to precede the listing, which looks up names in the own binding.
  pipeline.own_binding = pipeline.host->CreateBinding();
  ListVariables(pipeline, ShaderStage::kVertex, pipeline.vertex_shader);
  ListVariables(pipeline, ShaderStage::kPixel, pipeline.pixel_shader);
  return pipeline.ready = true;
}

void PipelineCache::BindBuffers(Pipeline& pipeline) const {
  gfx::Binding& statics = pipeline.host->statics();
  statics.Set("YuSystemConstants", buffers_.system_constants);
  statics.Set("YuBoolLoopConstants", buffers_.bool_loop_constants);
  statics.Set("YuFetchConstants", buffers_.fetch_constants);
  statics.Set("YuFloatConstantsPrevious", pipeline.previous_constants);
  statics.Set("YuMotionConstants", buffers_.motion_constants);
  for (const ShaderStage stage : {ShaderStage::kVertex, ShaderStage::kPixel}) {
    if (gfx::Variable* memory = statics.GetVariable(stage, "YuSharedMemory")) {
      BindGuestMemory(*memory, buffers_.guest_memory);
    }
    // Both stages use this name for different buffers, so it is set stage by stage and not by name
    // alone.
    if (gfx::Variable* constants = statics.GetVariable(stage, "YuFloatConstants")) {
      constants->Set(stage == ShaderStage::kVertex ? pipeline.vertex_constants
                                                   : pipeline.pixel_constants);
    }
  }
}

gfx::Binding* PipelineCache::Bind(Pipeline& pipeline, ObjectList objects, uint64_t frame) {
  if (!pipeline.uses_binding_sets) {
    SetVariables(pipeline, *pipeline.own_binding, objects);
    // ReleaseTextures uses these two fields to tell whether the binding is idle and has anything
    // to let go.
    pipeline.own_binding_used = frame;
    pipeline.own_binding_holds_textures = !objects.empty();
    return pipeline.own_binding;
  }
  // Consecutive draws with the same objects reuse the last set without hashing. After a failure
  // `last_set` is null, so the next call searches again.
  if (!pipeline.last_set || !std::ranges::equal(pipeline.last_set->objects, objects)) {
    pipeline.last_set = FindSet(pipeline, objects);
    if (!pipeline.last_set) return nullptr;
  }
  pipeline.last_set->last_used = frame;
  return pipeline.last_set->binding;
}

BindingSet* PipelineCache::FindSet(Pipeline& pipeline, ObjectList objects) {
  const uint64_t key = XXH3_64bits(objects.data(), objects.size_bytes());
  for (auto [set, end] = pipeline.sets.equal_range(key); set != end; ++set) {
    // Different lists can share a hash, so the objects themselves decide; each such list has its
    // own entry under the same key.
    if (std::ranges::equal(set->second.objects, objects)) return &set->second;
  }
  BindingSet set{pipeline.host->CreateBinding(), {objects.begin(), objects.end()}};
  if (!set.binding) return nullptr;
  SetVariables(pipeline, *set.binding, objects);
  ++set_count_;
  ++counters_.sets_created;
  // `last_set` keeps this address, so an element must not move when others are added or erased.
  return &pipeline.sets.emplace(key, std::move(set))->second;
}

void PipelineCache::SetVariables(const Pipeline& pipeline, gfx::Binding& binding,
                                 ObjectList objects) {
  for (size_t i = 0; i < std::min(objects.size(), pipeline.variables.size()); ++i) {
    gfx::Variable* variable = binding.GetVariable(pipeline.variables[i]);
    // A null object leaves the variable as it was. Skipping unchanged ones keeps `variables_set` a
    // count of real changes.
    if (!variable || !objects[i] || variable->Get() == objects[i]) continue;
    variable->Set(objects[i]);
    ++counters_.variables_set;
  }
}

uint32_t PipelineCache::ReleaseSets(Pipeline& pipeline, uint64_t frame, uint64_t age,
                                    const TextureCallback& on_texture) {
  const uint32_t released = std::erase_if(pipeline.sets, [&](const auto& entry) {
    const BindingSet& set = entry.second;
    // A set last used in frame 100 with an age of 60 stays through frame 159 and goes in frame
    // 160.
    if (frame < set.last_used + age) return false;
    if (on_texture) {
      // The textures are reported while the set still holds them, as it is erased right after.
      ForEachTexture(*set.binding, [&](gfx::Variable&, gfx::Texture* held) { on_texture(held); });
    }
    // Bind reads `last_set` first, and would otherwise follow a pointer to an erased set.
    if (pipeline.last_set == &set) pipeline.last_set = nullptr;
    return true;
  });
  set_count_ -= released;
  return released;
}

uint32_t PipelineCache::ReleaseSets(uint64_t frame, uint64_t age) {
  uint32_t released = 0;
  for (const auto& [state, pipeline] : pipelines_) {
    if (pipeline) released += ReleaseSets(*pipeline, frame, age, {});
  }
  return released;
}

PipelineCache::Released PipelineCache::ReleaseTextures(uint64_t frame, uint64_t age) {
  struct Watched {
    std::weak_ptr<const void> life;
    uint64_t bytes;
  };
  std::unordered_map<const gfx::Texture*, Watched> watched;
  const TextureCallback watch = [&watched](gfx::Texture* texture) {
    // Keyed by address, so a texture held by several sets counts once. The size is noted now
    // because the texture may be gone by the time of the count.
    watched.try_emplace(texture, Watched{texture->Watch(), gfx::GetTextureBytes(texture->desc())});
  };

  Released released;
  for (const auto& [state, pipeline] : pipelines_) {
    if (!pipeline) continue;
    released.sets += ReleaseSets(*pipeline, frame, age, watch);
    if (!pipeline->own_binding_holds_textures || frame < pipeline->own_binding_used + age) continue;
    ForEachTexture(*pipeline->own_binding, [&watch](gfx::Variable& variable, gfx::Texture* held) {
      watch(held);
      // The own binding itself stays. SetVariables compares with what a variable holds, so the
      // next Bind fills the emptied ones again.
      variable.Set(nullptr);
    });
    pipeline->own_binding_holds_textures = false;
    ++released.pipelines;
  }
  for (const auto& [texture, entry] : watched) {
    // A texture that is still alive here has another holder, so its memory was not freed.
    if (!entry.life.expired()) continue;
    ++released.textures;
    released.texture_bytes += entry.bytes;
  }
  return released;
}

}  // namespace prismark
