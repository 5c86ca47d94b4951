#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "prismark/gfx/render_device.h"
#include "qor/graphics/spirv/spirv_shader.h"

namespace prismark {

// The views and samplers of a draw: the vertex shader's textures, its samplers, then the pixel
// shader's, each in the order of the shader's bindings. An entry may be null.
using ObjectList = std::span<gfx::Object* const>;

// A shader resource binding that is written once, for one list of objects.
struct BindingSet {
  gfx::Ref<gfx::Binding> binding;
  std::vector<gfx::Object*> objects;
  uint64_t last_used = 0;
};

// A host pipeline of the draw path, with what it draws with. Owned by the PipelineCache.
struct Pipeline {
  static constexpr uint32_t kNoVariable = UINT32_MAX;

  gfx::Ref<gfx::Pipeline> host;
  const qor::graphics::SpirvShader* vertex_shader = nullptr;
  const qor::graphics::SpirvShader* pixel_shader = nullptr;
  bool uses_binding_sets = false;
  bool ready = false;
  bool failed = false;

  // Each holds the float constants that its shader reads. The last is a motion pipeline's only.
  gfx::Ref<gfx::Buffer> vertex_constants;
  gfx::Ref<gfx::Buffer> pixel_constants;
  gfx::Ref<gfx::Buffer> previous_constants;

  // For each entry of an object list, the index of its variable in a binding.
  std::vector<uint32_t> variables;

  // For draws that use no sets.
  gfx::Ref<gfx::Binding> own_binding;
  uint64_t own_binding_used = 0;
  bool own_binding_holds_textures = false;

  // By the hash of their objects.
  std::unordered_multimap<uint64_t, BindingSet> sets;
  BindingSet* last_set = nullptr;
};

}  // namespace prismark
