/*
 * Finds a drawing function by name and runs it between a fixed set-up and finish. FindTrial
 * returns a pointer into a constant table, so it stays valid for the whole run, and DrawTrial
 * passes the frame number on to the function.
 */
#include "sample/title/trials/trials.h"

#include "sample/title/base/text.h"
#include "sample/title/trials/cells.h"

namespace sample {
namespace {

void DrawTriangle(uint32_t) {
  constexpr d3d::PlainVertex kCorners[] = {
      {{0, 0.6f, 0}, kRed}, {{-0.4f, -0.6f, 0}, kGreen}, {{0.4f, -0.6f, 0}, kBlue}};
  DrawVerticesUP(gpu.device, xenos::PrimitiveType::kTriangleList, 3, kCorners, sizeof kCorners[0]);
}

constexpr Trial kTrials[] = {
    {"triangle", DrawTriangle}, {"primitives", DrawPrimitives}, {"shaders", DrawShaders},
    {"textures", DrawTextures}, {"emulator", DrawEmulatorOnly}, {"recorded", DrawRecorded},
    {"tiled", DrawTiled},       {"queries", DrawQueries},       {"resolves", DrawResolves},
    {"aliases", DrawAliases},
};

}  // namespace

const Trial* FindTrial(const char* name) {
  for (const Trial& trial : kTrials) {
    if (Equal(trial.name, name)) return &trial;
  }
  return nullptr;
}

void DrawTrial(const Trial& trial, uint32_t frame) {
  BeginCells();
  ClearColor(kBackdrop);
  // Zero is the farthest depth for trials that test with `kGreaterEqual`, so their first draw
  // passes.
  ClearDepth(0);
  trial.draw(frame);
  // A trial may end with its own shaders, textures or blending still set.
  BeginCells();
}

}  // namespace sample
