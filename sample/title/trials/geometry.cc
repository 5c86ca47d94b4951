// Primitives, the tests of the render backend, and commands that run more than once.

#include "sample/title/base/report.h"
#include "sample/title/trials/cells.h"

namespace sample {
namespace {

using enum xenos::PrimitiveType;
using xenos::CompareFunction;

// The buffers below are laid out as plain vertices with no gaps, so this one size serves each
// stream and immediate draw here.
constexpr uint32_t kStride = sizeof(d3d::PlainVertex);

void DrawFanAndQuad() {
  const auto write_outline = [](const Cell& cell, xenos::PrimitiveType type) {
    auto* out = static_cast<d3d::PlainVertex*>(BeginVertices(gpu.device, type, 4, kStride));
    // Cell corners come in strip order, while a fan and a quad list want them in order around the
    // outline. `>>` binds before `^`, so i = 0, 1, 2, 3 picks corners 0, 1, 3, 2.
    for (uint32_t i = 0; i < 4; ++i) out[i] = cell.corners[i ^ i >> 1];
    EndVertices(gpu.device);
  };
  write_outline(Cell(0, kRed), kTriangleFan);
  write_outline(Cell(1, kGreen), kQuadList);
}

// The strips follow a cell that is skipped, and leave one between them.
void DrawStripsWithReset() {
  // The draw starts at index 2 and takes 9, from the first 0 to the 7, so the two nines and the
  // last 0 stay unread. Its base of 4 turns indexes 0 to 7 into vertices 4 to 11, which are the
  // yellow cells 3 and 5. Red in cell 4 would mean that the base was ignored.
  constexpr uint16_t kIndexes[] = {9, 9, 0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7, 0};
  const Cell cells[] = {Cell(4, kRed), Cell(3, kYellow), Cell(5, kYellow)};
  static const d3d::Buffer vertices = MakeBuffer(cells, sizeof cells);
  static const d3d::Buffer indexes = MakeBuffer(kIndexes, sizeof kIndexes);
  SetStreamSource(gpu.device, 0, &vertices, 0, kStride);
  SetIndices(gpu.device, &indexes);
  // Without the reset, 0xFFFF would be read as a vertex and the two strips would join. It is
  // switched off again so that later draws don't inherit it.
  SetPrimitiveReset(gpu.device, true);
  DrawIndexedVertices(gpu.device, kTriangleStrip, 4, 2, 9);
  SetPrimitiveReset(gpu.device, false);
}

void DrawPoint() {
  const Cell cell(6);
  // Corners 0 and 3 lie opposite each other, so halfway between them is the middle of the cell.
  const d3d::PlainVertex point{Mix(cell.corners[0].position, cell.corners[3].position, 0.5f),
                               {1, 0, 1, 100}};
  SetVertexShader(gpu.device, d3d::GetShader(microcode::kPointsVs));
  DrawVerticesUP(gpu.device, kPointList, 1, &point, kStride);
  BeginCells();
}

void DrawDepthAndStencil() {
  d3d::Device* device = gpu.device;
  SetDepthState(device, {CompareFunction::kGreaterEqual, true});
  Cell(8, kGreen, 0.6f).Draw();
  Cell(8, kRed, 0.4f).Draw();
  SetPixelShader(device, nullptr);
  Cell(9, kRed, 0.6f).Draw();
  SetPixelShader(device, d3d::GetShader(microcode::kPlainPs));
  Cell(9, kRed, 0.4f).Draw();

  SetDepthState(device, {.stencil_pass = xenos::StencilOp::kReplace, .stencil_reference = 5});
  Cell(10, kRed).Draw();
  // Cyan passes only where the stencil holds 5, which the red draw of cell 10 has just written.
  SetDepthState(device, {.stencil_test = CompareFunction::kEqual, .stencil_reference = 5});
  Cover(kCyan);
  SetDepthState(device, {});
}

}  // namespace

void DrawPrimitives(uint32_t) {
  constexpr d3d::Rect kCell12{660, 200, 780, 340};
  DrawFanAndQuad();
  // A rectangle list takes three corners and the GPU works out the fourth, so the cell's last
  // corner is not passed.
  DrawVerticesUP(gpu.device, kRectangleList, 3, Cell(2, kBlue).corners, kStride);
  DrawStripsWithReset();
  DrawPoint();
  DrawDepthAndStencil();
  Cell(11, kRed).Draw();
  SetBlend(gpu.device, d3d::Blend::kAdd);
  Cell(11, kBlue).Draw();
  ClearColor(kYellow, &kCell12);
}

// The commands are recorded on frame 0 alone and run again on each call, so frame 0 has to come
// first. The two draws start at vertices 0 and 4, one for each cell in the buffer.
void DrawRecorded(uint32_t frame) {
  constexpr uint32_t kWords = 8 << 10;
  static d3d::CommandBuffer recorded{static_cast<uint32_t*>(d3d::AllocatePhysical(4 * kWords)),
                                     kWords};
  if (frame == 0) {
    const Cell cells[] = {Cell(0, kRed), Cell(1, kGreen)};
    const d3d::Buffer vertices = MakeBuffer(cells, sizeof cells);
    BeginCommandBuffer(gpu.device, &recorded);
    SetStreamSource(gpu.device, 0, &vertices, 0, kStride);
    DrawVertices(gpu.device, kTriangleStrip, 0, 4);
    DrawVertices(gpu.device, kTriangleStrip, 4, 4);
    EndCommandBuffer(gpu.device);
  }
  RunCommandBuffer(gpu.device, &recorded);
  Cell(2, kBlue).Draw();
}

void DrawTiled(uint32_t) {
  // The surface holds 384 rows, so the picture of 720 is made in two passes, of 384 and 336 rows.
  static constexpr d3d::Rect kTiles[] = {{0, 0, 1280, 384}, {0, 384, 1280, 720}};
  static const d3d::Surface surface = d3d::ColorSurface(1280, 384, kGlowTile);
  static const d3d::Texture picture = d3d::CreateTexture({1280, 720});
  d3d::Device* device = gpu.device;
  BindSurfaces(&surface, nullptr);
  BeginTiling(device, 0, 2, kTiles);
  ClearColor(kBackdrop);
  Cell(0, kRed).Draw();
  Cell(17, kGreen).Draw();
  Cell(26, kBlue).Draw();
  for (uint32_t i = 0; i < 2; ++i) {
    const d3d::Point corner{kTiles[i].left, kTiles[i].top};
    // The masks are 1 and 2, so each resolve runs only in the pass of its own tile. The corner
    // puts the second tile at row 384 of the picture rather than over the first.
    SetPredication(device, 1 << i);
    Resolve(device, 0, &kTiles[i], &picture, &corner, 0, 0, nullptr, 0);
  }
  EndTiling(device, 0, nullptr, nullptr);

  BeginCells();
  SetTexture(device, 0, &picture);
  DrawScreen(microcode::kTexturedPs);
}

// Counts the samples of a cell whose left half is hidden.
void DrawQueries(uint32_t) {
  static d3d::Query query = CreateQuery(gpu.device);
  Cell cover(0, kRed, 0.6f);
  const float middle = Mix(cover.corners[0].position.x, cover.corners[1].position.x, 0.5f);
  // Corners 1 and 3 are the right-hand pair. Moving both to the middle leaves a cover over the
  // left half, which is drawn before the query begins so that its own samples don't count.
  cover.corners[1].position.x = cover.corners[3].position.x = middle;
  SetDepthState(gpu.device, {CompareFunction::kGreaterEqual, true});
  cover.Draw();
  QueryIssue(&query, d3d::kQueryBegin);
  Cell(0, kGreen, 0.4f).Draw();
  QueryIssue(&query, d3d::kQueryEnd);
  uint32_t samples;
  // `samples` has a value only when the call succeeds, so it is read nowhere else.
  if (QueryGetData(&query, &samples, sizeof samples, d3d::kQueryWait)) {
    Report("query counted ", samples, " samples");
  }
}

}  // namespace sample
