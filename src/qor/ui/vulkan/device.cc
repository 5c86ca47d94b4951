/*
 * Turns a physical device into a logical one and records what was enabled on it. Creation runs in
 * a fixed order: identity and limits, queue families, extensions, the properties and features that
 * those extensions bring, and last the device itself with its function table and queues. Each step
 * leaves its result in members that later steps read, so for example the feature chain can link a
 * structure only after its extension was chosen. A refusal logs its reason and drops the
 * half-built object. Afterwards a queue is lent out only together with its lock.
 */
#include "qor/ui/vulkan/device.h"

#include <array>
#include <utility>

#include "qor/logging/log.h"
#include "qor/ui/vulkan/enumerate.h"

namespace qor::ui::vulkan {
namespace {

using Extensions = VulkanDevice::Extensions;

// Pairs a name with the flag that records it, so that one lambda can look an extension up, list it
// and mark it as enabled.
struct OptionalExtension {
  const char* name;
  bool Extensions::*enabled;
};

// The field must be spelled as the extension is without its prefix: EXT_robustness2 gives the
// string "VK_EXT_robustness2" and the member Extensions::EXT_robustness2, and a mismatch does not
// compile.
#define QOR_EXTENSION(name) \
  OptionalExtension { "VK_" #name, &Extensions::name }
constexpr std::array kEmulationExtensions{
    QOR_EXTENSION(KHR_dynamic_rendering),
    QOR_EXTENSION(EXT_custom_border_color),
    QOR_EXTENSION(EXT_fragment_shader_interlock),
    QOR_EXTENSION(EXT_non_seamless_cube_map),
    QOR_EXTENSION(EXT_robustness2),
    QOR_EXTENSION(EXT_shader_demote_to_helper_invocation),
    QOR_EXTENSION(EXT_shader_stencil_export),
};
#undef QOR_EXTENSION

using Features = VkPhysicalDeviceFeatures;
// A core feature missing from this list is turned off even where the driver supports it, and then
// reads false in the properties. Code that starts to use another one needs an entry here.
constexpr std::array kEmulationFeatures{
    &Features::robustBufferAccess,
    &Features::fullDrawIndexUint32,
    &Features::independentBlend,
    &Features::geometryShader,
    &Features::tessellationShader,
    &Features::sampleRateShading,
    &Features::depthClamp,
    &Features::depthBiasClamp,
    &Features::fillModeNonSolid,
    &Features::largePoints,
    &Features::samplerAnisotropy,
    &Features::textureCompressionBC,
    &Features::occlusionQueryPrecise,
    &Features::vertexPipelineStoresAndAtomics,
    &Features::fragmentStoresAndAtomics,
    &Features::shaderTessellationAndGeometryPointSize,
    &Features::shaderImageGatherExtended,
    &Features::shaderStorageImageExtendedFormats,
    &Features::shaderClipDistance,
    &Features::shaderCullDistance,
    &Features::sparseBinding,
    &Features::sparseResidencyBuffer,
};

}  // namespace

// The feature structures of the enabled extensions, linked for the query and for device creation.
class VulkanDevice::FeatureChain {
 public:
  // The 1.2 structure needs no condition, since older devices are refused before this runs.
  // EXT_shader_stencil_export defines no feature structure, so it has no line. A structure that
  // stays unlinked keeps its zeroes, and its features are recorded as false.
  explicit FeatureChain(const Extensions& extensions) {
    Link(true, vulkan12_);
    Link(extensions.KHR_dynamic_rendering, dynamic_rendering_);
    Link(extensions.EXT_custom_border_color, border_color_);
    Link(extensions.EXT_fragment_shader_interlock, interlock_);
    Link(extensions.EXT_non_seamless_cube_map, cube_map_);
    Link(extensions.EXT_robustness2, robustness_);
    Link(extensions.EXT_shader_demote_to_helper_invocation, demote_);
  }
  // The links are addresses of this object's own members, so a copy would point into the original.
  FeatureChain(const FeatureChain&) = delete;

  VkPhysicalDeviceFeatures2* head() { return &core_; }

