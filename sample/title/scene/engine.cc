// The engine's choice between the graphics library and packets of its own, which a hook makes for
// it. The host reads these records.

#include "sample/title/scene/engine.h"

#include "sample/title/base/fixed_address.h"
#include "sample/title/base/options.h"
#include "sample/title/base/report.h"
#include "sample/title/d3d/commands.h"
#include "sample/title/scene/gpu.h"

namespace sample {

struct RendererConfig {
  uint8_t gap[0xC8];
  bool owns_gpu;
};

struct EngineRenderer {
  uint8_t gap[0x2C];
  RendererConfig* config;
};

struct Engine {
  uint8_t gap[0x2A0];
  EngineRenderer* renderer;
};

extern "C" void ChooseGpuPath(Engine* engine);

ROUTINE_AT(0x825B8ED0, void, ChooseGpuPath)(Engine* engine) {
  Report(engine->renderer->config->owns_gpu ? "the engine owns the GPU"
                                            : "the engine uses the graphics library");
}

void BeginEngineFrame() {
  static RendererConfig config{{}, true};
  static EngineRenderer renderer{{}, &config};
  static Engine engine{{}, &renderer};
  static bool has_chosen = false;
  if (!has_chosen) ChooseGpuPath(&engine);
  has_chosen = true;

  // No hook sees this write. No shader reads the constant, so the picture stays the same.
  if (Option("stray_packets")) {
    constexpr uint32_t kUnusedConstant = 200;
    Reserve(gpu.device);
    WriteRegisters(gpu.device, regno::FloatConstant(kUnusedConstant), 1, 2, 3, 4);
  }
}

void WriteStrayState() {
  if (!Option("stray_state")) return;
  // No hook sees these either, and the GPU follows them: a point size that the library's own copy
  // does not hold (it writes that block again only when something in it changes; nothing draws
  // points) and a draw of the state that the scene left.
  Reserve(gpu.device);
  WriteRegisters(gpu.device, regno::PA_SU_POINT_SIZE, d3d::Pair(16, 16));
  WriteDraw(gpu.device, xenos::PrimitiveType::kTriangleList, 0, 3);
}

}  // namespace sample
