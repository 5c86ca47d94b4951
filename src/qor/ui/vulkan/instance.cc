/*
 * Opens the system's Vulkan loader, makes an instance and fills a table of its functions, with
 * layer messages going to the log and to one process-wide observer. The order is fixed:
 * `OpenLoader` supplies `vkGetInstanceProcAddr`, through which `CreateInstance` finds the global
 * functions, settles layer and extensions, and then loads the rest. The destructor undoes whatever
 * part succeeded, so `Create` can simply drop a half-made object.
 */
#include "qor/ui/vulkan/instance.h"

#include <dlfcn.h>

#include <mutex>

#include "qor/logging/log.h"
#include "qor/ui/vulkan/enumerate.h"
#include "qor/ui/vulkan/flags.h"
#include "qor/ui/vulkan/layer_message.h"

namespace qor::ui::vulkan {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

std::mutex g_observer_mutex;
std::function<void(std::string_view)> g_observer;

// Returns `VK_FALSE` throughout, because `VK_TRUE` would make the layer abort the Vulkan call that
// caused the message.
VkBool32 OnLayerMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                        VkDebugUtilsMessageTypeFlagsEXT type,
                        const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  // General messages are the loader's remarks about other installed drivers, and performance hints.
  if (!(type & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT)) {
    QOR_LOG_DEBUG("Vulkan: {}", data->pMessage);
    return VK_FALSE;
  }
  const std::string message = LayerMessage(*data);
  if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    QOR_LOG_ERROR("Vulkan: {}", message);
  } else {
    QOR_LOG_WARN("Vulkan: {}", message);
  }
  // The lock stays held during the call, so once `SetMessageObserver` returns, the former observer
  // is no longer running. In return, an observer must not call `SetMessageObserver` or provoke
  // another layer message on its thread, as the mutex is not recursive.
  std::lock_guard lock(g_observer_mutex);
  if (g_observer) g_observer(message);
  return VK_FALSE;
}

// Serves twice: chained into the instance's creation info, and for the messenger made afterwards.
// Lower severities are not requested, so whatever is not an error in `OnLayerMessage` is a
// warning.
constexpr VkDebugUtilsMessengerCreateInfoEXT kMessengerInfo{
    .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
    .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
    .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                   VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
    .pfnUserCallback = OnLayerMessage,
};

}  // namespace

// Vulkan prescribes a null instance for looking up the functions that exist before there is one.
// `OpenLoader` must have succeeded first.
#define QOR_GLOBAL_FUNCTION(name) \
  reinterpret_cast<PFN_##name>(functions_.vkGetInstanceProcAddr(VK_NULL_HANDLE, #name))

std::unique_ptr<VulkanInstance> VulkanInstance::Create(bool with_surface) {
  std::unique_ptr<VulkanInstance> instance(new VulkanInstance);
  if (!instance->OpenLoader() || !instance->CreateInstance(with_surface)) return nullptr;
  return instance;
}

VulkanInstance::~VulkanInstance() {
  // The messenger is a child of the instance and has to go first.
  if (messenger_) functions_.vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
  if (instance_) functions_.vkDestroyInstance(instance_, nullptr);
}

void VulkanInstance::SetMessageObserver(std::function<void(std::string_view)> observer) {
  std::lock_guard lock(g_observer_mutex);
  g_observer = std::move(observer);
}

std::vector<VkPhysicalDevice> VulkanInstance::EnumeratePhysicalDevices() const {
  return Enumerate<VkPhysicalDevice>(functions_.vkEnumeratePhysicalDevices, instance_);
}

bool VulkanInstance::OpenLoader() {
  // Never closed: drivers leave threads and exit handlers behind.
  static void* const loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (loader) {
    functions_.vkGetInstanceProcAddr =
        reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  }
  // Also catches a library that opened but lacks the entry point. The static handle remembers a
  // failed `dlopen` too, so later calls fail without trying again.
  if (functions_.vkGetInstanceProcAddr) return true;
  QOR_LOG_ERROR("The Vulkan loader (libvulkan.so.1) is not installed");
  return false;
}

bool VulkanInstance::HasValidationLayer() const {
  return std::ranges::any_of(
      Enumerate<VkLayerProperties>(QOR_GLOBAL_FUNCTION(vkEnumerateInstanceLayerProperties)),
      [](const auto& layer) { return std::string_view(kValidationLayer) == layer.layerName; });
}

// Reads `validated_`, so `CreateInstance` settles that first. The returned pointers are string
// literals rather than entries of `available`, which dies with this call.
std::vector<const char*> VulkanInstance::ChooseExtensions(bool with_surface) {
  const auto available = Enumerate<VkExtensionProperties>(
      QOR_GLOBAL_FUNCTION(vkEnumerateInstanceExtensionProperties), nullptr);
  std::vector<const char*> names;
  const auto enable = [&](const char* name) {
    if (!HasExtension(available, name)) return false;
    names.push_back(name);
    return true;
  };
  extensions_.EXT_debug_utils = enable(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  extensions_.KHR_surface = with_surface && enable(VK_KHR_SURFACE_EXTENSION_NAME);
  if (extensions_.KHR_surface) {
    for (const char* name :
         {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"}) {
      enable(name);
    }
  }
  // Not looked up in `available`, since the null layer name there leaves out extensions that come
  // from an explicitly enabled layer, as this one does.
  if (validated_) names.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
  return names;
}

bool VulkanInstance::CreateInstance(bool with_surface) {
  if (FLAGS_vulkan_validation.Get()) {
    validated_ = HasValidationLayer();
    if (!validated_) QOR_LOG_WARN("The Vulkan validation layer is not installed");
  }
  const std::vector<const char*> extensions = ChooseExtensions(with_surface);
  const auto checks = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  const VkValidationFeaturesEXT validation{
      .sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT,
      // Covers the instance's own creation and destruction, where leaked objects are reported.
      .pNext = &kMessengerInfo,
      .enabledValidationFeatureCount = 1,
      .pEnabledValidationFeatures = &checks,
  };
  const VkApplicationInfo application{
      .sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
      .pEngineName = "qor",
      .apiVersion = kMaxApiVersion,
  };
  const VkInstanceCreateInfo info{
      .sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
      .pNext = validated_ ? &validation : nullptr,
      .pApplicationInfo = &application,
      .enabledLayerCount = validated_ ? 1u : 0u,
      .ppEnabledLayerNames = &kValidationLayer,
      .enabledExtensionCount = static_cast<uint32_t>(extensions.size()),
      .ppEnabledExtensionNames = extensions.data(),
  };
  const VkResult result = QOR_GLOBAL_FUNCTION(vkCreateInstance)(&info, nullptr, &instance_);
  if (result != VK_SUCCESS) {
    // Keeps the destructor from calling `vkDestroyInstance`, which has not been loaded at this
    // point.
    instance_ = VK_NULL_HANDLE;
    QOR_LOG_ERROR("No working Vulkan driver was found (result {})", static_cast<int>(result));
    return false;
  }

#define QOR_LOAD(name) \
  functions_.name =    \
      reinterpret_cast<PFN_##name>(functions_.vkGetInstanceProcAddr(instance_, #name));
  // Needs the new instance, because a null one yields global functions only. The destructor relies
  // on pointers loaded here.
  QOR_VULKAN_INSTANCE_FUNCTIONS(QOR_LOAD)
#undef QOR_LOAD

  if (validated_ && extensions_.EXT_debug_utils) {
    functions_.vkCreateDebugUtilsMessengerEXT(instance_, &kMessengerInfo, nullptr, &messenger_);
  }
  return true;
}

}  // namespace qor::ui::vulkan
