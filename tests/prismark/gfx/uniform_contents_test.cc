// What a software driver keeps for the constants that a shader reads, shown by a program of a few
// Vulkan calls and nothing of the renderer's: one pipeline, one draw a frame, and the constants'
// set bound in each frame. Debian 12's driver folds the values that the shader's branches read
// from a uniform buffer into a program of their own, compiled in the first vkCmdDraw after each
// vkCmdBindDescriptorSets of that buffer, whatever its contents, and keeps each such program, so
// that memory grows with every frame. The newer driver does not, and with a storage buffer neither
// does: that is why the renderers give that driver their constants in storage buffers.
#include <gmock/gmock.h>
#include <vulkan/vulkan.h>

#include <cstring>
#include <string>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/prismark/gfx/shaders.h"
#include "tests/support/newer_driver.h"

namespace {

// Picks the descriptor type, the buffer's usage and the fragment shader. The three have to agree,
// so all of them are chosen from this one value.
enum class Constants { kUniform, kStorage };
// Whether each frame's contents of the constants differ from every earlier frame's.
enum class Contents { kNew, kSame };

// Returns from the enclosing function on failure, so it fits only functions that return void. The
// caller goes on unless it checks for the failure itself, as Create does after each step.
#define ASSERT_MADE(call) ASSERT_EQ((call), VK_SUCCESS) << #call

// The side of the square picture in pixels. The image, framebuffer, render area, viewport and
// scissor all take it, so that none reaches beyond another.
constexpr uint32_t kSize = 16;
constexpr VkFormat kFormat = VK_FORMAT_R8G8B8A8_UNORM;

// Copied byte for byte to the start of the buffer, so the order and the types of these fields have
// to match the block that both fragment shaders declare.
struct ConstantsBlock {
  uint32_t mode;
  float threshold;
};

// The process's resident memory in KiB, from the kernel's own account: a line "VmRSS:   5120 kB"
// gives 5120. Without the file or the line the result is -1.
int64_t ResidentKib() {
  const std::string status = qor::ReadTextFile("/proc/self/status").value_or("");
  for (std::string_view line : qor::SplitLines(status)) {
    if (qor::ConsumePrefix(line, "VmRSS:")) return qor::LeadingInteger<int64_t>(qor::Trim(line));
  }
  return -1;
}

// A device, an offscreen picture and the one pipeline that draws into it, which binds its constants
// anew in each frame. Owns every object that it makes.
class OneDrawAFrame {
 public:
  // Vulkan ignores a null handle in its destroy calls, so a device whose later objects were only
  // partly made is taken down by the same lines. The descriptor set and the command buffer have no
  // call here, because they go with their pools.
  ~OneDrawAFrame() {
    // A frame that failed between its submission and its wait can leave work running, and objects
    // in use must not be destroyed.
    if (device_) vkDeviceWaitIdle(device_);
    for (VkShaderModule module : modules_) vkDestroyShaderModule(device_, module, nullptr);
    vkDestroyPipeline(device_, pipeline_, nullptr);
    vkDestroyPipelineLayout(device_, pipeline_layout_, nullptr);
    vkDestroyDescriptorPool(device_, pool_, nullptr);
    vkDestroyDescriptorSetLayout(device_, set_layout_, nullptr);
    vkDestroyFramebuffer(device_, framebuffer_, nullptr);
    vkDestroyImageView(device_, view_, nullptr);
    vkDestroyRenderPass(device_, render_pass_, nullptr);
    vkDestroyImage(device_, image_, nullptr);
    vkDestroyBuffer(device_, buffer_, nullptr);
    // Comes after the image and the buffer that are bound to the memory. Freeing also ends the
    // mapping of the constants, so nothing unmaps it.
    for (VkDeviceMemory memory : memories_) vkFreeMemory(device_, memory, nullptr);
    vkDestroyFence(device_, fence_, nullptr);
    vkDestroyCommandPool(device_, commands_, nullptr);
    // Every object above is a child of the device, and the device one of the instance, hence this
    // order.
    if (device_) vkDestroyDevice(device_, nullptr);
    if (instance_) vkDestroyInstance(instance_, nullptr);
  }

