/*
 * Brings the Vulkan device up in stages, hands out the services its objects share, and takes it
 * all down again. Create runs the stages in order and stops at the first that fails, so the
 * destructor has to cope with a backend that got only part of the way. Samplers and binding
 * layouts come from two caches behind one mutex, and equal descriptions share one object. A failed
 * Vulkan call goes from Created or Check through Refuse to Report, which hands it to the message
 * callback.
 */
#include "prismark/gfx/vulkan/backend.h"

#include <vk_mem_alloc.h>

#include <algorithm>

namespace prismark::gfx {

Object::Object(Backend* backend, std::string_view name, ObjectKind kind)
    : backend_(backend), name_(name), kind_(kind) {}

Object::~Object() = default;

Ref<Backend> Backend::Create(const DeviceDesc& desc) {
  // The reference owns the backend from the start, so a stage that fails only returns false:
  // dropping the reference runs the destructor over whatever was made.
  Ref<Backend> backend = new Backend(desc.on_message);
  const bool made = backend->CreateInstance(desc) && backend->ChooseAdapter(desc.adapter) &&
                    backend->CreateDevice(desc) && backend->CreateAllocator() &&
                    backend->CreateServices(desc);
  return made ? backend : nullptr;
}

Backend::~Backend() {
  // The pool goes first, while the device and the caches still exist.
  compile_pool_.reset();
  if (device_) {
    // The GPU must be done with the objects below before they go. They are reset by hand because
    // members are destroyed only after this body, when the device would already be gone.
    vkDeviceWaitIdle(device_);
    dynamic_heap_.reset();
    queue_.reset();
    query_slots_ = {};
    binding_layouts_.clear();
    // The cache holds bare handles that nothing else destroys. point_sampler_ is one of them and
    // needs no call of its own.
    for (const auto& [desc, sampler] : samplers_) vkDestroySampler(device_, sampler, nullptr);
    if (allocator_) vmaDestroyAllocator(allocator_);
    vkDestroyDevice(device_, nullptr);
  }
  // A child of the instance, so it goes before it. The function belongs to an extension and has to
  // be looked up.
  if (messenger_) {
    reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(vkGetInstanceProcAddr(
        instance_, "vkDestroyDebugUtilsMessengerEXT"))(instance_, messenger_, nullptr);
  }
  if (instance_) vkDestroyInstance(instance_, nullptr);
}

bool Backend::CreateAllocator() {
  VmaVulkanFunctions functions{};
  // VMA finds the other Vulkan functions through these two.
  functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
  functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
  VmaAllocatorCreateInfo info{};
  info.physicalDevice = adapter_;
  info.device = device_;
  info.preferredLargeHeapBlockSize = 64 << 20;
  info.pVulkanFunctions = &functions;
  info.instance = instance_;
  // Must not be higher than the version that CreateInstance asks for.
  info.vulkanApiVersion = VK_API_VERSION_1_2;
  return Check(vmaCreateAllocator(&info, &allocator_), "memory allocator");
}

bool Backend::CreateServices(const DeviceDesc& desc) {
  queue_ = std::make_unique<Queue>(*this);
  dynamic_heap_ = DynamicHeap::Create(*this, desc.dynamic_heap_bytes);
  compile_pool_ = std::make_unique<CompilePool>(desc.compile_threads, desc.on_compile_thread_start);
  // query_slots() indexes this array by QueryType, so the order here must follow that enum.
  query_slots_ = {std::make_unique<QuerySlots>(*this, VK_QUERY_TYPE_OCCLUSION),
                  std::make_unique<QuerySlots>(*this, VK_QUERY_TYPE_TIMESTAMP)};
  point_sampler_ = GetSampler(kPointClamp);
  return dynamic_heap_ && point_sampler_;
}

bool Backend::CanPresentWith(std::string_view surface_extension) const {
  // Comparing a C string with a string_view goes by content, so the caller's pointer need not be
  // the stored one.
  return has_swap_chains_ && std::ranges::count(instance_extensions_, surface_extension) != 0;
}

VkFormatFeatureFlags Backend::FormatFeatures(Format format) const {
  const FormatInfo& info = GetFormatInfo(format);
  // Zero means that the format supports nothing, so callers can test for a feature bit without a
  // separate check for unknown or unavailable formats.
  if (info.format == Format::kUnknown) return 0;
  if (info.compressed() && !info_.features.texture_compression_bc) return 0;
  VkFormatProperties properties;
  vkGetPhysicalDeviceFormatProperties(adapter_, info.vulkan, &properties);
  return properties.optimalTilingFeatures;
}

BindingLayout* Backend::GetBindingLayout(const BindingLayoutDesc& desc) {
  const std::lock_guard lock(cache_mutex_);
  // Inserts a null entry for a new description. If Create fails the entry stays null, and the next
  // call tries again.
  auto& layout = binding_layouts_[desc];
  if (!layout) layout = BindingLayout::Create(*this, desc);
  return layout.get();
}

VkSampler Backend::GetSampler(const SamplerDesc& desc) {
  // Held while the sampler is made too, so two threads with the same description cannot both
  // create one.
  const std::lock_guard lock(cache_mutex_);
  if (const auto found = samplers_.find(desc); found != samplers_.end()) return found->second;

  const auto address = [this](AddressMode mode) {
    // Mirror-once needs a device feature; plain mirroring gives the same texels up to the first
    // reflection.
    if (mode == AddressMode::kMirrorOnce && !mirror_once_) mode = AddressMode::kMirror;
    return static_cast<VkSamplerAddressMode>(mode);
  };
  // A limit of 1 turns anisotropy off: a request for 16 becomes min(16, 1) = 1, and
  // anisotropyEnable is then false.
  const uint32_t anisotropy = std::min(desc.max_anisotropy, info_.max_anisotropy);
  const float max_bias = limits().maxSamplerLodBias;
  const VkSamplerCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO,
      .magFilter = static_cast<VkFilter>(desc.mag_filter),
      .minFilter = static_cast<VkFilter>(desc.min_filter),
      .mipmapMode = static_cast<VkSamplerMipmapMode>(desc.mip_filter),
      .addressModeU = address(desc.address_u),
      .addressModeV = address(desc.address_v),
      .addressModeW = address(desc.address_w),
      .mipLodBias = std::clamp(desc.lod_bias, -max_bias, max_bias),
      .anisotropyEnable = anisotropy > 1,
      .maxAnisotropy = static_cast<float>(anisotropy),
      .minLod = desc.min_lod,
      .maxLod = std::max(desc.min_lod, desc.max_lod),
      .borderColor = desc.border == BorderColor::kWhite ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE
                                                        : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK,
  };
  VkSampler sampler = VK_NULL_HANDLE;
  // A failure is not cached, so a later call tries again.
  if (!Created(vkCreateSampler(device_, &info, nullptr, &sampler), "sampler")) return nullptr;
  return samplers_[desc] = sampler;
}

