/*
 * Compares the tracker's state after a draw call with the command processor's registers when it
 * executes that draw. A `Comparison` is made for each execution: it goes through registers,
 * constants and shader programs, counts differences in the tables of `Mismatches`, and keeps the
 * text of the first one that counts against the draw. The first execution also saves the command
 * processor's registers in the snapshot, and later executions of the same packet are compared with
 * that copy too.
 */
#include "prismark/diagnostics/verify/compare.h"

#include <fmt/format.h>

#include <optional>

#include "prismark/diagnostics/verify/register_names.h"
#include "qor/base/bits.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/shader/shader.h"

namespace prismark::observer {
namespace {

using namespace qor::graphics;

// One unbroken run from the first context register to the last constant. The range takes a start
// and a count, so the end is turned into a length.
constexpr regno::Range kTileRegisters{regno::kFirstContextRegister,
                                      kConstants.end() - regno::kFirstContextRegister};

// Only resolves and queries use these, and the library sets them behind its own copies.
bool IsIgnored(uint32_t index) {
  return (index >= regno::RB_COPY_CONTROL && index <= regno::RB_COPY_SURFACE_SLICE) ||
         index == regno::RB_SAMPLE_COUNT_ADDR;
}

// Bit 37, for example, is bit 5 of word 1. The bitmap must be long enough to hold the bit.
bool HasBit(std::span<const uint32_t> bitmap, uint32_t bit) {
  return qor::Bits(bitmap[bit / 32], bit % 32, 1);
}

// One of the draw's two shaders, as the command processor has it.
struct Stage {
  const char* short_name;
  const char* name;
  // The register with the base of the stage's window into the float constants.
  uint32_t window_register;
  // Null when it is not known what the shader reads; the stage's constants are then not compared.
  const ConstantRegisterMap* reads;
  uint64_t hash;
  bool exports_memory;
};

class Comparison {
 public:
  Comparison(Snapshot& snapshot, const qor::system::GpuDrawInfo& draw, Mismatches& mismatches)
      : snapshot_(snapshot),
        gpu_(draw.registers),
        stages_{{{"VS", "vertex", regno::SQ_VS_CONST, draw.vertex_constants,
                  draw.vertex_shader_hash, draw.vertex_memexport_mask != 0},
                 {"PS", "pixel", regno::SQ_PS_CONST, draw.pixel_constants, draw.pixel_shader_hash,
                  draw.pixel_memexport_mask != 0}}},
        found_(mismatches) {}

  // The order matters for the example, since `Explain` keeps only the first text it is given.
  bool Run(const Profile& profile) {
    CompareRegisters(profile);
    CompareVertexFetches();
    CompareTextureFetches();
    found_.constant_windows.emplace(gpu_[regno::SQ_VS_CONST], gpu_[regno::SQ_PS_CONST]);
    for (const size_t i : {0, 1}) CompareFloats(stages_[i], found_.stages[i]);
    for (const Stage& stage : stages_) CompareBoolsAndLoops(stage);
    for (const size_t i : {0, 1})
      CompareProgram(stages_[i], snapshot_.programs[i], found_.stages[i]);
    // Later executions have already added to the tables above, but return false and keep no
    // example, so a draw is reported as matching once at most.
    if (snapshot_.executions++ > 0) {
      CompareWithFirstExecution();
      return false;
    }
    snapshot_.first_execution.assign(gpu_ + kTileRegisters.first, gpu_ + kTileRegisters.end());
    if (!example_.empty()) KeepExample();
    return example_.empty();
  }

 private:
  // The snapshot holds only the constants, so the index must lie within `kConstants`; `gpu_` is
  // indexed by the register number itself.
  uint32_t Cpu(uint32_t index) const { return snapshot_.constants[index - kConstants.first]; }

