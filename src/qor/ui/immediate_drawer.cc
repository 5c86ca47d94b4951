/*
 * Holds what immediate drawers share: the state of the current frame, the change from one
 * presenter to another, and the conversion of scissors to pixels. The conversion scales a
 * rectangle from the coordinate space to the target, rounds it outwards and clamps it.
 */
#include "qor/ui/immediate_drawer.h"

#include <algorithm>
#include <cmath>

namespace qor::ui {
namespace {

uint32_t ToPixel(float position, uint32_t limit) {
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (!std::isfinite(position)) return 0;
  return static_cast<uint32_t>(std::clamp(position, 0.0f, static_cast<float>(limit)));
}

}  // namespace

PixelRect ScissorInPixels(const ImmediateDraw& draw, float space_width, float space_height,
                          uint32_t target_width, uint32_t target_height) {
  return ScissorInPixels(
      draw.scissor, {draw.scissor_left, draw.scissor_top, draw.scissor_right, draw.scissor_bottom},
      space_width, space_height, target_width, target_height);
}

PixelRect ScissorInPixels(bool scissor, const std::array<float, 4>& rect, float space_width,
                          float space_height, uint32_t target_width, uint32_t target_height) {
  if (!scissor) return {0, 0, target_width, target_height};
  const float scale_x = static_cast<float>(target_width) / space_width;
  const float scale_y = static_cast<float>(target_height) / space_height;
  // With a space 100 wide on a target of 150, edges 1 and 3 scale to 1.5 and 4.5 and become 1 and
  // 5, a width of 4.
  const uint32_t left = ToPixel(std::floor(rect[0] * scale_x), target_width);
  const uint32_t top = ToPixel(std::floor(rect[1] * scale_y), target_height);
  const uint32_t right = ToPixel(std::ceil(rect[2] * scale_x), target_width);
  const uint32_t bottom = ToPixel(std::ceil(rect[3] * scale_y), target_height);
  // Also keeps the unsigned subtractions below from wrapping.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

void ImmediateDrawer::Begin(UIDrawContext& context, float coordinate_space_width,
                            float coordinate_space_height) {
  context_ = &context;
  space_width_ = coordinate_space_width;
  space_height_ = coordinate_space_height;
}

void ImmediateDrawer::End() { context_ = nullptr; }

void ImmediateDrawer::SetPresenter(Presenter* presenter) {
  if (presenter == presenter_) return;
  // `OnLeavePresenter` still sees the old presenter through `presenter()`, and `OnEnterPresenter`
  // already the new one.
  if (presenter_) OnLeavePresenter();
  presenter_ = presenter;
  if (presenter_) OnEnterPresenter();
}

}  // namespace qor::ui
