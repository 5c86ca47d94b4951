/*
 * Records ImGui's draws on the UI thread and replays them on the renderer thread through one
 * blended, scissored pipeline. A paint fills recording_, End swaps it into pending_ under the
 * mutex, and Present swaps that into drawn_, so the lock is held just for the swaps. Requests go
 * the other way: Present or RequestPaint posts a Paint task, and AwaitPaint waits until the count
 * of finished paints has caught up with the count asked for. Pixels reach the GPU when a texture
 * is first drawn.
 */
#include "prismark/device/overlay.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "prismark/device/shaders.h"
#include "prismark/gfx/pass.h"
#include "qor/logging/log.h"
#include "qor/system/kernel_state.h"
#include "qor/system/runtime.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/window.h"

namespace prismark {

// The handle that ImGui holds. The entry is shared with recorded draws, so ImGui may destroy the
// handle while a frame that uses the texture is still to be drawn.
class Overlay::Texture final : public qor::ui::ImmediateTexture {
 public:
  explicit Texture(std::shared_ptr<TextureEntry> made)
      : ImmediateTexture(made->width, made->height), entry(std::move(made)) {}

  const std::shared_ptr<TextureEntry> entry;
};

namespace {

constexpr uint64_t kSmallestBuffer = 64 << 10;
// Of ImGui frames in one paint, so that a flood of input never holds the UI thread for long.
constexpr int kMostFramesAPaint = 16;
// As many vertices as a 16-bit index can reach, 0 to 65535.
constexpr size_t kIndexableVertices = 1 << 16;

// Alpha takes the source at full weight so that coverage adds up: 0.5 over an opaque target gives
// 0.5 + 1 * 0.5 = 1, where a source-alpha factor would leave 0.75.
constexpr gfx::BlendState kOver{.enable = true,
                                .src_color = gfx::BlendFactor::kSrcAlpha,
                                .dst_color = gfx::BlendFactor::kOneMinusSrcAlpha,
                                .src_alpha = gfx::BlendFactor::kOne,
                                .dst_alpha = gfx::BlendFactor::kOneMinusSrcAlpha};

// Makes room by replacing the buffer, whose old contents are lost; Fill writes the data anew each
// time. Doubling keeps a slowly growing paint from a new buffer every frame: 64 KiB asked for 70
// KiB becomes 128 KiB.
bool Reserve(gfx::RenderDevice* device, gfx::Ref<gfx::Buffer>& buffer, uint64_t bytes,
             gfx::Bind bind, const char* name) {
  const uint64_t capacity = buffer ? buffer->size() : 0;
  if (capacity >= bytes) return true;
  buffer = device->CreateBuffer(
      {name, std::max({bytes, 2 * capacity, kSmallestBuffer}), bind, gfx::Usage::kDynamic});
  return buffer != nullptr;
}

bool Fill(gfx::Context* context, gfx::Ref<gfx::Buffer>& buffer, std::span<const uint8_t> bytes,
          gfx::Bind bind, const char* name) {
  if (!Reserve(context->device(), buffer, bytes.size(), bind, name)) return false;
  const std::span<uint8_t> memory = context->MapBuffer(buffer);
  if (memory.empty()) return false;
  std::ranges::copy(bytes, memory.begin());
  return true;
}

}  // namespace

// Keeps the vectors' capacity for the next paint but lets go of the textures that the draws held.
void Overlay::Frame::Clear() {
  vertices.clear();
  indexes.clear();
  draws.clear();
}

bool Overlay::Initialize(gfx::RenderDevice* device, gfx::Format target_format) {
  device_ = device;
  constants_ = device->CreateConstantBuffer("Prismark overlay constants", 4 * sizeof(float));
  const auto vertex_shader =
      gfx::CompileShader(device, "Prismark overlay VS", gfx::ShaderStage::kVertex, {kOverlayVert});
  const auto pixel_shader =
      gfx::CompileShader(device, "Prismark overlay PS", gfx::ShaderStage::kPixel, {kOverlayFrag});
  // This leaves pipeline_ null, which Present and RequestPaint take as an overlay that is off.
  if (!constants_ || !vertex_shader || !pixel_shader) return false;
  // Vertices are uploaded just as ImGui's batches hold them, so the layout has to match: two float
  // pairs, then a colour of four bytes.
  pipeline_ = device->CreateGraphicsPipeline({
      .name = "Prismark overlay",
      .vertex_shader = vertex_shader,
      .pixel_shader = pixel_shader,
      .targets = {.color = {target_format}},
      .vertex_layout = {gfx::VertexAttribute::kFloat2, gfx::VertexAttribute::kFloat2,
                        gfx::VertexAttribute::kUnorm8x4},
      .raster = {.scissor_test = true},
      .blend = {kOver},
      .samplers = {{"overlay_texture", gfx::kLinearClamp}},
  });
  return pipeline_ && pipeline_->statics().Set("OverlayConstants", constants_);
}

// The task runs if tasks_wanted_ is still alive by then. The check holds for the whole task
// because Detach and the destructor run on the UI thread too, or after it has ended.
template <typename Task>
void Overlay::PostToUIThread(qor::ui::Window* window, Task task) {
  window->app_context().CallInUIThreadDeferred([wanted = std::weak_ptr(tasks_wanted_), task] {
    if (!wanted.expired()) task();
  });
}

bool Overlay::Attach(qor::ui::Window* window) {
  // Called at every present, since the runtime and its drawer may appear after the first frames.
  if (imgui_drawer_) return true;
  const qor::system::KernelState* kernel = qor::system::kernel_state();
  imgui_drawer_ = kernel ? kernel->runtime()->imgui_drawer() : nullptr;
  if (!imgui_drawer_) return false;
  // Queued ahead of the first Paint, because RequestPaint posts nothing until imgui_drawer_ is
  // set.
  PostToUIThread(window, [this] {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(this);
  });
  QOR_LOG_INFO("[prismark] the SDK's dialogs (ImGui) are drawn over Prismark's frames");
  return true;
}

void Overlay::Detach() {
  // Goes first, so that a Paint still in the queue does not run with the null drawer that the next
  // line leaves.
  tasks_wanted_.reset();
  if (imgui_drawer_) std::exchange(imgui_drawer_, nullptr)->SetImmediateDrawer(nullptr);
}

void Overlay::Paint(const qor::ui::Window& window) {
  // Cleared before drawing: a request that comes during this paint then posts another one and its
  // input is not missed.
  paint_posted_ = false;
  const bool any = imgui_drawer_->HasDialogs();
  if (any) DrawDialogs(window);
  // Set after the drawing, so a present that sees true for the first time finds the paint in
  // pending_. A paint without dialogs still counts below, or the renderer would wait for nothing.
  dialogs_present_ = any;
  {
    std::lock_guard lock(mutex_);
    ++paints_done_;
    ui_thread_late_ = false;
  }
  painted_.notify_all();
}

// The renderer asks for a paint once a frame, and ImGui takes a press and its release in frames
// of their own. All the input that came during the renderer's frame is taken now, in frames that
// are not shown, so that a menu over slow frames answers at the next one rather than a step a
// frame.
void Overlay::DrawDialogs(const qor::ui::Window& window) {
  qor::ui::AppUIDrawContext context(window.physical_width(), window.physical_height());
  imgui_drawer_->Draw(context);
  // Starts at 1 for the draw above. Each further draw replaces the one before in pending_, so the
  // last is what gets shown.
  for (int frames = 1; frames < kMostFramesAPaint && imgui_drawer_->HasQueuedInput(); ++frames) {
    imgui_drawer_->Draw(context);
  }
}

void Overlay::RequestPaint(qor::ui::Window* window) {
  // paint_asked_ allows one request between two presents: after an early call, the one in Present
  // does nothing.
  if (!pipeline_ || !window || !imgui_drawer_ || std::exchange(paint_asked_, true)) return;
  // A task that is still queued will serve this request as well. The count stays as it is, so
  // AwaitPaint waits for that task.
  if (paint_posted_.exchange(true)) return;
  ++paints_asked_;
  PostToUIThread(window, [this, window] { Paint(*window); });
}

void Overlay::AwaitPaint(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (wait <= wait.zero() || ui_thread_late_) return;
  // With three asked and two done, this sleeps until the third or the timeout. A timeout marks the
  // UI thread late, and presents then skip the wait until Paint clears the mark.
  ui_thread_late_ =
      !painted_.wait_for(lock, wait, [this] { return paints_done_ >= paints_asked_; });
}

void Overlay::Present(gfx::Context* context, gfx::TextureView* target, uint32_t width,
                      uint32_t height, qor::ui::Window* window,
                      std::chrono::milliseconds paint_wait) {
  if (!pipeline_ || !window || !Attach(window)) return;
  RequestPaint(window);
  AwaitPaint(paint_wait);
  // From here on a request is for the next frame.
  paint_asked_ = false;
  if (!dialogs_present_) return drawn_.Clear();
  {
    std::lock_guard lock(mutex_);
    // Without a new paint drawn_ stays and is shown again. The swap hands the old frame's storage
    // back for reuse.
    if (std::exchange(pending_ready_, false)) std::swap(drawn_, pending_);
  }
  if (width != 0 && height != 0 && !drawn_.draws.empty()) Render(context, target, width, height);
}

bool Overlay::Upload(gfx::Context* context) {
  const Frame& frame = drawn_;
  // Written as a negated test so that a NaN size is refused too.
  if (!(frame.width > 0 && frame.height > 0) || frame.vertices.empty() || frame.indexes.empty()) {
    return false;
  }
  // Scale and offset from paint coordinates to clip space, with y turned over. In a height of 720,
  // y = 0 gives 1 at the top and y = 720 gives -2 + 1 = -1.
  const std::array<float, 4> scale_offset{2 / frame.width, -2 / frame.height, -1, 1};
  return Fill(context, vertex_buffer_, gfx::AsBytes(frame.vertices), gfx::Bind::kVertexBuffer,
              "Prismark overlay vertices") &&
         Fill(context, index_buffer_, gfx::AsBytes(frame.indexes), gfx::Bind::kIndexBuffer,
              "Prismark overlay indices") &&
         context->WriteBuffer(constants_, scale_offset);
}

void Overlay::Render(gfx::Context* context, gfx::TextureView* target, uint32_t width,
                     uint32_t height) {
  if (!Upload(context)) return;
  context->SetRenderTarget(target);
  context->SetPipelineState(pipeline_);
  context->SetViewports({0, 0, static_cast<float>(width), static_cast<float>(height)});
  context->SetVertexBuffer(vertex_buffer_);
  context->SetIndexBuffer(index_buffer_, gfx::IndexType::kUint16);
  const TextureEntry* committed = nullptr;
  for (const DrawCommand& draw : drawn_.draws) {
    TextureEntry& entry = draw.entry ? *draw.entry : white_;
    // Both sizes go in because the paint's coordinate space need not match the target's pixels.
    const qor::ui::PixelRect scissor = qor::ui::ScissorInPixels(
        draw.scissor, draw.scissor_rect, drawn_.width, drawn_.height, width, height);
    // Prepare has to come before the commit below, as it makes the binding.
    if (scissor.empty() || !Prepare(entry)) continue;
    context->SetScissorRects({static_cast<int32_t>(scissor.x), static_cast<int32_t>(scissor.y),
                              scissor.width, scissor.height});
    // Draws in a row with the same texture share one commit.
    if (std::exchange(committed, &entry) != &entry) context->CommitShaderResources(entry.binding);
    context->DrawIndexed(draw.count, draw.first_index, static_cast<int32_t>(draw.base_vertex));
  }
}

// Creates the GPU texture at its first draw, on the renderer thread; CreateTexture runs on the UI
// thread and just copies the pixels. After a failed creation the pixels are kept, so the next draw
// tries again.
bool Overlay::Prepare(TextureEntry& entry) {
  if (entry.binding) return true;
  if (entry.pixels.empty()) return false;
  const auto texture = device_->CreateTexture({.name = "Prismark overlay texture",
                                               .width = entry.width,
                                               .height = entry.height,
                                               .format = gfx::Format::RGBA8_UNORM},
                                              gfx::TextureData{entry.pixels});
  if (!texture) return false;
  entry.binding = pipeline_->CreateBinding();
  entry.binding->Set("overlay_texture", texture);
  // Assigning a new vector frees the memory, which clear() would keep.
  entry.pixels = std::vector<uint8_t>();
  return true;
}

std::unique_ptr<qor::ui::ImmediateTexture> Overlay::CreateTexture(uint32_t width, uint32_t height,
                                                                  qor::ui::ImmediateTextureFilter,
                                                                  bool, const uint8_t* data) {
  auto entry = std::make_shared<TextureEntry>(width, height);
  // Without data the entry stays empty and Prepare skips its draws. Starting from size_t keeps the
  // product from wrapping at 32 bits; 256 by 64 pixels take 65536 bytes.
  if (data) entry->pixels.assign(data, data + size_t{width} * height * 4);
  return std::make_unique<Texture>(std::move(entry));
}

void Overlay::Begin(qor::ui::UIDrawContext& context, float width, float height) {
  ImmediateDrawer::Begin(context, width, height);
  recording_.Clear();
  recording_.width = width;
  recording_.height = height;
}

// Appends the batch to the paint's shared arrays. Indexes stay relative to their batch and Draw
// adds the start as base vertex, so 16 bits suffice even when the whole paint has more than 65536
// vertices.
void Overlay::BeginDrawBatch(const qor::ui::ImmediateDrawBatch& batch) {
  std::vector<uint16_t>& indexes = recording_.indexes;
  batch_first_vertex_ = recording_.vertices.size();
  batch_first_index_ = indexes.size();
  recording_.vertices.insert(recording_.vertices.end(), batch.vertices.begin(),
                             batch.vertices.end());
  if (batch.indices.empty()) {
    // A batch without indexes is drawn in vertex order: six vertices get 0 to 5.
    indexes.resize(batch_first_index_ + std::min(batch.vertices.size(), kIndexableVertices));
    std::iota(indexes.begin() + batch_first_index_, indexes.end(), uint16_t{0});
  } else {
    indexes.insert(indexes.end(), batch.indices.begin(), batch.indices.end());
  }
}

void Overlay::Draw(const qor::ui::ImmediateDraw& draw) {
  if (draw.primitive_type != qor::ui::ImmediatePrimitiveType::kTriangles || draw.count == 0) return;
  const auto* texture = dynamic_cast<const Texture*>(draw.texture);
  // A texture of another drawer has no entry to draw from. A null one is fine and means plain
  // white.
  if (draw.texture && !texture) return;
  // Offsets become those of the whole paint: a batch that starts at index 300 turns an offset of
  // 12 into 312.
  recording_.draws.push_back(
      {.first_index = static_cast<uint32_t>(batch_first_index_ + draw.index_offset),
       .count = draw.count,
       .base_vertex = static_cast<uint32_t>(batch_first_vertex_ + draw.base_vertex),
       .entry = texture ? texture->entry : nullptr,
       .scissor = draw.scissor,
       .scissor_rect = {draw.scissor_left, draw.scissor_top, draw.scissor_right,
                        draw.scissor_bottom}});
}

void Overlay::End() {
  ImmediateDrawer::End();
  {
    std::lock_guard lock(mutex_);
    // A paint that the renderer has not taken yet is replaced, so it gets the latest.
    std::swap(recording_, pending_);
    pending_ready_ = true;
  }
  // What came back from the swap is an old frame; clearing it outside the lock does not hold up
  // the renderer.
  recording_.Clear();
}

}  // namespace prismark
