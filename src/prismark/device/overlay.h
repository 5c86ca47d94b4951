#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "prismark/gfx/context.h"
#include "qor/ui/immediate_drawer.h"

namespace qor::ui {
class ImGuiDrawer;
class Window;
}  // namespace qor::ui

namespace prismark {

// Shows the SDK's dialogs over the renderer's frames. As their immediate drawer it records what
// the UI thread paints; the renderer thread draws the last complete paint at every present, and
// can wait for the one that it asked for, so that what was typed before a frame is in it.
// Owned by the renderer core, and destroyed on the UI thread or after that has ended.
class Overlay final : public qor::ui::ImmediateDrawer {
 public:
  // Renderer thread. An overlay whose `Initialize` failed does nothing.
  bool Initialize(gfx::RenderDevice* device, gfx::Format target_format);
  // Takes the runtime's dialogs over as soon as there are any, asks for their paint unless that is
  // asked already, waits up to `paint_wait` for it and draws the latest one. A UI thread that has
  // kept a present waiting that long is not waited for again until it has done that paint, so
  // that a busy one never sets the pace.
  void Present(gfx::Context* context, gfx::TextureView* target, uint32_t width, uint32_t height,
               qor::ui::Window* window, std::chrono::milliseconds paint_wait);
  // Asks the UI thread for the next frame's paint ahead of that frame, once a picture has gone out,
  // so that it paints while the renderer works on the next one.
  void RequestPaint(qor::ui::Window* window);

  // UI thread, once presents have ended: for an ImGui drawer that outlives the overlay.
  void Detach();

  // UI thread. Every texture is sampled linearly and clamped, and only triangles are drawn.
  std::unique_ptr<qor::ui::ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                           qor::ui::ImmediateTextureFilter filter,
                                                           bool repeat,
                                                           const uint8_t* data) override;
  void Begin(qor::ui::UIDrawContext& context, float width, float height) override;
  void BeginDrawBatch(const qor::ui::ImmediateDrawBatch& batch) override;
  void Draw(const qor::ui::ImmediateDraw& draw) override;
  void EndDrawBatch() override {}
  void End() override;

 private:
  class Texture;

  // Shared by a texture and the recorded draws that use it; the renderer thread's once recorded.
  struct TextureEntry {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // Until they are on the GPU.
    gfx::Ref<gfx::Binding> binding;
  };
  // Offsets into the whole frame.
  struct DrawCommand {
    uint32_t first_index = 0;
    uint32_t count = 0;  // Indexes.
    uint32_t base_vertex = 0;
    std::shared_ptr<TextureEntry> entry;  // Null: plain white.
    bool scissor = false;
    std::array<float, 4> scissor_rect{};  // Left, top, right, bottom in the coordinate space.
  };
  struct Frame {
    float width = 0, height = 0;
    std::vector<qor::ui::ImmediateVertex> vertices;
    std::vector<uint16_t> indexes;
    std::vector<DrawCommand> draws;

    void Clear();
  };

  bool Attach(qor::ui::Window* window);
  template <typename Task>
  void PostToUIThread(qor::ui::Window* window, Task task);
  void Paint(const qor::ui::Window& window);
  void DrawDialogs(const qor::ui::Window& window);
  void AwaitPaint(std::chrono::milliseconds wait);
  void Render(gfx::Context* context, gfx::TextureView* target, uint32_t width, uint32_t height);
  bool Upload(gfx::Context* context);
  bool Prepare(TextureEntry& entry);

  // The renderer thread's.
  gfx::RenderDevice* device_ = nullptr;
  gfx::Ref<gfx::Pipeline> pipeline_;
  gfx::Ref<gfx::Buffer> constants_, vertex_buffer_, index_buffer_;
  TextureEntry white_{1, 1, {0xFF, 0xFF, 0xFF, 0xFF}};
  Frame drawn_;
  qor::ui::ImGuiDrawer* imgui_drawer_ = nullptr;  // Set before the first task is posted.
  uint64_t paints_asked_ = 0;
  // Since the last present.
  bool paint_asked_ = false;

  // The UI thread's.
  Frame recording_;
  uint32_t batch_first_vertex_ = 0, batch_first_index_ = 0;
  // Tasks that are still queued when this has gone do nothing.
  std::shared_ptr<const void> tasks_wanted_ = std::make_shared<char>();

  std::mutex mutex_;
  std::condition_variable painted_;
  Frame pending_;
  bool pending_ready_ = false;
  uint64_t paints_done_ = 0;
  // Set when a present gave up waiting, until the paint that it waited for is done.
  bool ui_thread_late_ = false;
  std::atomic<bool> paint_posted_ = false;
  std::atomic<bool> dialogs_present_ = false;
};

}  // namespace prismark
