// A Vulkan layer that makes the driver look older than it is: its devices offer no
// VK_KHR_dynamic_rendering. The layer passes every other call down the chain untouched.
#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "tests/support/vulkan_layer.h"

namespace {

constexpr char kLayerName[] = "VK_LAYER_VN_older_driver";
constexpr char kHiddenExtension[] = VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME;

using test::layer::DispatchKey;
using test::layer::KeyOf;
using test::layer::LinkInfo;

// The next entry points down the chain for one instance. CreateInstance looks them up once, so
// later calls need no more than the map.
struct InstanceCalls {
  PFN_vkGetInstanceProcAddr get_proc_addr;
  PFN_vkDestroyInstance destroy;
  PFN_vkEnumerateDeviceExtensionProperties enumerate_device_extensions;
};

// Guards both maps. It is not recursive, so a function that holds it must not call
// InstanceCallsOf, which takes it as well.
std::mutex g_mutex;
// The loader gives an instance and its physical devices the same dispatch pointer, so a physical
// device finds its instance's entry here.
std::map<DispatchKey, InstanceCalls> g_instances;
std::map<DispatchKey, PFN_vkGetDeviceProcAddr> g_devices;

// Returns a copy, so that the lock is gone before the caller calls down the chain. A key that
// CreateInstance did not store makes at() throw.
InstanceCalls InstanceCallsOf(DispatchKey key) {
  std::lock_guard lock(g_mutex);
  return g_instances.at(key);
}

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* create_info,
                                              const VkAllocationCallbacks* allocator,
                                              VkInstance* instance) {
  auto* link = LinkInfo<VkLayerInstanceCreateInfo>(create_info->pNext,
                                                   VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO);
  if (!link) return VK_ERROR_INITIALIZATION_FAILED;
  const PFN_vkGetInstanceProcAddr next = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
  // A layer below reads this same structure, so the link moves on before the call down. Left as it
  // is, it would make that layer take itself for its own successor.
  link->u.pLayerInfo = link->u.pLayerInfo->pNext;
  // No instance exists yet, and vkCreateInstance is one of the few names that Vulkan lets one look
  // up with null.
  const auto create = reinterpret_cast<PFN_vkCreateInstance>(next(nullptr, "vkCreateInstance"));
  const VkResult result = create(create_info, allocator, instance);
  if (result != VK_SUCCESS) return result;
  std::lock_guard lock(g_mutex);
  g_instances[KeyOf(*instance)] = {
      next, reinterpret_cast<PFN_vkDestroyInstance>(next(*instance, "vkDestroyInstance")),
      reinterpret_cast<PFN_vkEnumerateDeviceExtensionProperties>(
          next(*instance, "vkEnumerateDeviceExtensionProperties"))};
  return result;
}

VKAPI_ATTR void VKAPI_CALL DestroyInstance(VkInstance instance,
                                           const VkAllocationCallbacks* allocator) {
  InstanceCallsOf(KeyOf(instance)).destroy(instance, allocator);
  std::lock_guard lock(g_mutex);
  g_instances.erase(KeyOf(instance));
}

