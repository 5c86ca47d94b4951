// The making of the instance and the device.

#include <algorithm>

#include "prismark/gfx/vulkan/backend.h"
#include "prismark/gfx/vulkan/surface.h"
#include "qor/ui/vulkan/constant_buffers.h"
#include "qor/ui/vulkan/enumerate.h"
#include "qor/ui/vulkan/layer_message.h"

namespace prismark::gfx {
namespace {

using qor::ui::vulkan::Enumerate;
using qor::ui::vulkan::HasExtension;

// A variable and not a literal in the call, because Vulkan takes the address of an array of names,
// here an array of one.
constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Enabled where the adapter offers them: the guest's shaders and the effects use them all.
constexpr std::array kWantedFeatures{
    &VkPhysicalDeviceFeatures::robustBufferAccess,
    &VkPhysicalDeviceFeatures::fullDrawIndexUint32,
    &VkPhysicalDeviceFeatures::independentBlend,
    &VkPhysicalDeviceFeatures::sampleRateShading,
    &VkPhysicalDeviceFeatures::drawIndirectFirstInstance,
    &VkPhysicalDeviceFeatures::depthClamp,
    &VkPhysicalDeviceFeatures::depthBiasClamp,
    &VkPhysicalDeviceFeatures::fillModeNonSolid,
    &VkPhysicalDeviceFeatures::samplerAnisotropy,
    &VkPhysicalDeviceFeatures::textureCompressionBC,
    &VkPhysicalDeviceFeatures::occlusionQueryPrecise,
    &VkPhysicalDeviceFeatures::vertexPipelineStoresAndAtomics,
    &VkPhysicalDeviceFeatures::fragmentStoresAndAtomics,
    &VkPhysicalDeviceFeatures::shaderImageGatherExtended,
    &VkPhysicalDeviceFeatures::shaderStorageImageExtendedFormats,
    &VkPhysicalDeviceFeatures::shaderStorageImageWriteWithoutFormat,
    &VkPhysicalDeviceFeatures::shaderStorageBufferArrayDynamicIndexing,
    &VkPhysicalDeviceFeatures::shaderClipDistance,
    &VkPhysicalDeviceFeatures::shaderCullDistance,
};

// The null layer name asks for the extensions of the driver itself and of implicit layers.
std::vector<VkExtensionProperties> DeviceExtensions(VkPhysicalDevice adapter) {
  return Enumerate<VkExtensionProperties>(vkEnumerateDeviceExtensionProperties, adapter, nullptr);
}

// What Examine learns about a usable adapter, kept so that ChooseAdapter need not query it again.
struct Candidate {
  VkPhysicalDevice adapter;
  VkPhysicalDeviceProperties properties;
  uint32_t queue_family;
  // How many low bits of a timestamp count in this queue family; 0 if it cannot write any.
  uint32_t timestamp_bits;
};

// Empty for an adapter that the layer cannot run on.
std::optional<Candidate> Examine(VkPhysicalDevice adapter) {
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(adapter, &properties);
  VkPhysicalDeviceFeatures features;
  vkGetPhysicalDeviceFeatures(adapter, &features);
  // Versions are packed with the major number in the higher bits, so a plain comparison orders
  // them, and any 1.2 patch release passes. These are the hard requirements; the other features
  // may be absent.
  if (properties.apiVersion < VK_API_VERSION_1_2 || !features.independentBlend ||
      !HasExtension(DeviceExtensions(adapter), VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME)) {
    return std::nullopt;
  }
  const auto families =
      Enumerate<VkQueueFamilyProperties>(vkGetPhysicalDeviceQueueFamilyProperties, adapter);
  constexpr VkQueueFlags kNeeded = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
  // Takes the first family that has both graphics and compute, since the device gets a single
  // queue for all work.
  for (uint32_t i = 0; i < families.size(); ++i) {
    if ((families[i].queueFlags & kNeeded) == kNeeded) {
      return Candidate{adapter, properties, i, families[i].timestampValidBits};
    }
  }
  return std::nullopt;
}

// Higher is better: 3 for a discrete GPU, 2 for an integrated one, 1 for a virtual one. Other
// types, such as a software driver, are not found, so find returns the end and the rank is 0. They
// can still be chosen, but only if nothing better is there.
int Rank(const Candidate& candidate) {
  constexpr std::array kBestFirst{VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU,
                                  VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
                                  VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU};
  return static_cast<int>(kBestFirst.end() -
                          std::ranges::find(kBestFirst, candidate.properties.deviceType));
}

}  // namespace

bool Backend::CreateInstance(const DeviceDesc& desc) {
  const auto offered =
      Enumerate<VkExtensionProperties>(vkEnumerateInstanceExtensionProperties, nullptr);
  // Enables an extension only if it is offered, and tells whether it did. An unknown name in the
  // list would make vkCreateInstance fail.
  const auto enable = [&](const char* name) {
    if (!HasExtension(offered, name)) return false;
    instance_extensions_.push_back(name);
    return true;
  };
  // The window-system extensions depend on the surface extension, so they are tried only with it.
  // Either may be absent; CanPresentWith answers for each later.
  if (enable(VK_KHR_SURFACE_EXTENSION_NAME)) {
    enable(kX11SurfaceExtension);
    enable(kWaylandSurfaceExtension);
  }
  const bool debug_utils =
      (desc.debug_names || desc.validation) && enable(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  // Added without a look at the offered list: that was asked for with no layer name, while this
  // extension comes from the validation layer.
  if (desc.validation) instance_extensions_.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);

  // Synchronization validation is off by default in the layer and has to be asked for.
  const auto synchronization = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  const VkValidationFeaturesEXT validation{
      .sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT,
      .enabledValidationFeatureCount = 1,
      .pEnabledValidationFeatures = &synchronization,
  };
  const VkApplicationInfo application{
      .sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
      .pEngineName = "Prismark",
      .apiVersion = VK_API_VERSION_1_2,
  };
  // The structures and arrays it points to are locals or members that live until the call below
  // returns. With a layer count of 0 the name pointer is ignored.
  const VkInstanceCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
      .pNext = desc.validation ? &validation : nullptr,
      .pApplicationInfo = &application,
      .enabledLayerCount = desc.validation ? 1u : 0u,
      .ppEnabledLayerNames = &kValidationLayer,
      .enabledExtensionCount = static_cast<uint32_t>(instance_extensions_.size()),
      .ppEnabledExtensionNames = instance_extensions_.data(),
  };
  // If validation is requested but its layer is not installed, the call fails here and no backend
  // is made.
  if (!Check(vkCreateInstance(&info, nullptr, &instance_), "instance")) return false;
  if (debug_utils) CreateMessenger();
  return true;
}

