/*
 * Creates the GPU buffers that the grass passes share, binds them to each compute pass and resets
 * part of them for a new frame. `Initialize` has to succeed before `MakePass`, which binds the
 * buffers it made, and before `BeginFrame`, which writes into them.
 */
#include "prismark/scene/grass/buffers.h"

#include "prismark/scene/grass/constants.h"

namespace prismark::grass {
namespace {

constexpr uint32_t kTuftBytes = 3 * sizeof(Float4);
constexpr uint32_t kTuftVertices = 18;
constexpr uint32_t kPopRecords = 1 << 19;

// Red, green, blue and a count for each ring.
using ColourSums = std::array<uint32_t, 4 * kMostRings>;

}  // namespace

gfx::Ref<gfx::Buffer> MakeStorage(gfx::RenderDevice* device, std::string_view name, uint64_t size,
                                  gfx::Bind also) {
  return device->CreateBuffer({"Prismark grass " + std::string(name), size,
                               gfx::Bind::kShaderResource | gfx::Bind::kUnorderedAccess | also});
}

bool Buffers::Initialize(gfx::RenderDevice* device) {
  constants = device->CreateConstantBuffer("Prismark grass constants", sizeof(GrassConstants));
  // The lists lie one after another, each with room for `kMostTufts` tufts.
  instances = MakeStorage(device, "instances", kLists * kMostTufts * kTuftBytes);
  draw_arguments = MakeStorage(device, "draw arguments", kLists * kDrawRecordBytes,
                               gfx::Bind::kIndirectArguments);
  counts = MakeStorage(device, "counts", sizeof(Counters));
  pops = MakeStorage(device, "pops", kPopRecords * sizeof(Float4));
  // Two sets of sums, so that `BeginFrame` can clear one and leave the other as it was.
  ring_colours = MakeStorage(device, "ring colours", 2 * sizeof(ColourSums));
  return constants && instances && draw_arguments && counts && pops && ring_colours;
}

bool Buffers::MakePass(gfx::RenderDevice* device, gfx::ComputePass& pass, const std::string& name,
                       std::string_view source) const {
  // The buffers are set only once the pass has initialized; a failure in either step gives false.
  return pass.Initialize(device, {name, {source}, constants, {{"g_map", gfx::kLinearClamp}}}) &&
         pass.Set({{"GrassInstancesOut", instances},
                   {"GrassArgs", draw_arguments},
                   {"GrassStats", counts},
                   {"GrassSeen", pops},
                   {"GrassAverage", ring_colours}});
}

void Buffers::BeginFrame(gfx::Context* context, uint32_t parity) const {
  // Each record holds vertex count, instance count, first vertex and first instance. With 0
  // instances a list draws nothing until its count is raised; the second starts at `kMostTufts`,
  // where its part of `instances` begins.
  constexpr std::array<uint32_t, 4 * kLists> kEmptyLists{kTuftVertices, 0, 0, 0,  //
                                                         kTuftVertices, 0, 0, kMostTufts};
  context->UpdateBuffer(draw_arguments, 0, gfx::AsBytes(kEmptyLists));
  // `parity` must be 0 or 1, as it picks the half to clear: 1 starts at `sizeof(ColourSums)`.
  context->UpdateBuffer(ring_colours, parity * sizeof(ColourSums), gfx::AsBytes(ColourSums{}));
}

}  // namespace prismark::grass