void Backend::Report(Severity severity, std::string_view message,
                     std::source_location where) const {
  if (!on_message_) return;
  // The compiler gives the whole signature; the qualified name is the word before the arguments.
  std::string_view function = where.function_name();
  // For example, "bool a::B::C(int)" is cut to "bool a::B::C" and then to "a::B::C". Without a
  // space rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  function = function.substr(0, function.find('('));
  on_message_(severity, message, function.substr(function.rfind(' ') + 1));
}

bool Backend::Refuse(std::string_view subject, std::string_view problem,
                     std::source_location where) const {
  Report(Severity::kError, fmt::format("{}: {}", subject, problem), where);
  return false;
}

// Success codes other than VK_SUCCESS count as failures here. The location is passed on so that
// the report names the caller, not this function.
bool Backend::Check(VkResult result, std::string_view subject, std::source_location where) const {
  return result == VK_SUCCESS ||
         Refuse(subject, fmt::format("Vulkan result {}", static_cast<int>(result)), where);
}

bool Backend::Created(VkResult result, std::string_view subject, std::source_location where) {
  objects_created_ += result == VK_SUCCESS;
  return Check(result, subject, where);
}

// Does nothing unless the debug messenger was made, since that is when set_name_ is loaded.
void Backend::SetName(VkObjectType type, void* handle, const std::string& name) const {
  if (!set_name_ || name.empty()) return;
  const VkDebugUtilsObjectNameInfoEXT info{
      .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT,
      .objectType = type,
      .objectHandle = reinterpret_cast<uint64_t>(handle),
      .pObjectName = name.c_str(),
  };
  set_name_(device_, &info);
}

}  // namespace prismark::gfx
