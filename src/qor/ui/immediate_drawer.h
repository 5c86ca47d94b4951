#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "qor/ui/ui_drawer.h"

namespace qor::ui {

enum class ImmediateTextureFilter { kNearest, kLinear };
enum class ImmediatePrimitiveType { kLines, kTriangles };

// May be destroyed as soon as the frame that uses it has ended, and must be before its drawer is.
class ImmediateTexture {
 public:
  virtual ~ImmediateTexture() = default;

  const uint32_t width;
  const uint32_t height;

 protected:
  ImmediateTexture(uint32_t width, uint32_t height) : width(width), height(height) {}
};

struct ImmediateVertex {
  float x, y;
  float u, v;
  uint32_t color;  // Red in the lowest byte, alpha in the highest.
};
static_assert(sizeof(ImmediateVertex) == 20);

struct ImmediateDrawBatch {
  std::span<const ImmediateVertex> vertices;
  // Empty when the vertices are drawn in order.
  std::span<const uint16_t> indices;
};

struct ImmediateDraw {
  ImmediatePrimitiveType primitive_type = ImmediatePrimitiveType::kTriangles;
  uint32_t count = 0;
  uint32_t index_offset = 0;
  uint32_t base_vertex = 0;
  // Null draws the vertex colours alone.
  ImmediateTexture* texture = nullptr;
  bool scissor = false;
  // In the coordinate space.
  float scissor_left = 0, scissor_top = 0, scissor_right = 0, scissor_bottom = 0;
};

struct PixelRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;

  bool empty() const { return width == 0 || height == 0; }
  bool operator==(const PixelRect&) const = default;
};

// The pixels of a render target that `draw` may touch, when the coordinate space is stretched over
// it: the scissor rounded outwards and clamped, or the whole target.
PixelRect ScissorInPixels(const ImmediateDraw& draw, float space_width, float space_height,
                          uint32_t target_width, uint32_t target_height);
// The same for a scissor given as left, top, right and bottom in the coordinate space.
PixelRect ScissorInPixels(bool scissor, const std::array<float, 4>& rect, float space_width,
                          float space_height, uint32_t target_width, uint32_t target_height);

// Draws alpha-blended, textured 2D geometry with the origin at the top left. UI thread only.
// A frame is `Begin`, any number of batches with their draws, and `End`.
class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;

  // `data` holds width x height RGBA texels, top row first, and is copied. Null on failure.
  virtual std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t width, uint32_t height,
                                                          ImmediateTextureFilter filter,
                                                          bool repeat, const uint8_t* data) = 0;

  // The coordinate space covers the whole render target. Overrides of `Begin` and `End` call these.
  virtual void Begin(UIDrawContext& context, float coordinate_space_width,
                     float coordinate_space_height);
  virtual void BeginDrawBatch(const ImmediateDrawBatch& batch) = 0;
  virtual void Draw(const ImmediateDraw& draw) = 0;
  virtual void EndDrawBatch() = 0;
  virtual void End();

  // Tells the drawer whose frames it draws into from now on; null for nobody's.
  void SetPresenter(Presenter* presenter);

 protected:
  virtual void OnLeavePresenter() {}
  virtual void OnEnterPresenter() {}

  Presenter* presenter() const { return presenter_; }
  // Null outside a frame.
  UIDrawContext* ui_draw_context() const { return context_; }
  float coordinate_space_width() const { return space_width_; }
  float coordinate_space_height() const { return space_height_; }

 private:
  Presenter* presenter_ = nullptr;
  UIDrawContext* context_ = nullptr;
  float space_width_ = 0;
  float space_height_ = 0;
};

}  // namespace qor::ui