  // The order matters: the pipeline needs the render pass from CreateTarget and the set layout
  // from CreateConstants, and all need the device. Each step stops the rest on failure, so that
  // none works with a missing handle. To be called once for each object, because a second call
  // would overwrite the handles that the destructor releases.
  void Create(Constants constants) {
    ASSERT_NO_FATAL_FAILURE(CreateDevice());
    ASSERT_NO_FATAL_FAILURE(CreateTarget());
    ASSERT_NO_FATAL_FAILURE(CreateConstants(constants));
    ASSERT_NO_FATAL_FAILURE(CreatePipeline(constants));
    ASSERT_NO_FATAL_FAILURE(CreateCommands());
  }

  // Writes the constants, records one draw, submits it and waits for its end. As nothing is in
  // flight when it returns, one buffer, one command buffer and one fence serve all frames, and the
  // next write cannot meet a draw that still reads.
  void Frame(uint32_t frame, Contents contents) {
    // With new contents, frame 5 gives mode 1 and threshold 1/6. The mode repeats every four
    // frames but the threshold does not, so the pair stays new. With the same contents the seed is
    // 0 and each frame gets mode 0 and threshold 1.
    const uint32_t seed = contents == Contents::kNew ? frame : 0;
    const ConstantsBlock block{.mode = seed % 4, .threshold = 1.0f / (1 + seed)};
    // The memory is host-coherent and the write comes before the submission, so the draw sees it
    // without a flush or a barrier.
    std::memcpy(mapping_, &block, sizeof(block));
    // Allowed only because CreateCommands makes the pool with the flag for resetting single
    // command buffers.
    ASSERT_MADE(vkResetCommandBuffer(command_buffer_, 0));
    const VkCommandBufferBeginInfo begin{.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO,
                                         .flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT};
    ASSERT_MADE(vkBeginCommandBuffer(command_buffer_, &begin));
    const VkRenderPassBeginInfo pass{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO,
                                     .renderPass = render_pass_,
                                     .framebuffer = framebuffer_,
                                     .renderArea = {{0, 0}, {kSize, kSize}}};
    vkCmdBeginRenderPass(command_buffer_, &pass, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(command_buffer_, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_);
    // The step under measure. The set and the buffer that it names are the same in every frame;
    // only the bind is repeated, and with new contents the bytes behind it change.
    vkCmdBindDescriptorSets(command_buffer_, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout_, 0,
                            1, &set_, 0, nullptr);
    // Three vertices without a vertex buffer: the vertex shader has to place them from the vertex
    // index alone.
    vkCmdDraw(command_buffer_, 3, 1, 0, 0);
    vkCmdEndRenderPass(command_buffer_);
    ASSERT_MADE(vkEndCommandBuffer(command_buffer_));
    const VkSubmitInfo submit{.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                              .commandBufferCount = 1,
                              .pCommandBuffers = &command_buffer_};
    ASSERT_MADE(vkQueueSubmit(queue_, 1, &submit, fence_));
    ASSERT_MADE(vkWaitForFences(device_, 1, &fence_, VK_TRUE, UINT64_MAX));
    // A fence has to be unsignalled when it is submitted, so it is reset here for the next frame.
    ASSERT_MADE(vkResetFences(device_, 1, &fence_));
  }

  // The driver's name and version, for the measure's line.
  std::string DriverInfo() const {
    // The query fills this struct through the pNext chain. It is core from Vulkan 1.2, the version
    // that CreateDevice asks for. The adapter has to be known, so this works only after Create.
    VkPhysicalDeviceDriverProperties driver{
        .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
    VkPhysicalDeviceProperties2 properties{.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2,
                                           .pNext = &driver};
    vkGetPhysicalDeviceProperties2(adapter_, &properties);
    return driver.driverInfo;
  }

 private:
  void CreateDevice() {
    // No layers or extensions are named: the picture is drawn offscreen, so no surface or swap
    // chain is needed.
    const VkApplicationInfo application{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                                        .apiVersion = VK_API_VERSION_1_2};
    const VkInstanceCreateInfo instance{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                        .pApplicationInfo = &application};
    ASSERT_MADE(vkCreateInstance(&instance, nullptr, &instance_));
    // Room for one adapter, so the first one listed is used. Where there are more, the call fills
    // the one and returns VK_INCOMPLETE, which is no failure here; where there is none, the count
    // comes back as 0 and the check fails.
    uint32_t count = 1;
    const VkResult listed = vkEnumeratePhysicalDevices(instance_, &count, &adapter_);
    ASSERT_TRUE(count == 1 && (listed == VK_SUCCESS || listed == VK_INCOMPLETE));
    const float priority = 1;
    // Family 0 has to support graphics. The command pool names the same family, as its buffers are
    // submitted to this queue.
    const VkDeviceQueueCreateInfo queue{.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                        .queueFamilyIndex = 0,
                                        .queueCount = 1,
                                        .pQueuePriorities = &priority};
    const VkDeviceCreateInfo device{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                    .queueCreateInfoCount = 1,
                                    .pQueueCreateInfos = &queue};
    ASSERT_MADE(vkCreateDevice(adapter_, &device, nullptr, &device_));
    vkGetDeviceQueue(device_, 0, 0, &queue_);
  }

  // Memory of a kind that has `flags`, freed with the device.
  void Allocate(const VkMemoryRequirements& needs, VkMemoryPropertyFlags flags,
                VkDeviceMemory& memory) {
    // Returns its result through `memory`, because the assertions need a function that returns
    // void.
    VkPhysicalDeviceMemoryProperties kinds;
    vkGetPhysicalDeviceMemoryProperties(adapter_, &kinds);
    uint32_t kind = 0;
    // Takes the first kind that the resource allows and that has every flag asked for; further
    // flags do no harm. With memoryTypeBits 0b110, kind 0 is passed over whatever its flags, and
    // kind 1 is taken if its flags fit. Ending at the count means that no kind does.
    while (kind < kinds.memoryTypeCount &&
           !((needs.memoryTypeBits >> kind & 1) &&
             (kinds.memoryTypes[kind].propertyFlags & flags) == flags)) {
      ++kind;
    }
    ASSERT_LT(kind, kinds.memoryTypeCount);
    const VkMemoryAllocateInfo info{.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO,
                                    .allocationSize = needs.size,
                                    .memoryTypeIndex = kind};
    ASSERT_MADE(vkAllocateMemory(device_, &info, nullptr, &memory));
    // Kept only once the allocation has succeeded. From here the destructor frees it, and callers
    // must not.
    memories_.push_back(memory);
  }

  void CreateTarget() {
    // Used as a colour attachment and nothing else: the picture is never read back or copied,
    // since only the memory around the draw matters.
    const VkImageCreateInfo image{
        .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
        .imageType = VK_IMAGE_TYPE_2D,
        .format = kFormat,
        .extent = {kSize, kSize, 1},
        .mipLevels = 1,
        .arrayLayers = 1,
        .samples = VK_SAMPLE_COUNT_1_BIT,
        .tiling = VK_IMAGE_TILING_OPTIMAL,
        .usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
    };
    ASSERT_MADE(vkCreateImage(device_, &image, nullptr, &image_));
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(device_, image_, &needs);
    VkDeviceMemory memory;
    ASSERT_NO_FATAL_FAILURE(Allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, memory));
    // Memory has to be bound before the view is made, and it stays bound for the image's life.
    ASSERT_MADE(vkBindImageMemory(device_, image_, memory, 0));
    const VkImageViewCreateInfo view{
        .sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
        .image = image_,
        .viewType = VK_IMAGE_VIEW_TYPE_2D,
        .format = kFormat,
        .subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
    };
    ASSERT_MADE(vkCreateImageView(device_, &view, nullptr, &view_));
    // With an undefined initial layout and no load, each frame throws the last picture away. The
    // render pass itself moves the image to the attachment layout, so Frame needs no barrier.
    const VkAttachmentDescription attachment{
        .format = kFormat,
        .samples = VK_SAMPLE_COUNT_1_BIT,
        .loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
        .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
        .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
        .stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE,
        .initialLayout = VK_IMAGE_LAYOUT_UNDEFINED,
        .finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
    };
    const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkSubpassDescription subpass{.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                       .colorAttachmentCount = 1,
                                       .pColorAttachments = &colour};
    const VkRenderPassCreateInfo pass{.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                      .attachmentCount = 1,
                                      .pAttachments = &attachment,
                                      .subpassCount = 1,
                                      .pSubpasses = &subpass};
    ASSERT_MADE(vkCreateRenderPass(device_, &pass, nullptr, &render_pass_));
    // Tied to the one view, so every frame draws into the same image.
    const VkFramebufferCreateInfo framebuffer{.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                              .renderPass = render_pass_,
                                              .attachmentCount = 1,
                                              .pAttachments = &view_,
                                              .width = kSize,
                                              .height = kSize,
                                              .layers = 1};
    ASSERT_MADE(vkCreateFramebuffer(device_, &framebuffer, nullptr, &framebuffer_));
  }

  // A mapped buffer of the constants, and the one descriptor set that names it.
  void CreateConstants(Constants constants) {
    // The descriptor type here and the buffer usage below follow from the same flag, because
    // Vulkan lets a descriptor name only a buffer that was made with the matching usage.
    const bool uniform = constants == Constants::kUniform;
    const VkDescriptorType type =
        uniform ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    const VkBufferCreateInfo buffer{
        .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
        .size = 256,
        .usage = uniform ? VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT : VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
    };
    ASSERT_MADE(vkCreateBuffer(device_, &buffer, nullptr, &buffer_));
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(device_, buffer_, &needs);
    VkDeviceMemory memory;
    // Host-visible so that it can be mapped, and coherent so that Frame's plain copy needs no
    // flush. Vulkan promises a kind with both flags for buffers such as this one.
    ASSERT_NO_FATAL_FAILURE(Allocate(
        needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, memory));
    ASSERT_MADE(vkBindBufferMemory(device_, buffer_, memory, 0));
    // Mapped once and left so: Frame writes through this pointer until the destructor frees the
    // memory.
    ASSERT_MADE(vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &mapping_));

    // Only the fragment stage reads the constants. The binding number has to match the one in the
    // shaders.
    const VkDescriptorSetLayoutBinding binding{.binding = 0,
                                               .descriptorType = type,
                                               .descriptorCount = 1,
                                               .stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT};
    const VkDescriptorSetLayoutCreateInfo layout{
        .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
        .bindingCount = 1,
        .pBindings = &binding};
    ASSERT_MADE(vkCreateDescriptorSetLayout(device_, &layout, nullptr, &set_layout_));
    // Room for exactly the one set with its one descriptor; a second set would need a larger pool.
    const VkDescriptorPoolSize size{type, 1};
    const VkDescriptorPoolCreateInfo pool{.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                          .maxSets = 1,
                                          .poolSizeCount = 1,
                                          .pPoolSizes = &size};
    ASSERT_MADE(vkCreateDescriptorPool(device_, &pool, nullptr, &pool_));
    const VkDescriptorSetAllocateInfo allocation{
        .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
        .descriptorPool = pool_,
        .descriptorSetCount = 1,
        .pSetLayouts = &set_layout_};
    ASSERT_MADE(vkAllocateDescriptorSets(device_, &allocation, &set_));
    // Written once, before any frame. Later frames change the buffer's bytes and never the set, so
    // updates of descriptors play no part in the growth.
    const VkDescriptorBufferInfo named{buffer_, 0, VK_WHOLE_SIZE};
    const VkWriteDescriptorSet write{.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                     .dstSet = set_,
                                     .descriptorCount = 1,
                                     .descriptorType = type,
                                     .pBufferInfo = &named};
    vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
  }

