#pragma once

#include <array>
#include <vector>

#include "prismark/gfx/sampler.h"
#include "prismark/gfx/shader.h"
#include "prismark/gfx/texture.h"

namespace prismark::gfx {

class Binding;
class Signature;
struct VariableInfo;
union Descriptor;

constexpr uint32_t kMaxPushBytes = 128;

// The sampler that a pipeline gives to a combined texture or to a sampler variable. A combined
// texture without one, or of a format that cannot be filtered, is sampled with `kPointClamp`.
struct NamedSampler {
  std::string name;
  SamplerDesc desc;
};

// What a variable can be set to: a view, a texture (its fitting default view), a sampler, a
// buffer, a range of a buffer, or nothing.
struct Bindable {
  Bindable(std::nullptr_t = nullptr) {}
  Bindable(Object* value) : object(value) {}
  template <typename T>
  Bindable(const Ref<T>& value) : object(value.get()) {}
  Bindable(const BufferRange& range)
      : object(range.buffer), offset(range.offset), size(range.size), read_only(range.read_only) {}

  Object* object = nullptr;
  uint64_t offset = 0;
  uint64_t size = UINT64_MAX;
  bool read_only = false;
};

// One shader resource of a binding, which owns it.
class Variable {
 public:
  Variable(Binding* owner, const VariableInfo* info) : owner_(owner), info_(info) {}

  // Setting what is already set costs nothing. A value that does not fit the shader's declaration
  // is reported, leaves the variable empty and gives false.
  bool Set(const Bindable& value, uint32_t element = 0);
  // The contents of a push-constant block.
  bool SetConstants(std::span<const uint8_t> bytes);
  Object* Get(uint32_t element = 0) const;

  const ShaderResource& resource() const;
  // The same in every binding of the pipeline.
  uint32_t index() const;

 private:
  const char* Mismatch(const Bindable& value) const;

  Binding* owner_;
  const VariableInfo* info_;
};

// The resources with which a pipeline draws or dispatches; it holds references to them.
//
// Variables may be set at any time: earlier draws keep what they saw, and a descriptor set is
// written only for the first draw after a change. A draw with an empty variable is refused.
// Only resources that a shader really uses have a variable. Each stage has its own, except that
// a uniform block with one name, set and binding in both stages is one variable.
//
// A storage block that is not declared `readonly` counts as written when its buffer can be, which
// costs a barrier at every draw; `BufferRange::read_only` avoids that.
class Binding final : public Object {
 public:
  ~Binding() override;

  // Null when there is no such variable.
  Variable* GetVariable(ShaderStage stage, std::string_view name);
  Variable* GetVariable(uint32_t index);
  std::span<Variable> variables() { return variables_; }

  // Sets the variable of this name in every stage that has it; an unknown name is skipped.
  // False when the value does not fit.
  bool Set(std::string_view name, const Bindable& value);

 private:
  friend class Context;
  friend class Pipeline;
  friend class RenderDevice;
  friend class Variable;

  struct Slot {
    Ref<Object> object;
    uint64_t offset = 0;
    uint64_t size = 0;
    bool read_only = false;
  };
  struct Use {
    Resource* resource;
    ResourceState state;
  };

  Binding(Backend* backend, std::string_view name, Ref<Signature> signature);
  // Brings the descriptor set and the lists below up to date with the slots.
  bool WriteDescriptors();
  Descriptor Describe(const VariableInfo& info, const Slot& slot);
  void AddUse(Resource* resource, ResourceState state);

  Ref<Signature> signature_;
  std::vector<Variable> variables_;
  std::vector<Slot> slots_;
  std::array<uint8_t, kMaxPushBytes> constants_{};
  bool slots_changed_ = true;
  bool constants_changed_ = true;
  bool refusal_reported_ = false;

  VkDescriptorSet set_ = VK_NULL_HANDLE;
  std::vector<Use> uses_;
  std::vector<const Buffer*> uniform_buffers_;
  bool writes_ = false;
};

}  // namespace prismark::gfx