// Sends the validation layer's errors to the message callback and loads the function that names
// objects. It runs after vkCreateInstance, so it hears nothing of that call.
void Backend::CreateMessenger() {
  const VkDebugUtilsMessengerCreateInfoEXT info{
      .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
      .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
      .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
      .pfnUserCallback = [](VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
                            const VkDebugUtilsMessengerCallbackDataEXT* data,
                            void* self) -> VkBool32 {
        // Vulkan passes back the pointer given as pUserData. The backend outlives the messenger,
        // because its destructor destroys the messenger before the members go.
        const MessageCallback& callback = static_cast<Backend*>(self)->on_message_;
        if (callback) {
          callback(Severity::kValidation, qor::ui::vulkan::LayerMessage(*data), "validation");
        }
        // VK_TRUE would make the layer abort the Vulkan call that caused the message.
        return VK_FALSE;
      },
      .pUserData = this,
  };
  const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
      vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
  // A failure is reported but does not stop the creation of the backend; objects then simply stay
  // unnamed.
  if (!Check(create(instance_, &info, nullptr, &messenger_), "debug messenger")) return;
  set_name_ = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
      vkGetInstanceProcAddr(instance_, "vkSetDebugUtilsObjectNameEXT"));
}

// Takes the adapter with the given index if it is fit, and otherwise the best of all. A negative
// index means no preference and gives no warning.
bool Backend::ChooseAdapter(int32_t index) {
  const auto adapters = Enumerate<VkPhysicalDevice>(vkEnumeratePhysicalDevices, instance_);
  std::optional<Candidate> chosen;
  if (index >= 0) {
    if (static_cast<size_t>(index) < adapters.size()) chosen = Examine(adapters[index]);
    if (!chosen) {
      Report(Severity::kWarning,
             fmt::format("adapter {} is missing or unfit: choosing one", index));
    }
  }
  if (!chosen) {
    for (VkPhysicalDevice adapter : adapters) {
      const auto candidate = Examine(adapter);
      // The strict comparison keeps the first of equals: with ranks 2, 3 and 3 the second adapter
      // wins. The first fit adapter is taken whatever its rank.
      if (candidate && (!chosen || Rank(*candidate) > Rank(*chosen))) chosen = candidate;
    }
  }
  if (!chosen) return Refuse("device", "no adapter has Vulkan 1.2 with dynamic rendering");

  adapter_ = chosen->adapter;
  properties_ = chosen->properties;
  queue_family_ = chosen->queue_family;
  // With 36 valid bits the shift is 28, which leaves the low 36 bits set; with 64 it is 0 and all
  // bits stay. No valid bits would mean a shift by 64, which is undefined in C++, hence the
  // separate case.
  timestamp_mask_ = chosen->timestamp_bits ? UINT64_MAX >> (64 - chosen->timestamp_bits) : 0;
  return true;
}

