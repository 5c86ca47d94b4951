/*
 * Stores what each shader variable is set to and turns it into a Vulkan descriptor set.
 * CreateBinding derives the signature from the shaders, Variable::Set checks a value against the
 * declaration and keeps it in the binding's slots_, and WriteDescriptors later walks the same
 * slots and has Describe fill in the descriptors. Describe casts objects by the declared type
 * without looking, so it relies on Set having refused what does not fit. slots_changed_ links the
 * two halves: Set raises it, and a complete WriteDescriptors clears it.
 */
#include "prismark/gfx/binding.h"

#include <algorithm>

#include "prismark/gfx/vulkan/backend.h"
#include "prismark/gfx/vulkan/barriers.h"
#include "prismark/gfx/vulkan/signature.h"

namespace prismark::gfx {
namespace {

// Set picks a texture's default view by this and Mismatch checks by it, so the two agree.
ViewType ViewTypeFor(const ShaderResource& resource) {
  return resource.type == VariableType::kStorageImage ? ViewType::kUnorderedAccess
                                                      : ViewType::kShaderResource;
}

const char* BufferMismatch(const ShaderResource& resource, const Bindable& value,
                           const DeviceInfo& device) {
  const auto& buffer = *static_cast<const Buffer*>(value.object);
  if (resource.type == VariableType::kUniformBlock) {
    if (!HasAny(buffer.desc().bind, Bind::kUniformBuffer)) return "is no uniform buffer";
    // Describe writes a uniform block from offset 0 over the whole buffer, so another start would
    // be lost.
    return value.offset ? "must be bound from its start" : nullptr;
  }
  if (resource.type != VariableType::kStorageBlock) return "is a buffer";
  if (!HasAny(buffer.desc().bind, Bind::kShaderResource | Bind::kUnorderedAccess)) {
    return "is no storage buffer";
  }
  // Keeps the buffer's size minus the offset above zero in Describe. An offset of 300 in a buffer
  // of 256 bytes would wrap around there.
  if (value.offset >= buffer.size() || value.size == 0) return "has an empty range";
  return value.offset % device.storage_buffer_alignment ? "has a misaligned range" : nullptr;
}

}  // namespace

const ShaderResource& Variable::resource() const { return info_->resource; }

uint32_t Variable::index() const { return info_->index; }

Object* Variable::Get(uint32_t element) const {
  if (element >= info_->slots()) return nullptr;
  return owner_->slots_[info_->first_slot + element].object;
}

// The text ends Set's message, after the names of the object and the variable; null means that the
// value fits. The value's object must not be null.
const char* Variable::Mismatch(const Bindable& value) const {
  using enum VariableType;
  const ShaderResource& declared = resource();
  switch (value.object->kind()) {
    case ObjectKind::kBuffer:
      return BufferMismatch(declared, value, owner_->backend().info());
    case ObjectKind::kSampler:
      return declared.type == kSampler ? nullptr : "is a sampler";
    case ObjectKind::kTextureView:
      break;
    // A texture gets here when Set found no default view of the needed type for it.
    default:
      return "has no view for this use";
  }
  const auto& view = *static_cast<const TextureView*>(value.object);
  const bool is_image = declared.type == kTexture || declared.type == kTextureWithSampler ||
                        declared.type == kStorageImage;
  if (!is_image || view.desc().type != ViewTypeFor(declared)) return "is the wrong kind of view";
  if (view.shape_ != declared.shape) return "has another dimension";
  if ((view.texture()->desc().samples > 1) != declared.multisampled) {
    return "differs in multisampling";
  }
  // A stencil view counts as integer whatever its format says.
  const bool integer =
      view.desc().stencil || GetFormatInfo(view.format()).type == ComponentType::kUint;
  return integer == declared.integer ? nullptr : "has another component type";
}

bool Variable::Set(const Bindable& given, uint32_t element) {
  if (element >= info_->slots()) {
    return owner_->backend().Refuse(owner_->name(), resource().name + " has no such element");
  }
  Binding::Slot& slot = owner_->slots_[info_->first_slot + element];
  const auto holds = [&slot](const Bindable& value) {
    return slot.object == value.object && slot.offset == value.offset && slot.size == value.size &&
           slot.read_only == value.read_only;
  };
  // Catches a repeated view, buffer or sampler. A repeated texture is caught by the second check
  // below, since the slot holds its view.
  if (holds(given)) return true;
  Bindable value = given;
  if (value.object && value.object->kind() == ObjectKind::kTexture) {
    TextureView* view = static_cast<Texture*>(value.object)->view(ViewTypeFor(resource()));
    if (view) value.object = view;
  }
  if (holds(value)) return true;
  // Raised before the value is checked, because a refused value empties the slot and that is a
  // change too.
  owner_->slots_changed_ = true;
  if (const char* problem = value.object ? Mismatch(value) : nullptr) {
    const std::string message =
        fmt::format("{} for {} {}", value.object->name(), resource().name, problem);
    slot = {};
    return owner_->backend().Refuse(owner_->name(), message);
  }
  slot = {value.object, value.offset, value.size, value.read_only};
  return true;
}

bool Variable::SetConstants(std::span<const uint8_t> bytes) {
  if (resource().type != VariableType::kPushConstants || bytes.size() > kMaxPushBytes) {
    return owner_->backend().Refuse(owner_->name(), resource().name + " takes no such constants");
  }
  // Fewer bytes than before replace just the front; the rest keeps its earlier contents.
  std::ranges::copy(bytes, owner_->constants_.begin());
  owner_->constants_changed_ = true;
  return true;
}

Ref<Binding> RenderDevice::CreateBinding(std::string_view name, const Shader* first,
                                         const Shader* second,
                                         std::span<const NamedSampler> samplers) {
  // A lone shader passes here whatever its stage; a pair must be vertex, then pixel.
  if (!first || (second && (first->stage() != ShaderStage::kVertex ||
                            second->stage() != ShaderStage::kPixel))) {
    backend().Refuse(name, "a shader is missing or of the wrong stage");
    return nullptr;
  }
  Ref<Signature> signature = Signature::Create(backend(), name, *first, second, samplers);
  return signature ? new Binding(&backend(), name, std::move(signature)) : nullptr;
}

// slots_ is sized from the member, since the parameter has been moved from; this works because
// signature_ is declared first. Each variable keeps a pointer into the signature, which the
// binding's reference keeps alive.
Binding::Binding(Backend* backend, std::string_view name, Ref<Signature> signature)
    : Object(backend, name), signature_(std::move(signature)), slots_(signature_->slot_count()) {
  variables_.reserve(signature_->variables().size());
  for (const VariableInfo& info : signature_->variables()) variables_.emplace_back(this, &info);
}

Binding::~Binding() { signature_->layout()->ReleaseSet(set_); }

Variable* Binding::GetVariable(ShaderStage stage, std::string_view name) {
  for (const VariableInfo& info : signature_->variables()) {
    if ((info.stages & ToVulkan(stage)) && info.resource.name == name) {
      return &variables_[info.index];
    }
  }
  return nullptr;
}

Variable* Binding::GetVariable(uint32_t index) {
  return index < variables_.size() ? &variables_[index] : nullptr;
}

bool Binding::Set(std::string_view name, const Bindable& value) {
  bool fits = true;
  for (Variable& variable : variables_) {
    // Set stands to the right of `&=` and so runs for each match, even after one has failed.
    if (variable.resource().name == name) fits &= variable.Set(value);
  }
  return fits;
}

bool Binding::WriteDescriptors() {
  std::array<Descriptor, kMaxDescriptors> descriptors;
  uses_.clear();
  uniform_buffers_.clear();
  writes_ = false;
  for (const VariableInfo& info : signature_->variables()) {
    // A sampler variable may stay empty if the signature supplies a sampler.
    const bool has_default = info.resource.type == VariableType::kSampler && info.sampler;
    for (uint32_t i = info.first_slot; i < info.first_slot + info.slots(); ++i) {
      if (!slots_[i].object && !has_default) {
        // Once this has been reported, later calls fail without another message.
        if (!std::exchange(refusal_reported_, true)) {
          backend().Refuse(name(), info.resource.name + " is not set");
        }
        return false;
      }
      descriptors[i] = Describe(info, slots_[i]);
    }
  }
  if (!slots_.empty()) {
    // A new set is written instead of changing the old one, which earlier draws may still use. If
    // that fails, slots_changed_ stays true and the binding still counts as outdated.
    BindingLayout& layout = *signature_->layout();
    layout.ReleaseSet(set_);
    set_ = layout.WriteSet(descriptors.data());
    if (!set_) return false;
  }
  slots_changed_ = false;
  return true;
}

Descriptor Binding::Describe(const VariableInfo& info, const Slot& slot) {
  Object* const object = slot.object;
  switch (info.resource.type) {
    case VariableType::kSampler:
      return {.image = {.sampler = object ? static_cast<Sampler*>(object)->handle_ : info.sampler}};
    case VariableType::kUniformBlock: {
      auto* buffer = static_cast<Buffer*>(object);
      uniform_buffers_.push_back(buffer);
      // A dynamic buffer gets no entry in uses_; its handle is that of the shared dynamic heap.
      if (buffer->desc().usage != Usage::kDynamic) AddUse(buffer, ResourceState::kUniformBuffer);
      return {.buffer = {buffer->handle_, 0, buffer->size()}};
    }
    case VariableType::kStorageBlock: {
      auto* buffer = static_cast<Buffer*>(object);
      const bool writes = info.resource.writable && !slot.read_only &&
                          HasAny(buffer->desc().bind, Bind::kUnorderedAccess);
      AddUse(buffer, writes ? ResourceState::kUnorderedAccess : ResourceState::kShaderResource);
      // A buffer bound without a range has the size UINT64_MAX. With offset 256 in a buffer of
      // 1024 bytes, a size that large becomes 768, or the device's limit if that is smaller.
      const uint64_t size = std::min<uint64_t>(
          {slot.size, buffer->size() - slot.offset, backend().info().max_storage_buffer_range});
      return {.buffer = {buffer->handle_, slot.offset, size}};
    }
    default: {
      auto* view = static_cast<TextureView*>(object);
      Texture* texture = view->texture();
      const ResourceState state =
          info.resource.writable ? ResourceState::kUnorderedAccess : texture->read_state();
      AddUse(texture, state);
      const VkSampler sampler =
          info.sampler && view->filterable_ ? info.sampler : backend().point_sampler();
      return {.image = {sampler, view->handle_, ImageLayout(*texture, state)}};
    }
  }
}

// One resource has one entry. If it is bound both for reading and for writing, the entry combines
// both states, and writes_ stays true until the next WriteDescriptors.
void Binding::AddUse(Resource* resource, ResourceState state) {
  writes_ |= state == ResourceState::kUnorderedAccess;
  const auto earlier = std::ranges::find(uses_, resource, &Use::resource);
  if (earlier == uses_.end()) {
    uses_.push_back({resource, state});
  } else {
    earlier->state = earlier->state | state;
  }
}

}  // namespace prismark::gfx
