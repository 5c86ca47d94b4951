// A Vulkan layer that counts the objects that the process makes, of each kind, and writes the
// counts out each time a picture is presented, to the file that VN_VULKAN_OBJECT_REPORT names.
// Every call goes down the chain unchanged.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "tests/support/vulkan_layer.h"
#include "tests/support/vulkan_objects/kinds.h"

namespace {

using test::VulkanObjectKind;
using test::layer::DispatchKey;
using test::layer::KeyOf;
using test::layer::LinkInfo;

// Guards the two maps alone. It is held for a lookup or an update and given up before any call
// down the chain, so that threads making objects do not wait for each other's drivers calls.
std::mutex g_mutex;
// CreateInstance stores the next layer's lookup function here, and GetInstanceProcAddr passes on
// to it the names for which this layer has no function of its own.
std::map<DispatchKey, PFN_vkGetInstanceProcAddr> g_instances;
// The device whose dispatch key it is, since a queue's call is looked up for its device.
struct DeviceLink {
  // Kept beside the function because the lookup needs the device itself, while the handle in a
  // call may be a queue.
  VkDevice device;
  PFN_vkGetDeviceProcAddr next;
};
std::map<DispatchKey, DeviceLink> g_devices;

// Totals for the whole process, over all its devices. They are not lowered when an object is
// destroyed, so the difference of two lines tells what was made and not what is alive. Atomic, as
// the wrappers add to them without holding g_mutex.
std::atomic<uint64_t> g_counts[test::kVulkanObjectKindCount];
std::atomic<uint64_t> g_presents;

// The next layer's form of the call `name` for the device, or for a queue or command buffer of it.
template <typename Call, typename Handle>
Call Next(Handle handle, const char* name) {
  // Copied out, so that nothing refers into the map once the lock is gone.
  DeviceLink link;
  {
    std::lock_guard lock(g_mutex);
    // Throws for a device that CreateDevice has not recorded, so the handle must belong to a
    // device made through this layer.
    link = g_devices.at(KeyOf(handle));
  }
  // Nothing checks that `Call` is the true type of the call `name`; a mismatch would compile and
  // then pass the wrong arguments.
  return reinterpret_cast<Call>(link.next(link.device, name));
}

// Adds `made` objects of one kind, but only for VK_SUCCESS. Any other code adds nothing, including
// the positive ones that are not errors.
void Count(VkResult result, VulkanObjectKind kind, uint64_t made) {
  if (result == VK_SUCCESS) g_counts[kind] += made;
}

// A name as a template argument, so that each counted call is a function of its own.
template <size_t kSize>
struct CallName {
  // Not explicit, so that a string literal can stand directly as a template argument. kSize
  // includes the terminating null, which is copied too, since `text` is later passed on as a C
  // string.
  constexpr CallName(const char (&text)[kSize]) { std::copy_n(text, kSize, this->text); }
  char text[kSize];
};

// The shape that the plain create calls share, differing only in the info and the handle. The
// parameters and the calling convention must match Vulkan's own, because the pointers are cast to
// this type unchecked.
template <typename Info, typename Handle>
using CreateCall = VkResult(VKAPI_PTR*)(VkDevice, const Info*, const VkAllocationCallbacks*,
                                        Handle*);
template <typename Info>
using PipelinesCall = VkResult(VKAPI_PTR*)(VkDevice, VkPipelineCache, uint32_t, const Info*,
                                           const VkAllocationCallbacks*, VkPipeline*);
template <typename Info, typename Handle>
using AllocateCall = VkResult(VKAPI_PTR*)(VkDevice, const Info*, Handle*);

// vkCreate<Kind> and vkAllocateMemory: one object a call.
template <CallName kName, VulkanObjectKind kKind, typename Info, typename Handle>
VKAPI_ATTR VkResult VKAPI_CALL CountedCreate(VkDevice device, const Info* info,
                                             const VkAllocationCallbacks* allocator,
                                             Handle* handle) {
  // Looked up at every call, since one wrapper serves all devices and each may have its own next
  // function. An alias such as vkCreateRenderPass2KHR asks for that same name further down.
  const auto next = Next<CreateCall<Info, Handle>>(device, kName.text);
  const VkResult result = next(device, info, allocator, handle);
  Count(result, kKind, 1);
  return result;
}

template <CallName kName, typename Info>
VKAPI_ATTR VkResult VKAPI_CALL CountedPipelines(VkDevice device, VkPipelineCache cache,
                                                uint32_t count, const Info* infos,
                                                const VkAllocationCallbacks* allocator,
                                                VkPipeline* pipelines) {
  const auto next = Next<PipelinesCall<Info>>(device, kName.text);
  const VkResult result = next(device, cache, count, infos, allocator, pipelines);
  // One call makes a batch: a count of 8 that succeeds adds 8, whether or not a cache spared the
  // compiling.
  Count(result, test::kPipelines, count);
  return result;
}

// vkAllocateDescriptorSets and vkAllocateCommandBuffers, as many as the info asks for.
template <CallName kName, VulkanObjectKind kKind, typename Info, typename Handle, auto kCount>
VKAPI_ATTR VkResult VKAPI_CALL CountedAllocate(VkDevice device, const Info* info, Handle* handles) {
  const auto next = Next<AllocateCall<Info, Handle>>(device, kName.text);
  const VkResult result = next(device, info, handles);
  // kCount is a pointer to the member that holds the number, so one template serves both infos: a
  // descriptorSetCount of 4 adds 4 to the descriptor sets.
  Count(result, kKind, info->*kCount);
  return result;
}

// Appends one line with the picture's number and the totals so far. The columns follow the order
// of VulkanObjectKind, by which ReadVulkanObjectReport reads them back, so the enum and the names
// must change together.
void WriteReport(uint64_t present) {
  // Opened once, at the first present, and kept for the life of the process; later changes to the
  // environment have no effect. It is -1 when the variable is not set or the file cannot be
  // opened, and then no report is written. O_APPEND keeps the lines that are already there.
  static const int file = [] {
    const char* path = std::getenv(test::kVulkanObjectReportVariable);
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (file < 0) return;
  // Long enough for the largest numbers: "present " and 20 digits make 28 characters, and 22 kinds
  // at a space and 20 digits make 462, so 490 and the newline. A longer list of kinds has to be
  // checked against this.
  char line[1024];
  int size =
      std::snprintf(line, sizeof(line), "present %llu", static_cast<unsigned long long>(present));
  for (const auto& count : g_counts) {
    size += std::snprintf(line + size, sizeof(line) - size, " %llu",
                          static_cast<unsigned long long>(count.load()));
  }
  // Takes the place of the terminating null, which is not needed because write goes by the size.
  line[size++] = '\n';
  // One write a line, so that the lines of two presenting threads never mix.
  [[maybe_unused]] const ssize_t written = write(file, line, size);
}

// Counts the present after the next layer has returned, and whatever its result was. The first
// call writes "present 1", with everything made before it and during it.
VKAPI_ATTR VkResult VKAPI_CALL QueuePresent(VkQueue queue, const VkPresentInfoKHR* info) {
  const auto next = Next<PFN_vkQueuePresentKHR>(queue, "vkQueuePresentKHR");
  const VkResult result = next(queue, info);
  // The increment gives each call a number of its own, even when two queues present at once.
  WriteReport(++g_presents);
  return result;
}

struct OwnCall {
  std::string_view name;
  PFN_vkVoidFunction function;
};

// Brings a function to the one pointer type that the tables hold and the loader expects. The
// caller casts it back to the type of the Vulkan call, so the function's signature has to be
// exactly that.
template <auto kFunction>
constexpr PFN_vkVoidFunction Own() {
  return reinterpret_cast<PFN_vkVoidFunction>(kFunction);
}

// The counted calls of a device, each under each name that it is asked for by.
const OwnCall kCountedCalls[] = {
    {"vkCreateGraphicsPipelines",
     Own<&CountedPipelines<"vkCreateGraphicsPipelines", VkGraphicsPipelineCreateInfo>>()},
    {"vkCreateComputePipelines",
     Own<&CountedPipelines<"vkCreateComputePipelines", VkComputePipelineCreateInfo>>()},
    {"vkCreateShaderModule", Own<&CountedCreate<"vkCreateShaderModule", test::kShaderModules,
                                                VkShaderModuleCreateInfo, VkShaderModule>>()},
    {"vkCreatePipelineLayout", Own<&CountedCreate<"vkCreatePipelineLayout", test::kPipelineLayouts,
                                                  VkPipelineLayoutCreateInfo, VkPipelineLayout>>()},
    {"vkCreateDescriptorSetLayout",
     Own<&CountedCreate<"vkCreateDescriptorSetLayout", test::kDescriptorSetLayouts,
                        VkDescriptorSetLayoutCreateInfo, VkDescriptorSetLayout>>()},
    {"vkCreateDescriptorUpdateTemplate",
     Own<&CountedCreate<"vkCreateDescriptorUpdateTemplate", test::kDescriptorUpdateTemplates,
                        VkDescriptorUpdateTemplateCreateInfo, VkDescriptorUpdateTemplate>>()},
    {"vkCreateDescriptorUpdateTemplateKHR",
     Own<&CountedCreate<"vkCreateDescriptorUpdateTemplateKHR", test::kDescriptorUpdateTemplates,
                        VkDescriptorUpdateTemplateCreateInfo, VkDescriptorUpdateTemplate>>()},
    {"vkCreateDescriptorPool", Own<&CountedCreate<"vkCreateDescriptorPool", test::kDescriptorPools,
                                                  VkDescriptorPoolCreateInfo, VkDescriptorPool>>()},
    {"vkAllocateDescriptorSets",
     Own<&CountedAllocate<"vkAllocateDescriptorSets", test::kDescriptorSets,
                          VkDescriptorSetAllocateInfo, VkDescriptorSet,
                          &VkDescriptorSetAllocateInfo::descriptorSetCount>>()},
    {"vkCreateSampler",
     Own<&CountedCreate<"vkCreateSampler", test::kSamplers, VkSamplerCreateInfo, VkSampler>>()},
    {"vkCreateImage",
     Own<&CountedCreate<"vkCreateImage", test::kImages, VkImageCreateInfo, VkImage>>()},
    {"vkCreateImageView", Own<&CountedCreate<"vkCreateImageView", test::kImageViews,
                                             VkImageViewCreateInfo, VkImageView>>()},
    {"vkCreateBuffer",
     Own<&CountedCreate<"vkCreateBuffer", test::kBuffers, VkBufferCreateInfo, VkBuffer>>()},
    {"vkCreateBufferView", Own<&CountedCreate<"vkCreateBufferView", test::kBufferViews,
                                              VkBufferViewCreateInfo, VkBufferView>>()},
    {"vkAllocateMemory", Own<&CountedCreate<"vkAllocateMemory", test::kMemoryAllocations,
                                            VkMemoryAllocateInfo, VkDeviceMemory>>()},
    {"vkCreateFramebuffer", Own<&CountedCreate<"vkCreateFramebuffer", test::kFramebuffers,
                                               VkFramebufferCreateInfo, VkFramebuffer>>()},
    {"vkCreateRenderPass", Own<&CountedCreate<"vkCreateRenderPass", test::kRenderPasses,
                                              VkRenderPassCreateInfo, VkRenderPass>>()},
    {"vkCreateRenderPass2", Own<&CountedCreate<"vkCreateRenderPass2", test::kRenderPasses,
                                               VkRenderPassCreateInfo2, VkRenderPass>>()},
    {"vkCreateRenderPass2KHR", Own<&CountedCreate<"vkCreateRenderPass2KHR", test::kRenderPasses,
                                                  VkRenderPassCreateInfo2, VkRenderPass>>()},
    {"vkCreateQueryPool", Own<&CountedCreate<"vkCreateQueryPool", test::kQueryPools,
                                             VkQueryPoolCreateInfo, VkQueryPool>>()},
    {"vkCreateCommandPool", Own<&CountedCreate<"vkCreateCommandPool", test::kCommandPools,
                                               VkCommandPoolCreateInfo, VkCommandPool>>()},
    {"vkAllocateCommandBuffers",
     Own<&CountedAllocate<"vkAllocateCommandBuffers", test::kCommandBuffers,
                          VkCommandBufferAllocateInfo, VkCommandBuffer,
                          &VkCommandBufferAllocateInfo::commandBufferCount>>()},
    {"vkCreateFence",
     Own<&CountedCreate<"vkCreateFence", test::kFences, VkFenceCreateInfo, VkFence>>()},
    {"vkCreateSemaphore", Own<&CountedCreate<"vkCreateSemaphore", test::kSemaphores,
                                             VkSemaphoreCreateInfo, VkSemaphore>>()},
    {"vkCreateEvent",
     Own<&CountedCreate<"vkCreateEvent", test::kEvents, VkEventCreateInfo, VkEvent>>()},
    {"vkCreatePipelineCache", Own<&CountedCreate<"vkCreatePipelineCache", test::kPipelineCaches,
                                                 VkPipelineCacheCreateInfo, VkPipelineCache>>()},
    {"vkQueuePresentKHR", Own<&QueuePresent>()},
};

// Null for a name that is not counted. The search through the table happens when a pointer is
// asked for, not each time the function behind it is called.
PFN_vkVoidFunction CountedCall(const char* name) {
  for (const OwnCall& call : kCountedCalls) {
    if (call.name == name) return call.function;
  }
  return nullptr;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* create_info,
                                              const VkAllocationCallbacks* allocator,
                                              VkInstance* instance) {
  // The loader puts the link into the create info's chain. Without it there is no next layer to
  // call, so the creation fails.
  auto* link = LinkInfo<VkLayerInstanceCreateInfo>(create_info->pNext,
                                                   VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO);
  if (!link) return VK_ERROR_INITIALIZATION_FAILED;
  // Must be read before the link is moved on, after which pLayerInfo belongs to the next layer.
  const PFN_vkGetInstanceProcAddr next = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
  // The next layer searches the same chain and takes what it finds as its own link. Without this
  // step it would find this layer's entry and call itself.
  link->u.pLayerInfo = link->u.pLayerInfo->pNext;
  const auto create = reinterpret_cast<PFN_vkCreateInstance>(next(nullptr, "vkCreateInstance"));
  const VkResult result = create(create_info, allocator, instance);
  // After a failure the handle need not be valid, so no key may be read from it.
  if (result != VK_SUCCESS) return result;
  std::lock_guard lock(g_mutex);
  g_instances[KeyOf(*instance)] = next;
  return result;
}

// Returns a copy of the pointer, with the lock given up again before the caller uses it. Throws
// for a key that CreateInstance has not stored.
PFN_vkGetInstanceProcAddr NextOfInstance(DispatchKey key) {
  std::lock_guard lock(g_mutex);
  return g_instances.at(key);
}

VKAPI_ATTR void VKAPI_CALL DestroyInstance(VkInstance instance,
                                           const VkAllocationCallbacks* allocator) {
  const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(
      NextOfInstance(KeyOf(instance))(instance, "vkDestroyInstance"));
  destroy(instance, allocator);
  std::lock_guard lock(g_mutex);
  g_instances.erase(KeyOf(instance));
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physical_device,
                                            const VkDeviceCreateInfo* create_info,
                                            const VkAllocationCallbacks* allocator,
                                            VkDevice* device) {
  auto* link = LinkInfo<VkLayerDeviceCreateInfo>(create_info->pNext,
                                                 VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO);
  if (!link) return VK_ERROR_INITIALIZATION_FAILED;
  // The link carries two lookups: the instance's finds vkCreateDevice itself, and the device's is
  // stored for every later call on the new device. Both are read before the link moves on.
  const PFN_vkGetInstanceProcAddr next_instance = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
  const PFN_vkGetDeviceProcAddr next_device = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
  link->u.pLayerInfo = link->u.pLayerInfo->pNext;
  const auto create =
      reinterpret_cast<PFN_vkCreateDevice>(next_instance(nullptr, "vkCreateDevice"));
  const VkResult result = create(physical_device, create_info, allocator, device);
  if (result != VK_SUCCESS) return result;
  std::lock_guard lock(g_mutex);
  // Assigned rather than inserted, so that a new device whose key was in use before replaces the
  // old entry.
  g_devices[KeyOf(*device)] = {*device, next_device};
  return result;
}

VKAPI_ATTR void VKAPI_CALL DestroyDevice(VkDevice device, const VkAllocationCallbacks* allocator) {
  Next<PFN_vkDestroyDevice>(device, "vkDestroyDevice")(device, allocator);
  std::lock_guard lock(g_mutex);
  g_devices.erase(KeyOf(device));
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetDeviceProcAddr(VkDevice device, const char* name) {
  // Answers with itself, so that a program which fetches this function again and looks up its
  // calls through it still gets the counted ones.
  if (std::strcmp(name, "vkGetDeviceProcAddr") == 0) {
    return reinterpret_cast<PFN_vkVoidFunction>(GetDeviceProcAddr);
  }
  if (std::strcmp(name, "vkDestroyDevice") == 0) {
    return reinterpret_cast<PFN_vkVoidFunction>(DestroyDevice);
  }
  // Asked even for a counted name, as only the chain knows whether the device has the call.
  const PFN_vkVoidFunction next = Next<PFN_vkVoidFunction>(device, name);
  // A call that the device lacks stays missing.
  const PFN_vkVoidFunction counted = CountedCall(name);
  // vkCreateImage gives the counted form and vkCmdDraw the next layer's own. For a name that gives
  // null further down, the result is null even if the table has it.
  return next && counted ? counted : next;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetInstanceProcAddr(VkInstance instance,
                                                             const char* name) {
  // Searched before the instance is looked at, because vkCreateInstance is asked for while there
  // is none yet. The counted calls are not in this list: GetDeviceProcAddr gives them out.
  const OwnCall kOwn[] = {
      {"vkGetInstanceProcAddr", Own<&GetInstanceProcAddr>()},
      {"vkCreateInstance", Own<&CreateInstance>()},
      {"vkDestroyInstance", Own<&DestroyInstance>()},
      {"vkCreateDevice", Own<&CreateDevice>()},
      {"vkGetDeviceProcAddr", Own<&GetDeviceProcAddr>()},
      {"vkDestroyDevice", Own<&DestroyDevice>()},
  };
  for (const OwnCall& own : kOwn) {
    if (own.name == name) return own.function;
  }
  // Without an instance there is no key, and so no next layer to ask.
  if (!instance) return nullptr;
  return NextOfInstance(KeyOf(instance))(instance, name);
}

}  // namespace

// The loader finds this function by its name, hence the C linkage, and learns from it the layer's
// two lookup functions.
extern "C" VKAPI_ATTR VkResult VKAPI_CALL
vkNegotiateLoaderLayerInterfaceVersion(VkNegotiateLayerInterface* interface) {
  // The negotiation begins with version 2 of the interface, so a loader that offers less cannot
  // use what is filled in below.
  if (interface->loaderLayerInterfaceVersion < 2) return VK_ERROR_INITIALIZATION_FAILED;
  // Settles on 2 even when the loader offers more, which keeps it to the rules this layer is
  // written for.
  interface->loaderLayerInterfaceVersion = 2;
  interface->pfnGetInstanceProcAddr = GetInstanceProcAddr;
  interface->pfnGetDeviceProcAddr = GetDeviceProcAddr;
  // Null says that the layer has no calls on physical devices of its own to offer through this
  // lookup.
  interface->pfnGetPhysicalDeviceProcAddr = nullptr;
  return VK_SUCCESS;
}