  // Turns off what is supported but unused, since some features cost speed merely by being on.
  void KeepUsed(bool has_sparse_queue) {
    // Clears the features but not pNext, which lies outside them, so the chain survives.
    const Features supported = std::exchange(core_.features, {});
    for (auto feature : kEmulationFeatures) core_.features.*feature = supported.*feature;
    // Without a family that takes sparse work no queue could use these features.
    if (!has_sparse_queue) {
      core_.features.sparseBinding = core_.features.sparseResidencyBuffer = VK_FALSE;
    }
    // The fields not named here become zero. The link has to be carried over, because this
    // structure already sits in the chain.
    vulkan12_ = {
        .sType = vulkan12_.sType,
        .pNext = vulkan12_.pNext,
        .samplerMirrorClampToEdge = vulkan12_.samplerMirrorClampToEdge,
        .scalarBlockLayout = vulkan12_.scalarBlockLayout,
        .uniformBufferStandardLayout = vulkan12_.uniformBufferStandardLayout,
    };
    // Leaves the pixel and sample interlocks on, and of the robustness features only
    // nullDescriptor.
    interlock_.fragmentShaderShadingRateInterlock = VK_FALSE;
    robustness_.robustBufferAccess2 = robustness_.robustImageAccess2 = VK_FALSE;
  }

  // Has to follow KeepUsed, or it would report features that are supported but not enabled.
  void Record(Properties& out) const {
    // The cast picks one base of the record, so the limits in the other base stay as they were
    // read.
    static_cast<Features&>(out) = core_.features;
    out.samplerMirrorClampToEdge = vulkan12_.samplerMirrorClampToEdge;
    out.scalarBlockLayout = vulkan12_.scalarBlockLayout;
    out.uniformBufferStandardLayout = vulkan12_.uniformBufferStandardLayout;
    out.dynamicRendering = dynamic_rendering_.dynamicRendering;
    out.customBorderColors = border_color_.customBorderColors;
    out.customBorderColorWithoutFormat = border_color_.customBorderColorWithoutFormat;
    out.fragmentShaderSampleInterlock = interlock_.fragmentShaderSampleInterlock;
    out.fragmentShaderPixelInterlock = interlock_.fragmentShaderPixelInterlock;
    out.nonSeamlessCubeMap = cube_map_.nonSeamlessCubeMap;
    out.nullDescriptor = robustness_.nullDescriptor;
    out.shaderDemoteToHelperInvocation = demote_.shaderDemoteToHelperInvocation;
  }

 private:
  template <typename T>
  void Link(bool enabled, T& features) {
    // Inserts right behind the core structure. After the first two calls with dynamic rendering
    // enabled, the chain is core, dynamic rendering, Vulkan 1.2, null.
    if (enabled) features.pNext = std::exchange(core_.pNext, &features);
  }

