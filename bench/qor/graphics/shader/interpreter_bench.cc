/*
 * Compares a vertex transform run by the shader interpreter with the same transform in plain C++.
 * Both read one Scene, which holds four matrix rows in the float constants and 1024 big-endian
 * vertices of three floats. The interpreter needs its sink and shader set before the first vertex,
 * and then runs once for each. A last measurement counts the allocations made during those runs.
 */
#include <memory>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "qor/base/byte_order.h"
#include "qor/graphics/shader/interpreter.h"
#include "sample/shader_assembler/assembler.h"

namespace qor::graphics {
namespace {

using Float4 = ShaderInterpreter::Float4;

constexpr uint32_t kVertexCount = 1024;
constexpr uint32_t kVertexWords = 3;

struct Scene {
  Scene() {
    // Fills all 3072 floats in steps of 0.25, so vertex 1 is (0.75, 1, 1.25).
    for (uint32_t i = 0; i < vertices.size() / 4; ++i) StoreBE(&vertices[4 * i], 0.25f * i);
    for (uint32_t row = 0; row < 4; ++row) {
      registers.Set(regno::FloatConstant(row), Float4{1.0f + row, 2.0f, 3.0f, 4.0f});
    }
    registers.Set(reg::SQ_VS_CONST{.size = 255});
    // The size counts 32-bit words, 3072 in all. The address stays 0, so fetches start at the
    // first byte of the vertices, which the interpreter gets as its memory. The byte swap matches
    // StoreBE.
    registers.Set(regno::VertexFetchConstant(0),
                  xenos::yu_gpu_vertex_fetch_t{.endian = xenos::Endian::kSwapBytesIn32,
                                               .size = kVertexCount * kVertexWords});
  }

  RegisterFile registers;
  std::array<uint8_t, kVertexCount * kVertexWords * 4> vertices;
};

struct DiscardingSink : ShaderInterpreter::ExportSink {
  void Export(ucode::ExportRegister, const float* values, uint32_t) override {
    // Makes the exported values count as used, at almost no cost to the interpreter's time.
    benchmark::DoNotOptimize(values);
  }
};

const std::vector<uint32_t>& TransformShader() {
  // Assembled once, at the first call; the static keeps the returned reference valid for later
  // ones.
  static const std::vector<uint32_t> words = sample::AssembleShader(
      "vfetch_full r1.xyz1, r0.x, vc0, DataFormat=FMT_32_32_32_FLOAT, Stride=3; alloc position;"
      "dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3");
  return words;
}

void RunVertices(ShaderInterpreter& interpreter) {
  for (uint32_t vertex = 0; vertex < kVertexCount; ++vertex) {
    // The shader's vfetch_full takes the vertex index from r0.x, so it has to be set before each
    // run.
    interpreter.temporaries()[0][0] = static_cast<float>(vertex);
    interpreter.Execute();
  }
}

void Interpreted(benchmark::State& state) {
  const auto scene = std::make_unique<Scene>();
  DiscardingSink sink;
  ShaderInterpreter interpreter(scene->registers, scene->vertices);
  interpreter.SetExportSink(&sink);
  interpreter.SetShader(xenos::ShaderType::kVertex, TransformShader());
  for (auto _ : state) RunVertices(interpreter);
}
BENCHMARK(Interpreted);

void Plain(benchmark::State& state) {
  const auto scene = std::make_unique<Scene>();
  for (auto _ : state) {
    for (uint32_t vertex = 0; vertex < kVertexCount; ++vertex) {
      const uint8_t* bytes = &scene->vertices[vertex * kVertexWords * 4];
      // The fourth component is 1, as the shader's xyz1 swizzle makes it.
      const Float4 in{LoadBE<float>(bytes), LoadBE<float>(bytes + 4), LoadBE<float>(bytes + 8), 1};
      Float4 out;
      for (uint32_t i = 0; i < 4; ++i) {
        const Float4 row = scene->registers.GetFloatConstant(i);
        // For vertex 1 and row 0, (1, 2, 3, 4), this gives 0.75 + 2 + 3.75 + 4 = 10.5.
        out[i] = in[0] * row[0] + in[1] * row[1] + in[2] * row[2] + in[3] * row[3];
      }
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(Plain);

const bench::Ratio kInterpreter("an interpreted transform against plain C++", "Interpreted",
                                "Plain", 40);

double AllocationsOfInterpretedVertices() {
  const auto scene = std::make_unique<Scene>();
  DiscardingSink sink;
  ShaderInterpreter interpreter(scene->registers, scene->vertices);
  interpreter.SetExportSink(&sink);
  interpreter.SetShader(xenos::ShaderType::kVertex, TransformShader());
  // Read after the shader is assembled and set, so that only the vertices' own allocations count.
  const uint64_t before = bench::AllocationCount();
  RunVertices(interpreter);
  return static_cast<double>(bench::AllocationCount() - before);
}

const bench::Ratio kNoAllocation("allocations of 1024 interpreted vertices",
                                 AllocationsOfInterpretedVertices, 0);

}  // namespace
}  // namespace qor::graphics