// Makes the device with one queue and the wanted features that the adapter has, then records in
// info_ what was really enabled. It relies on the adapter, queue family, timestamp mask and
// set_name_ from the earlier stages.
bool Backend::CreateDevice(const DeviceDesc& desc) {
  VkPhysicalDeviceVulkan12Features offered12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  VkPhysicalDeviceFeatures2 offered{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &offered12};
  // One call fills both structures, as offered12 is chained to offered.
  vkGetPhysicalDeviceFeatures2(adapter_, &offered);

  VkPhysicalDeviceFeatures features{};
  // Copies the wanted features that are offered and leaves the others off, since asking for one
  // that is not offered makes vkCreateDevice fail.
  for (const auto feature : kWantedFeatures) features.*feature = offered.features.*feature;
  VkPhysicalDeviceDynamicRenderingFeatures dynamic_rendering{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES,
      .dynamicRendering = VK_TRUE,
  };
  // Dynamic rendering and host query reset are asked for outright: Examine has checked for the
  // extension that brings the first, and Vulkan 1.2 requires the second. The others are enabled
  // only where offered, and 16-bit floats only if the caller wants them too.
  const VkPhysicalDeviceVulkan12Features features12{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
      .pNext = &dynamic_rendering,
      .samplerMirrorClampToEdge = offered12.samplerMirrorClampToEdge,
      .shaderFloat16 = desc.shader_float16 && offered12.shaderFloat16,
      .scalarBlockLayout = offered12.scalarBlockLayout,
      .uniformBufferStandardLayout = offered12.uniformBufferStandardLayout,
      .hostQueryReset = VK_TRUE,
  };

  std::vector<const char*> extensions{VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME};
  // The swap chain extension depends on the instance's surface extension, so both are needed.
  // Without them the device still works, but cannot present.
  has_swap_chains_ =
      std::ranges::count(instance_extensions_, std::string_view(VK_KHR_SURFACE_EXTENSION_NAME)) &&
      HasExtension(DeviceExtensions(adapter_), VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  if (has_swap_chains_) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  // The caller's extensions are not checked first, so one that the adapter lacks makes the
  // creation fail. The pointers borrow from desc, which outlives the call.
  for (const std::string& name : desc.extensions) extensions.push_back(name.c_str());

  const float priority = 1;
  const VkDeviceQueueCreateInfo queue{
      .sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
      .queueFamilyIndex = queue_family_,
      .queueCount = 1,
      .pQueuePriorities = &priority,
  };
  // The core features go in pEnabledFeatures, so the chain must not hold a
  // VkPhysicalDeviceFeatures2 as well; Vulkan allows only one of the two.
  const VkDeviceCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
      .pNext = &features12,
      .queueCreateInfoCount = 1,
      .pQueueCreateInfos = &queue,
      .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
      .ppEnabledExtensionNames = extensions.data(),
      .pEnabledFeatures = &features,
  };
  if (!Check(vkCreateDevice(adapter_, &info, nullptr, &device_), "device")) return false;

  // Loaded under their KHR names, because the functions became core only in Vulkan 1.3.
  begin_rendering_ = reinterpret_cast<PFN_vkCmdBeginRenderingKHR>(
      vkGetDeviceProcAddr(device_, "vkCmdBeginRenderingKHR"));
  end_rendering_ = reinterpret_cast<PFN_vkCmdEndRenderingKHR>(
      vkGetDeviceProcAddr(device_, "vkCmdEndRenderingKHR"));
  // GetSampler reads this to decide whether mirror-once addressing must fall back to plain
  // mirroring.
  mirror_once_ = features12.samplerMirrorClampToEdge;
  const bool is_software = properties_.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  // A software driver filters anisotropically at a fraction of its speed, and older ones put
  // texels of the wrong place into the picture (the letters of an atlas lose strokes and gain
  // their neighbours'), so it filters trilinearly.
  const bool anisotropic = features.samplerAnisotropy && !is_software;
  // A max_anisotropy of 1 is how GetSampler learns to leave anisotropy off, which it must where
  // the feature is not enabled. FormatFeatures likewise relies on texture_compression_bc to hide
  // compressed formats.
  info_ = {
      .adapter_name = properties_.deviceName,
      .vendor_id = properties_.vendorID,
      .is_software = is_software,
      .api_version = VK_API_VERSION_1_2,
      .max_texture_2d_size = limits().maxImageDimension2D,
      .max_anisotropy = anisotropic ? static_cast<uint32_t>(limits().maxSamplerAnisotropy) : 1,
      .max_storage_buffer_range = limits().maxStorageBufferRange,
      .storage_buffer_alignment = static_cast<uint32_t>(limits().minStorageBufferOffsetAlignment),
      .max_vertex_output_components = limits().maxVertexOutputComponents,
      .max_fragment_input_components = limits().maxFragmentInputComponents,
      .constants_in_storage_buffers = qor::ui::vulkan::ConstantsInStorageBuffers(
          properties_.vendorID, properties_.deviceType, properties_.driverVersion),
      .features = {.wireframe = features.fillModeNonSolid != 0,
                   .depth_clamp = features.depthClamp != 0,
                   .depth_bias_clamp = features.depthBiasClamp != 0,
                   .sample_rate_shading = features.sampleRateShading != 0,
                   .texture_compression_bc = features.textureCompressionBC != 0,
                   .occlusion_queries = features.occlusionQueryPrecise != 0,
                   .duration_queries = timestamp_mask_ != 0,
                   .shader_float16 = features12.shaderFloat16 != 0,
                   .debug_names = set_name_ != nullptr},
  };
  return true;
}

}  // namespace prismark::gfx