  VkPhysicalDeviceFeatures2 core_{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  VkPhysicalDeviceVulkan12Features vulkan12_{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceDynamicRenderingFeatures dynamic_rendering_{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};
  VkPhysicalDeviceCustomBorderColorFeaturesEXT border_color_{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_FEATURES_EXT};
  VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT interlock_{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT};
  VkPhysicalDeviceNonSeamlessCubeMapFeaturesEXT cube_map_{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_NON_SEAMLESS_CUBE_MAP_FEATURES_EXT};
  VkPhysicalDeviceRobustness2FeaturesEXT robustness_{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
  VkPhysicalDeviceShaderDemoteToHelperInvocationFeatures demote_{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_DEMOTE_TO_HELPER_INVOCATION_FEATURES};
};

std::unique_ptr<VulkanDevice> VulkanDevice::Create(const VulkanInstance& instance,
                                                   VkPhysicalDevice physical_device,
                                                   bool with_gpu_emulation, bool with_swapchain) {
  std::unique_ptr<VulkanDevice> device(new VulkanDevice(instance, physical_device));
  // Uses the device name, so it can only follow ReadIdentityAndLimits. The device is destroyed on
  // return, which does nothing in Vulkan while its handle is null.
  const auto refuse = [&](std::string_view reason) {
    QOR_LOG_WARN("Vulkan device {} cannot be used: {}", device->properties_.deviceName, reason);
    return nullptr;
  };

  device->ReadIdentityAndLimits();
  // Comes before the steps that pass Vulkan 1.2 structures to the driver.
  if (device->properties_.apiVersion < VulkanInstance::kMinApiVersion) {
    return refuse("its driver does not support Vulkan 1.2");
  }
  device->ChooseQueueFamilies();
  if (device->graphics_compute_family_ == kNoQueueFamily) return refuse("it cannot draw");
  const auto extensions = device->ChooseExtensions(with_gpu_emulation, with_swapchain);
  if (with_swapchain && !device->extensions_.KHR_swapchain) return refuse("it cannot present");
  device->ReadExtendedProperties();
  device->ReadMemoryTypes();

  // Without emulation the query is skipped, so all features stay zero and the device is created
  // with none of them.
  FeatureChain features(device->extensions_);
  if (with_gpu_emulation) {
    instance.functions().vkGetPhysicalDeviceFeatures2(physical_device, features.head());
    features.KeepUsed(device->sparse_binding_family_ != kNoQueueFamily);
  }
  features.Record(device->properties_);
  // Together with KeepUsed this makes the family and the feature agree, and it must precede
  // CreateDevice, which would otherwise ask for a queue that nobody may use for sparse work.
  if (!device->properties_.sparseBinding) device->sparse_binding_family_ = kNoQueueFamily;
  if (!device->CreateDevice(extensions, features.head())) return refuse("its driver failed");
  return device;
}

VulkanDevice::~VulkanDevice() {
  // The handle is set only when creation succeeded, and the function table was filled in the same
  // call. Objects made from the device must be gone by now.
  if (device_) functions_.vkDestroyDevice(device_, nullptr);
}

// The lock moves into the result and lasts as long as it does. When both families are the same
// they share one queue and one mutex, so a thread that holds one must not acquire the other.
VulkanDevice::AcquiredQueue VulkanDevice::AcquireQueue(uint32_t family, uint32_t index) const {
  const auto found = std::ranges::find(queues_, family, &Queue::family);
  if (found == queues_.end() || index != 0) FatalError("The Vulkan device has no such queue");
  return {std::unique_lock(found->mutex), found->queue};
}

VkFormatProperties VulkanDevice::GetFormatProperties(VkFormat format) const {
  VkFormatProperties properties{};
  instance_.functions().vkGetPhysicalDeviceFormatProperties(physical_device_, format, &properties);
  return properties;
}

void VulkanDevice::SetObjectName(VkObjectType type, const void* handle, const char* name) const {
  // The function pointer may be null without the extension.
  if (!instance_.extensions().EXT_debug_utils) return;
  const VkDebugUtilsObjectNameInfoEXT info{
      .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT,
      .objectType = type,
      .objectHandle = reinterpret_cast<uint64_t>(handle),
      .pObjectName = name,
  };
  instance_.functions().vkSetDebugUtilsObjectNameEXT(device_, &info);
}

void VulkanDevice::ReadIdentityAndLimits() {
  VkPhysicalDeviceProperties core;
  instance_.functions().vkGetPhysicalDeviceProperties(physical_device_, &core);
  // Fills only the limits base of the record; the features base waits for FeatureChain::Record.
  static_cast<VkPhysicalDeviceLimits&>(properties_) = core.limits;
  // A newer device still behaves as the version that the instance asked for.
  properties_.apiVersion = std::min(core.apiVersion, VulkanInstance::kMaxApiVersion);
  properties_.driverVersion = core.driverVersion;
  properties_.vendorID = core.vendorID;
  properties_.deviceID = core.deviceID;
  properties_.deviceType = core.deviceType;
  properties_.deviceName = core.deviceName;
}

void VulkanDevice::ReadExtendedProperties() {
  // Starts zeroed, so the sampler count is recorded as 0 when the extension is off and the
  // structure is left out of the chain.
  VkPhysicalDeviceCustomBorderColorPropertiesEXT border_color{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_PROPERTIES_EXT};
  VkPhysicalDeviceFloatControlsProperties floats{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FLOAT_CONTROLS_PROPERTIES,
      .pNext = extensions_.EXT_custom_border_color ? &border_color : nullptr,
  };
  VkPhysicalDeviceProperties2 all{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &floats};
  instance_.functions().vkGetPhysicalDeviceProperties2(physical_device_, &all);
  properties_.shaderSignedZeroInfNanPreserveFloat32 = floats.shaderSignedZeroInfNanPreserveFloat32;
  properties_.shaderDenormFlushToZeroFloat32 = floats.shaderDenormFlushToZeroFloat32;
  properties_.shaderRoundingModeRTEFloat32 = floats.shaderRoundingModeRTEFloat32;
  properties_.maxCustomBorderColorSamplers = border_color.maxCustomBorderColorSamplers;
}

void VulkanDevice::ReadMemoryTypes() {
  VkPhysicalDeviceMemoryProperties memory;
  instance_.functions().vkGetPhysicalDeviceMemoryProperties(physical_device_, &memory);
  const auto types_with = [&](VkMemoryPropertyFlags property) {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
      // With device-local types 0 and 2 the mask is 0b101, or 5. Vulkan has at most 32 memory
      // types, so the shift stays in range.
      if (memory.memoryTypes[i].propertyFlags & property) mask |= 1u << i;
    }
    return mask;
  };
  memory_types_ = {
      .device_local = types_with(VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT),
      .host_visible = types_with(VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT),
      .host_coherent = types_with(VK_MEMORY_PROPERTY_HOST_COHERENT_BIT),
      .host_cached = types_with(VK_MEMORY_PROPERTY_HOST_CACHED_BIT),
  };
}

void VulkanDevice::ChooseQueueFamilies() {
  const auto families = Enumerate<VkQueueFamilyProperties>(
      instance_.functions().vkGetPhysicalDeviceQueueFamilyProperties, physical_device_);
  const auto first_with = [&](VkQueueFlags wanted) {
    for (uint32_t i = 0; i < families.size(); ++i) {
      // Compares with the whole set, since a plain nonzero test would accept a family that has
      // just one of the wanted abilities.
      if ((families[i].queueFlags & wanted) == wanted) return i;
    }
    return kNoQueueFamily;
  };
  constexpr VkQueueFlags kDrawing = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
  graphics_compute_family_ = first_with(kDrawing);
  // Prefers a sparse family that can also draw, and falls back to any sparse one. If family 0 only
  // draws and computes and family 1 only binds, the result is 0 and 1, and CreateDevice requests
  // two queues.
  sparse_binding_family_ = first_with(kDrawing | VK_QUEUE_SPARSE_BINDING_BIT);
  if (sparse_binding_family_ == kNoQueueFamily) {
    sparse_binding_family_ = first_with(VK_QUEUE_SPARSE_BINDING_BIT);
  }
}

std::vector<const char*> VulkanDevice::ChooseExtensions(bool with_gpu_emulation,
                                                        bool with_swapchain) {
  const auto available = Enumerate<VkExtensionProperties>(
      instance_.functions().vkEnumerateDeviceExtensionProperties, physical_device_, nullptr);
  std::vector<const char*> names;
  const auto enable = [&](const OptionalExtension& extension) {
    if (!HasExtension(available, extension.name)) return;
    // Keeps the pointer to the table's literal, not to the entry in `available`, which dies with
    // this function.
    names.push_back(extension.name);
    extensions_.*extension.enabled = true;
  };
  // The swapchain extension depends on the instance's surface extension. Without that the flag
  // stays false, and Create refuses the device.
  if (with_swapchain && instance_.extensions().KHR_surface) {
    enable({VK_KHR_SWAPCHAIN_EXTENSION_NAME, &Extensions::KHR_swapchain});
  }
  if (with_gpu_emulation) std::ranges::for_each(kEmulationExtensions, enable);
  return names;
}

bool VulkanDevice::CreateDevice(std::span<const char* const> extensions, const void* features) {
  static constexpr float kPriority = 1.0f;
  std::vector<VkDeviceQueueCreateInfo> queue_infos;
  for (uint32_t family : {graphics_compute_family_, sparse_binding_family_}) {
    // Vulkan wants each family named once in the create info, so a shared family gets a single
    // queue.
    if (family == kNoQueueFamily || (!queues_.empty() && queues_[0].family == family)) continue;
    // The queue holds a mutex, which cannot move; a deque grows at its end without moving its
    // elements.
    queues_.emplace_back().family = family;
    queue_infos.push_back({.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                           .queueFamilyIndex = family,
                           .queueCount = 1,
                           .pQueuePriorities = &kPriority});
  }
  const VkDeviceCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
      .pNext = features,
      .queueCreateInfoCount = static_cast<uint32_t>(queue_infos.size()),
      .pQueueCreateInfos = queue_infos.data(),
      .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
      .ppEnabledExtensionNames = extensions.data(),
  };
  const InstanceFunctions& vk = instance_.functions();
  if (vk.vkCreateDevice(physical_device_, &info, nullptr, &device_) != VK_SUCCESS) {
    // After a failure the output handle is not to be relied on, and the destructor destroys
    // whatever is not null.
    device_ = VK_NULL_HANDLE;
    return false;
  }

// Looks each function up by its own name for this device. Commands of extensions that were not
// enabled come back null, so callers check the extension flag first.
#define QOR_LOAD(name) \
  functions_.name = reinterpret_cast<PFN_##name>(vk.vkGetDeviceProcAddr(device_, #name));
  QOR_VULKAN_DEVICE_FUNCTIONS(QOR_LOAD)
#undef QOR_LOAD

  for (Queue& queue : queues_) functions_.vkGetDeviceQueue(device_, queue.family, 0, &queue.queue);
  return true;
}

}  // namespace qor::ui::vulkan