  // Whether the two differ.
  bool Record(MismatchTable& table, uint32_t key, uint32_t cpu, uint32_t gpu) const {
    // An existing entry keeps its values and only its count grows: if a register differs in draws
    // 5 and 9, the entry has a count of 2 and the values of draw 5.
    if (cpu == gpu) return false;
    ++table.try_emplace(key, MismatchStat{0, cpu, gpu, snapshot_.sequence}).first->second.count;
    return true;
  }

  // Records only the first of `count` constant registers that differs, and tells which that is.
  std::optional<uint32_t> RecordFirst(MismatchTable& table, uint32_t key, uint32_t first,
                                      uint32_t count = 1) const {
    // Stopping at the first difference makes a constant add no more than one to its count. If y
    // and w of a float constant differ, y is recorded and 1 is returned.
    for (uint32_t i = 0; i < count; ++i) {
      if (Record(table, key, Cpu(first + i), gpu_[first + i])) return i;
    }
    return std::nullopt;
  }

  void Explain(std::string text) {
    if (example_.empty()) example_ = std::move(text);
  }
  void ExplainConstant(std::string_view name, uint32_t index) {
    Explain(fmt::format("{} cpu={:#x} gpu={:#x}", name, Cpu(index), gpu_[index]));
  }

  void CompareRegisters(const Profile& profile) {
    auto next = snapshot_.block_registers.begin();
    for (const RegisterBlock& block : profile.register_blocks) {
      for (uint32_t i = 0; i < block.count; ++i) {
        // `next` advances for ignored registers too, or all later values would be matched with the
        // wrong register. With blocks of 3 and 2 registers, the second block starts at value 3, so
        // the snapshot must hold a value for each register of the profile's blocks.
        const uint32_t index = block.first_register + i, cpu = *next++;
        if (IsIgnored(index) || !Record(found_.registers, index, cpu, gpu_[index])) continue;
        Explain(fmt::format("{} cpu={:#x} gpu={:#x}", RegisterName(index), cpu, gpu_[index]));
      }
    }
  }

  void CompareVertexFetches() {
    const ConstantRegisterMap* const reads = stages_[0].reads;
    if (!reads) {
      // Counts executions whose vertex shader has no read map; a pixel shader without one is not
      // counted.
      ++found_.unanalyzed;
      return;
    }
    for (uint32_t i = 0; i < regno::kFetchConstants.count; ++i) {
      const uint32_t constant = i / xenos::kVertexFetchConstantWords;
      const uint32_t index = regno::kFetchConstants.first + i;
      // Each dword is recorded by itself under the number of its constant, so a constant that
      // differs in two dwords adds 2 to its count.
      if (HasBit(reads->vertex_fetch_bitmap, constant) &&
          RecordFirst(found_.vertex_fetches, constant, index)) {
        ExplainConstant(
            fmt::format("vertex fetch {} dword {}", constant, i % xenos::kVertexFetchConstantWords),
            index);
      }
    }
  }

  // Which of them the shaders read is not known, so a difference is no fault of the draw.
  void CompareTextureFetches() {
    constexpr uint32_t kWords = xenos::kTextureFetchConstantWords;
    for (uint32_t slot = 0; slot < regno::kFetchConstants.count / kWords; ++slot) {
      // Without a call to `Explain`, such a difference is counted but leaves the result of `Run`
      // as it is.
      RecordFirst(found_.texture_fetches, slot, regno::TextureFetchConstant(slot), kWords);
    }
  }

  void CompareFloats(const Stage& stage, StageMismatches& found) {
    if (!stage.reads) return;
    // Both sides are read at the window that the command processor has set. With a base of 256,
    // the shader's c5 is constant 261; the modulo below wraps a window that runs past the last
    // constant.
    const uint32_t base = FromWord<reg::SQ_VS_CONST>(gpu_[stage.window_register]).base;
    for (uint32_t i = 0; i < xenos::kFloatConstantsPerStage; ++i) {
      // A shader that computes its constant numbers may read any of them, so then all are
      // compared.
      if (!stage.reads->float_dynamic_addressing && !stage.reads->ReadsFloatConstant(i)) continue;
      ++found.constants_compared;
      const uint32_t first = regno::FloatConstant((base + i) % xenos::kFloatConstantCount);
      if (const auto component = RecordFirst(found.float_constants, i, first, 4)) {
        ExplainConstant(fmt::format("{} c{}.{}", stage.short_name, i, "xyzw"[*component]),
                        first + *component);
      }
    }
  }

