#include "sample/title/scene/scene.h"

#include "sample/shaders/microcode.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/d3d/d3d.h"
#include "sample/title/scene/canvas.h"

namespace sample {
namespace {

d3d::Device* device;
d3d::Surface target;
d3d::Texture front_buffer;
d3d::Shader vertex_shader, pixel_shader;
uint32_t frames = 0;

}  // namespace

void StartDrawing() {
  device = d3d::CreateDevice();
  target = d3d::ColorSurface(kScreenWidth, kScreenHeight, 0);
  front_buffer = d3d::CreateTexture({kScreenWidth, kScreenHeight});
  vertex_shader = d3d::CreateShader(microcode::kPlainVs);
  pixel_shader = d3d::CreateShader(microcode::kPlainPs);
}

bool DrawFrame(const World& world) {
  constexpr Vec4 kBackdrop{0.1f, 0.2f, 0.4f, 1};
  constexpr d3d::PlainVertex kTriangle[] = {{{0, 0.6f, 0}, {1, 0, 0, 1}},
                                            {{-0.4f, -0.6f, 0}, {0, 1, 0, 1}},
                                            {{0.4f, -0.6f, 0}, {0, 0, 1, 1}}};
  SetRenderTarget(device, 0, &target);
  ClearF(device, d3d::kClearTarget0, nullptr, &kBackdrop, 0, 0, 0);
  SetVertexShader(device, &vertex_shader);
  SetPixelShader(device, &pixel_shader);
  DrawVerticesUP(device, xenos::PrimitiveType::kTriangleList, 3, kTriangle, sizeof kTriangle[0]);
  Resolve(device, 0, nullptr, &front_buffer, nullptr, 0, 0, nullptr, 0);
  device->present_interval = world.present_interval;
  Present(device, &front_buffer);
  if (++frames != NumberOption("frames", 0)) return true;
  BlockUntilIdle(device);
  Report("drew ", frames, " frames");
  return false;
}

}  // namespace sample
