// The process's one copy of the Vulkan Memory Allocator. It finds Vulkan through the two
// `vkGet*ProcAddr` functions that each allocator is created with.
#define VMA_IMPLEMENTATION
#define VMA_STATIC_VULKAN_FUNCTIONS 0
#define VMA_DYNAMIC_VULKAN_FUNCTIONS 1
#include <vk_mem_alloc.h>