  // Both stages share the bool and loop tables, so a differing constant that both shaders read is
  // counted twice in one execution.
  void CompareBoolsAndLoops(const Stage& stage) {
    if (!stage.reads) return;
    for (uint32_t i = 0; i < xenos::kBoolConstantCount; ++i) {
      const uint32_t index = regno::kBoolConstants.first + i / 32;
      // A register holds 32 bools, so bool 37 is bit 5 of the second one. Comparing single bits
      // keeps a difference in an unread neighbor from being recorded.
      const uint32_t cpu = qor::Bits(Cpu(index), i % 32, 1),
                     gpu = qor::Bits(gpu_[index], i % 32, 1);
      if (HasBit(stage.reads->bool_bitmap, i) && Record(found_.bools, i, cpu, gpu)) {
        Explain(fmt::format("bool {} cpu={} gpu={}", i, cpu, gpu));
      }
    }
    for (const uint32_t i : qor::SetBits(stage.reads->loop_bitmap)) {
      const uint32_t index = regno::kLoopConstants.first + i;
      if (RecordFirst(found_.loops, i, index)) ExplainConstant(fmt::format("loop {}", i), index);
    }
  }

  void CompareProgram(const Stage& stage, const GuestProgram* program, StageMismatches& found) {
    constexpr size_t kMostPairs = 8;
    if (stage.exports_memory) found_.memexport_shaders.insert(stage.hash);
    // 0 stands for no program, whether the pointer is null or the program has no words. It still
    // counts as a mismatch if the command processor has a shader.
    const uint64_t hash = program && !program->words.empty() ? program->hash : 0;
    if (stage.hash == 0 || stage.hash == hash) return;
    const bool is_inline = program && program->immediate;
    ++found.program_draws;
    found.inline_program_draws += is_inline;
    // Only the set of pairs is limited; the draws are counted on.
    if (found.program_pairs.size() < kMostPairs) found.program_pairs.emplace(hash, stage.hash);
    Explain(fmt::format("{} program cpu={:016x}{} gpu={:016x}", stage.name, hash,
                        is_inline ? " (inline)" : "", stage.hash));
  }

  void CompareWithFirstExecution() {
    for (uint32_t i = 0; i < kTileRegisters.count; ++i) {
      const uint32_t index = kTileRegisters.first + i;
      // Both values come from the command processor here: the entry's `cpu` is that of the first
      // execution. The differences have their own table and do not count against the draw.
      Record(found_.tile_differences, index, snapshot_.first_execution[i], gpu_[index]);
    }
  }

  // Once the list is full, further mismatches appear only in the tables.
  void KeepExample() {
    constexpr size_t kMostExamples = 24;
    if (found_.examples.size() >= kMostExamples) return;
    found_.examples.push_back(fmt::format("#{} {} (frame {}{}) vs={:016x} ps={:016x}: {}",
                                          snapshot_.sequence, CallName(snapshot_.call),
                                          snapshot_.frame,
                                          snapshot_.truncated ? ", packets not fully read" : "",
                                          stages_[0].hash, stages_[1].hash, example_));
  }

  Snapshot& snapshot_;
  const uint32_t* const gpu_;
  // Vertex first, as in `Snapshot::programs` and `Mismatches::stages`, because `Run` uses one
  // index for all three.
  const std::array<Stage, 2> stages_;
  Mismatches& found_;
  // The first mismatch.
  std::string example_;
};

}  // namespace

bool Compare(const Profile& profile, Snapshot& snapshot, const qor::system::GpuDrawInfo& draw,
             Mismatches& mismatches) {
  return Comparison(snapshot, draw, mismatches).Run(profile);
}

}  // namespace prismark::observer