  // Returns a handle and so cannot use ASSERT_MADE, which needs a void function; a failure is
  // noted with EXPECT_EQ. The module is kept in the list for the destructor, where a null one is
  // harmless.
  VkShaderModule Module(std::span<const uint32_t> code) {
    // Vulkan wants the size in bytes although the code is given as 32-bit words: 5 words make 20.
    const VkShaderModuleCreateInfo info{.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                        .codeSize = code.size_bytes(),
                                        .pCode = code.data()};
    VkShaderModule module = VK_NULL_HANDLE;
    EXPECT_EQ(vkCreateShaderModule(device_, &info, nullptr, &module), VK_SUCCESS);
    modules_.push_back(module);
    return module;
  }

  void CreatePipeline(Constants constants) {
    const VkPipelineLayoutCreateInfo layout{.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
                                            .setLayoutCount = 1,
                                            .pSetLayouts = &set_layout_};
    ASSERT_MADE(vkCreatePipelineLayout(device_, &layout, nullptr, &pipeline_layout_));
    // Both fragment shaders go with the same vertex shader, so the two kinds of constants differ
    // only in how they are read.
    const VkPipelineShaderStageCreateInfo stages[]{
        {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
         .stage = VK_SHADER_STAGE_VERTEX_BIT,
         .module = Module(test::kFullScreenVert),
         .pName = "main"},
        {.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
         .stage = VK_SHADER_STAGE_FRAGMENT_BIT,
         .module = Module(constants == Constants::kUniform ? test::kReadUniformConstantsFrag
                                                           : test::kReadStorageConstantsFrag),
         .pName = "main"},
    };
    // Left empty, because the draw has no vertex buffers.
    const VkPipelineVertexInputStateCreateInfo input{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    const VkPipelineInputAssemblyStateCreateInfo assembly{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
        .topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST};
    // Fixed in the pipeline rather than dynamic, so Frame has no viewport or scissor to set.
    const VkViewport viewport{0, 0, kSize, kSize, 0, 1};
    const VkRect2D scissor{{0, 0}, {kSize, kSize}};
    const VkPipelineViewportStateCreateInfo viewports{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
        .viewportCount = 1,
        .pViewports = &viewport,
        .scissorCount = 1,
        .pScissors = &scissor};
    // Without culling the triangle's winding does not matter. The line width has to be 1 even
    // though no lines are drawn, since other values need a device feature.
    const VkPipelineRasterizationStateCreateInfo rasterization{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
        .polygonMode = VK_POLYGON_MODE_FILL,
        .cullMode = VK_CULL_MODE_NONE,
        .lineWidth = 1};
    const VkPipelineMultisampleStateCreateInfo multisample{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
        .rasterizationSamples = VK_SAMPLE_COUNT_1_BIT};
    // All four channels are written and blending is off. A mask left at zero would let the draw
    // store no colour.
    const VkPipelineColorBlendAttachmentState blend{.colorWriteMask = 0xF};
    const VkPipelineColorBlendStateCreateInfo blending{
        .sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
        .attachmentCount = 1,
        .pAttachments = &blend};
    // Gives no depth and stencil state, which is valid because the subpass has no such attachment.
    const VkGraphicsPipelineCreateInfo pipeline{
        .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
        .stageCount = 2,
        .pStages = stages,
        .pVertexInputState = &input,
        .pInputAssemblyState = &assembly,
        .pViewportState = &viewports,
        .pRasterizationState = &rasterization,
        .pMultisampleState = &multisample,
        .pColorBlendState = &blending,
        .layout = pipeline_layout_,
        .renderPass = render_pass_};
    ASSERT_MADE(
        vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &pipeline, nullptr, &pipeline_));
  }

