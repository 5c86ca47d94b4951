/*
 * Declares the object that owns the Vulkan instance, device, allocator and shared services of the
 * graphics layer. Create fills it in stages, and the accessors only read what those stages left
 * behind, so they are meaningful once it has returned a backend. Other objects reach the queue,
 * heap, pools and caches through it, and report their errors through Refuse, Check and Created,
 * which return a bool that the caller can pass on.
 */
#pragma once

#include <fmt/format.h>
#include <vulkan/vulkan_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>

#include "prismark/gfx/render_device.h"
#include "prismark/gfx/vulkan/binding_layout.h"
#include "prismark/gfx/vulkan/compile_pool.h"
#include "prismark/gfx/vulkan/host_memory.h"
#include "prismark/gfx/vulkan/query_slots.h"
#include "prismark/gfx/vulkan/queue.h"

// Declared here so that users of this header need not include the large VMA header.
struct VmaAllocator_T;

namespace prismark::gfx {

// The Vulkan device and the services that all of its objects share; the last object to go takes
// it along. Private to the layer.
class Backend final : public RefCounted {
 public:
  static Ref<Backend> Create(const DeviceDesc& desc);
  ~Backend() override;

  VkInstance instance() const { return instance_; }
  VkPhysicalDevice adapter() const { return adapter_; }
  VkDevice device() const { return device_; }
  VmaAllocator_T* allocator() const { return allocator_; }
  uint32_t queue_family() const { return queue_family_; }
  const DeviceInfo& info() const { return info_; }
  const VkPhysicalDeviceProperties& properties() const { return properties_; }
  const VkPhysicalDeviceLimits& limits() const { return properties_.limits; }
  uint64_t timestamp_mask() const { return timestamp_mask_; }
  bool mirror_once() const { return mirror_once_; }
  // Whether the instance has this window-system extension, and the device can present.
  bool CanPresentWith(std::string_view surface_extension) const;
  VkFormatFeatureFlags FormatFeatures(Format format) const;

  // These four dereference pointers that CreateServices sets, so they must not be called before it
  // has run.
  Queue& queue() { return *queue_; }
  DynamicHeap& dynamic_heap() { return *dynamic_heap_; }
  CompilePool& compile_pool() { return *compile_pool_; }
  QuerySlots& query_slots(QueryType type) { return *query_slots_[static_cast<size_t>(type)]; }
  // Both are made once for each description and live as long as the device. Null on failure.
  BindingLayout* GetBindingLayout(const BindingLayoutDesc& desc);
  VkSampler GetSampler(const SamplerDesc& desc);
  VkSampler point_sampler() const { return point_sampler_; }

  // Goes through a loaded pointer because dynamic rendering is an extension in Vulkan 1.2, the
  // version this device is made for.
  void BeginRendering(VkCommandBuffer commands, const VkRenderingInfo& info) const {
    begin_rendering_(commands, &info);
  }
  void EndRendering(VkCommandBuffer commands) const { end_rendering_(commands); }

  void Report(Severity severity, std::string_view message,
              std::source_location where = std::source_location::current()) const;
  // Reports "subject: problem" as an error and returns false.
  bool Refuse(std::string_view subject, std::string_view problem,
              std::source_location where = std::source_location::current()) const;
  // Reports a failed Vulkan call.
  bool Check(VkResult result, std::string_view subject,
             std::source_location where = std::source_location::current()) const;
  // `Check` for a call that makes an object; these are counted.
  bool Created(VkResult result, std::string_view subject,
               std::source_location where = std::source_location::current());
  uint64_t objects_created() const { return objects_created_; }
  void SetName(VkObjectType type, void* handle, const std::string& name) const;

 private:
  // Only stores the callback, so that the stages below can already report their errors.
  explicit Backend(MessageCallback on_message) : on_message_(std::move(on_message)) {}
  bool CreateInstance(const DeviceDesc& desc);
  void CreateMessenger();
  bool ChooseAdapter(int32_t index);
  bool CreateDevice(const DeviceDesc& desc);
  bool CreateAllocator();
  bool CreateServices(const DeviceDesc& desc);

  MessageCallback on_message_;
  // Borrowed pointers: the names must outlive the backend. CreateDevice and CanPresentWith search
  // the list after the instance is made.
  std::vector<const char*> instance_extensions_;
  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkPhysicalDevice adapter_ = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties_{};
  uint32_t queue_family_ = 0;
  // The valid low bits of a timestamp; 0 if the queue family has no timestamps.
  uint64_t timestamp_mask_ = 0;
  bool mirror_once_ = false;
  // True if both the instance's surface extension and the device's swap chain extension are
  // enabled.
  bool has_swap_chains_ = false;
  // Filled at the end of CreateDevice, from the features that were enabled, not those merely
  // offered.
  DeviceInfo info_;
  VkDevice device_ = VK_NULL_HANDLE;
  VmaAllocator_T* allocator_ = nullptr;
  PFN_vkCmdBeginRenderingKHR begin_rendering_ = nullptr;
  PFN_vkCmdEndRenderingKHR end_rendering_ = nullptr;
  // Null without debug utils, which SetName takes as a sign to do nothing.
  PFN_vkSetDebugUtilsObjectNameEXT set_name_ = nullptr;
  // Atomic, so that threads can create objects at once without losing a count.
  std::atomic<uint64_t> objects_created_ = 0;

  std::unique_ptr<Queue> queue_;
  std::unique_ptr<DynamicHeap> dynamic_heap_;
  std::unique_ptr<CompilePool> compile_pool_;
  std::array<std::unique_ptr<QuerySlots>, 2> query_slots_;

  // Guards the two maps below. point_sampler_ is written once, during creation, and is read
  // without the lock.
  std::mutex cache_mutex_;
  std::map<BindingLayoutDesc, std::unique_ptr<BindingLayout>> binding_layouts_;
  std::map<SamplerDesc, VkSampler> samplers_;
  VkSampler point_sampler_ = VK_NULL_HANDLE;
};

}  // namespace prismark::gfx