VKAPI_ATTR VkResult VKAPI_CALL
EnumerateDeviceExtensionProperties(VkPhysicalDevice device, const char* layer_name, uint32_t* count,
                                   VkExtensionProperties* properties) {
  if (layer_name && std::strcmp(layer_name, kLayerName) == 0) {
    *count = 0;
    return VK_SUCCESS;
  }
  const InstanceCalls calls = InstanceCallsOf(KeyOf(device));
  // The driver's list is fetched in full even for a mere count, because its own count would
  // include the hidden extension.
  uint32_t offered = 0;
  VkResult result = calls.enumerate_device_extensions(device, layer_name, &offered, nullptr);
  if (result != VK_SUCCESS) return result;
  std::vector<VkExtensionProperties> extensions(offered);
  result = calls.enumerate_device_extensions(device, layer_name, &offered, extensions.data());
  if (result != VK_SUCCESS) return result;
  // The second call may write fewer entries than the first announced, and the unwritten ones must
  // not count.
  extensions.resize(offered);
  std::erase_if(extensions, [](const VkExtensionProperties& extension) {
    return std::strcmp(extension.extensionName, kHiddenExtension) == 0;
  });
  if (!properties) {
    *count = static_cast<uint32_t>(extensions.size());
    return VK_SUCCESS;
  }
  // With 100 extensions left after the filter and room for 40, 40 are copied and VK_INCOMPLETE
  // tells the caller that more exist; with room for 120, count drops to 100 and the result is
  // VK_SUCCESS.
  const uint32_t written = std::min(*count, static_cast<uint32_t>(extensions.size()));
  std::copy_n(extensions.begin(), written, properties);
  *count = written;
  return written < extensions.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physical_device,
                                            const VkDeviceCreateInfo* create_info,
                                            const VkAllocationCallbacks* allocator,
                                            VkDevice* device) {
  auto* link = LinkInfo<VkLayerDeviceCreateInfo>(create_info->pNext,
                                                 VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO);
  if (!link) return VK_ERROR_INITIALIZATION_FAILED;
  // Both pointers are read before the link moves on; afterwards it holds those meant for the layer
  // below.
  const PFN_vkGetInstanceProcAddr next_instance = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
  const PFN_vkGetDeviceProcAddr next_device = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
  link->u.pLayerInfo = link->u.pLayerInfo->pNext;
  const auto create =
      reinterpret_cast<PFN_vkCreateDevice>(next_instance(nullptr, "vkCreateDevice"));
  const VkResult result = create(physical_device, create_info, allocator, device);
  if (result != VK_SUCCESS) return result;
  std::lock_guard lock(g_mutex);
  g_devices[KeyOf(*device)] = next_device;
  return result;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetDeviceProcAddr(VkDevice device, const char* name);

VKAPI_ATTR void VKAPI_CALL DestroyDevice(VkDevice device, const VkAllocationCallbacks* allocator) {
  PFN_vkGetDeviceProcAddr next;
  {
    // The scope releases the mutex before the call down and before the second lock below, which
    // would otherwise deadlock.
    std::lock_guard lock(g_mutex);
    next = g_devices.at(KeyOf(device));
  }
  reinterpret_cast<PFN_vkDestroyDevice>(next(device, "vkDestroyDevice"))(device, allocator);
  std::lock_guard lock(g_mutex);
  g_devices.erase(KeyOf(device));
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetDeviceProcAddr(VkDevice device, const char* name) {
  if (std::strcmp(name, "vkGetDeviceProcAddr") == 0) {
    return reinterpret_cast<PFN_vkVoidFunction>(GetDeviceProcAddr);
  }
  if (std::strcmp(name, "vkDestroyDevice") == 0) {
    return reinterpret_cast<PFN_vkVoidFunction>(DestroyDevice);
  }
  std::lock_guard lock(g_mutex);
  // Device functions other than the two above come straight from the next layer, so calls through
  // them bypass this one.
  return g_devices.at(KeyOf(device))(device, name);
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetInstanceProcAddr(VkInstance instance,
                                                             const char* name) {
  const struct {
    const char* name;
    PFN_vkVoidFunction function;
  } kOwn[] = {
      {"vkGetInstanceProcAddr", reinterpret_cast<PFN_vkVoidFunction>(GetInstanceProcAddr)},
      {"vkCreateInstance", reinterpret_cast<PFN_vkVoidFunction>(CreateInstance)},
      {"vkDestroyInstance", reinterpret_cast<PFN_vkVoidFunction>(DestroyInstance)},
      {"vkEnumerateDeviceExtensionProperties",
       reinterpret_cast<PFN_vkVoidFunction>(EnumerateDeviceExtensionProperties)},
      {"vkCreateDevice", reinterpret_cast<PFN_vkVoidFunction>(CreateDevice)},
      {"vkGetDeviceProcAddr", reinterpret_cast<PFN_vkVoidFunction>(GetDeviceProcAddr)},
      {"vkDestroyDevice", reinterpret_cast<PFN_vkVoidFunction>(DestroyDevice)},
  };
  // Own names are matched before instance is looked at, because the loader asks for
  // vkCreateInstance with a null instance.
  for (const auto& own : kOwn) {
    if (std::strcmp(name, own.name) == 0) return own.function;
  }
  if (!instance) return nullptr;
  return InstanceCallsOf(KeyOf(instance)).get_proc_addr(instance, name);
}

}  // namespace

extern "C" VKAPI_ATTR VkResult VKAPI_CALL
vkNegotiateLoaderLayerInterfaceVersion(VkNegotiateLayerInterface* interface) {
  // Version 2 is the first in which the loader takes the entry points from this structure. A
  // loader that offers 5 is answered with 2, and then keeps to that.
  if (interface->loaderLayerInterfaceVersion < 2) return VK_ERROR_INITIALIZATION_FAILED;
  interface->loaderLayerInterfaceVersion = 2;
  interface->pfnGetInstanceProcAddr = GetInstanceProcAddr;
  interface->pfnGetDeviceProcAddr = GetDeviceProcAddr;
  interface->pfnGetPhysicalDeviceProcAddr = nullptr;
  return VK_SUCCESS;
}