  void CreateCommands() {
    const VkCommandPoolCreateInfo pool{.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
                                       .flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
                                       .queueFamilyIndex = 0};
    ASSERT_MADE(vkCreateCommandPool(device_, &pool, nullptr, &commands_));
    const VkCommandBufferAllocateInfo buffer{
        .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
        .commandPool = commands_,
        .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
        .commandBufferCount = 1};
    ASSERT_MADE(vkAllocateCommandBuffers(device_, &buffer, &command_buffer_));
    // Made unsignalled, since the first Frame submits with it before anything waits for it.
    const VkFenceCreateInfo fence{.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    ASSERT_MADE(vkCreateFence(device_, &fence, nullptr, &fence_));
  }

  VkInstance instance_ = VK_NULL_HANDLE;
  // The adapter belongs to the instance and the queue to the device; neither is destroyed by
  // itself.
  VkPhysicalDevice adapter_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  std::vector<VkDeviceMemory> memories_;
  VkImage image_ = VK_NULL_HANDLE;
  VkImageView view_ = VK_NULL_HANDLE;
  VkRenderPass render_pass_ = VK_NULL_HANDLE;
  VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  void* mapping_ = nullptr;
  VkDescriptorSetLayout set_layout_ = VK_NULL_HANDLE;
  VkDescriptorPool pool_ = VK_NULL_HANDLE;
  VkDescriptorSet set_ = VK_NULL_HANDLE;
  std::vector<VkShaderModule> modules_;
  VkPipelineLayout pipeline_layout_ = VK_NULL_HANDLE;
  VkPipeline pipeline_ = VK_NULL_HANDLE;
  VkCommandPool commands_ = VK_NULL_HANDLE;
  VkCommandBuffer command_buffer_ = VK_NULL_HANDLE;
  VkFence fence_ = VK_NULL_HANDLE;
};

// Frames before the measure, for the allocator's and the driver's first growth, and measured.
constexpr uint32_t kWarmUpFrames = 20;
// The limits below are for this many frames: 16 MiB is about 164 KiB a frame and 4 MiB about 41,
// so a change of the count shifts what they mean.
constexpr uint32_t kMeasuredFrames = 100;

// A sanitizer's allocator holds freed memory back and maps shadow memory as it goes, so that the
// resident size measures it rather than the driver.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_A_SANITIZER() GTEST_SKIP() << "the resident size measures the sanitizer"
#else
// An expression that does nothing, so that the macro still takes its semicolon. GTEST_SKIP returns
// from the function that it stands in, so the macro belongs directly in a test's body.
#define SKIP_UNDER_A_SANITIZER() static_cast<void>(0)
#endif

// Resident memory that the measured frames add, in KiB.
int64_t GrowthKib(OneDrawAFrame& frames, Constants constants, Contents contents) {
  frames.Create(constants);
  // The fatal failure has already failed the test, so the -1 cannot pass for a small growth,
  // although it lies below the flat limit.
  if (testing::Test::HasFatalFailure()) return -1;
  for (uint32_t frame = 0; frame < kWarmUpFrames; ++frame) frames.Frame(frame, contents);
  const int64_t before = ResidentKib();
  // Counts on from the warm-up, through frames 20 to 119, so that new contents do not repeat any
  // that the warm-up has used.
  for (uint32_t frame = kWarmUpFrames; frame < kWarmUpFrames + kMeasuredFrames; ++frame) {
    frames.Frame(frame, contents);
  }
  // May be negative, when the process has given memory back in the meantime.
  const int64_t growth = ResidentKib() - before;
  fmt::print("{}, {} constants, {} contents: {} KiB over {} frames\n", frames.DriverInfo(),
             constants == Constants::kUniform ? "uniform" : "storage",
             contents == Contents::kNew ? "new" : "the same", growth, kMeasuredFrames);
  return growth;
}

// For callers that do not ask for the driver's name: the device and all that it holds are gone on
// return.
int64_t GrowthKib(Constants constants, Contents contents) {
  OneDrawAFrame frames;
  return GrowthKib(frames, constants, contents);
}

// Far above what a frame's bookkeeping takes, and far below what the system's driver keeps.
constexpr int64_t kFlatKib = 4 * 1024;
constexpr int64_t kKeptKib = 16 * 1024;

// Its program for a bind comes whatever the contents: the same each frame cost as much as new.
TEST(UniformContents, TheSystemsDriverKeepsAProgramForEachBindOfAUniformBuffer) {
  SKIP_UNDER_A_SANITIZER();
  for (Contents contents : {Contents::kNew, Contents::kSame}) {
    // A device of its own for each kind of contents, so the second measure starts with its own
    // pipeline and warm-up.
    OneDrawAFrame frames;
    const int64_t growth = GrowthKib(frames, Constants::kUniform, contents);
    // Asked after the measure because the adapter is known only once Create has run. On any other
    // driver the growth is printed but not judged.
    if (!frames.DriverInfo().starts_with("Mesa 22.")) {
      GTEST_SKIP() << "shown on Debian 12's own software driver, not on " << frames.DriverInfo();
    }
    EXPECT_GT(growth, kKeptKib);
  }
}

TEST(UniformContents, AStorageBuffersContentsKeepNothing) {
  SKIP_UNDER_A_SANITIZER();
  // New contents in each frame, the harder case: a driver that kept something for each content
  // would show it here.
  EXPECT_LT(GrowthKib(Constants::kStorage, Contents::kNew), kFlatKib);
}

TEST(UniformContentsNewerDriver, NeitherBuffersContentsKeepAnything) {
  SKIP_UNDER_A_SANITIZER();
  // Where the helper returns false, the test ends here without a measure of its own.
  if (!test::RunHereOnTheNewerDriver()) return;
  EXPECT_LT(GrowthKib(Constants::kUniform, Contents::kNew), kFlatKib);
  EXPECT_LT(GrowthKib(Constants::kStorage, Contents::kNew), kFlatKib);
}

}  // namespace
