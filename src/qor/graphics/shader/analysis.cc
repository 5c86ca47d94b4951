// The one walk over a shader's microcode that finds what it uses and writes its listing.
#include <algorithm>
#include <bit>

#include "qor/base/overloaded.h"
#include "qor/cvar/registry.h"
#include "qor/graphics/shader/control_flow.h"
#include "qor/graphics/shader/shader.h"
#include "qor/logging/log.h"

namespace qor::graphics {
namespace {

// The index is not checked, so callers must keep it within the bitmap. In 64-bit words, index 70
// sets bit 6 of word 1. The shifted one has the type Word, because an int could not be shifted by
// 32 or more.
template <typename Word, size_t kWordCount>
void SetBit(std::array<Word, kWordCount>& bitmap, uint32_t index) {
  constexpr uint32_t kWordBits = 8 * sizeof(Word);
  bitmap[index / kWordBits] |= Word{1} << (index % kWordBits);
}

}  // namespace

// What must be carried from one instruction to the next during the walk, and is of no use after
// it.
struct Shader::AnalysisWalk {
  string::StringBuffer& listing;
  // Mini fetches are completed from this, so it outlives the exec clause in which the full fetch
  // stood.
  ucode::VertexFetchInstruction last_full_vertex_fetch{};
  uint64_t next_texture_binding_index = 0;
};

// A second call returns at once. Without that, the bindings and the float constant count would
// grow again, since the walk adds to them and does not reset them.
void Shader::AnalyzeUcode(string::StringBuffer& scratch) {
  if (is_analyzed_) return;

  cf_pair_bound_ = program().FindPairBound();
  // Labels need a pass of their own: a jump may lead backwards, to an instruction whose line would
  // already be written.
  for (uint32_t i = 0; i < cf_instruction_count(); ++i) {
    if (const auto target = program().control_flow(i).target()) labels_.insert(*target);
  }

  scratch.Reset();
  AnalysisWalk walk{scratch};
  for (uint32_t i = 0; i < cf_instruction_count(); ++i) {
    if (labels_.contains(i)) scratch.AppendFormat("                label L{}\n", i);
    // Control flow instructions are stored in pairs, so index 5 is listed as 2.1.
    scratch.AppendFormat("/* {:4d}.{} */ ", i / 2, i % 2);
    GatherControlFlowInformation(i, walk);
  }
  ucode_disassembly_ = scratch.to_string();

  // These steps need the finished walk, since the last instruction may still add a constant or an
  // export.
  CountFloatConstants();
  PropagateMemExportData();
  is_analyzed_ = true;

  // By name, because the plug-in registers the flag and the program analyses shaders too.
  const std::string dump_folder = cvar::GetFlagByName("dump_shaders");
  if (!dump_folder.empty() && !ucode_data_.empty()) DumpUcode(dump_folder);
}

// One generic lambda serves all parsed records. Its requires clauses test at compile time whether
// a record has a loop or a bool constant, so a new kind of record with a field of that name is
// picked up without further code.
void Shader::GatherControlFlowInformation(uint32_t cf_index, AnalysisWalk& walk) {
  const ucode::ControlFlowInstruction cf = program().control_flow(cf_index);
  const auto gather_record = [&](const auto& record) {
    record.Disassemble(&walk.listing);
    if constexpr (requires { record.loop_constant_index; }) {
      constant_register_map_.loop_bitmap |= 1u << record.loop_constant_index;
    }
    if constexpr (requires { record.bool_constant_index; }) {
      // The index means something only if the condition really is a bool constant.
      if (record.type == ConditionType::kBoolConstant) {
        SetBit(constant_register_map_.bool_bitmap, record.bool_constant_index);
      }
    }
  };
  // An empty parse result means that there is no record to list. A nop still gets its line.
  std::visit(Overloaded{[&](std::monostate) {
                          if (cf.opcode() == ucode::CfOpcode::kNop) {
                            walk.listing.Append("      cnop\n");
                          }
                        },
                        [&](const ParsedExecInstruction& exec) {
                          // The clause's own line must come before those of its instructions.
                          gather_record(exec);
                          GatherExecInformation(exec, walk);
                        },
                        gather_record},
             ParseControlFlow(cf, cf_index, type_));
}

// The clause's sequence bits, not the instruction words, tell a fetch from an ALU operation. The
// words are consulted only to tell a vertex fetch from a texture fetch.
void Shader::GatherExecInformation(const ParsedExecInstruction& exec, AnalysisWalk& walk) {
  for (uint32_t slot = 0; slot < exec.instruction_count; ++slot) {
    const uint32_t address = exec.instruction_address + slot;
    const auto instruction = program().instruction(address);
    // An address outside the microcode ends this clause, but the walk goes on with the next
    // control flow instruction.
    if (!instruction) {
      QOR_GPU_LOG_ERROR("Shader {:016X}: instruction {} lies outside the microcode",
                        ucode_data_hash_, address);
      return;
    }
    walk.listing.AppendFormat("/* {:4d}   */ ", address);
    if (ucode::IsSerializedSlot(exec.sequence, slot)) {
      walk.listing.Append("         serialize\n             ");
    }
    if (!ucode::IsFetchSlot(exec.sequence, slot)) {
      GatherAluInstructionInformation(instruction->alu(), exec.dword_index, walk);
    } else if (instruction->is_vertex_fetch()) {
      GatherVertexFetchInformation(instruction->vertex_fetch(), walk);
    } else {
      GatherTextureFetchInformation(instruction->texture_fetch(), walk);
    }
  }
}

void Shader::GatherVertexFetchInformation(const ucode::VertexFetchInstruction& words,
                                          AnalysisWalk& walk) {
  ParsedVertexFetchInstruction fetch;
  // The parser returns true for a full fetch, which then becomes the model for the mini fetches
  // after it. A mini fetch's operands are not gathered, as they repeat those of its full fetch.
  if (ParseVertexFetchInstruction(words, walk.last_full_vertex_fetch, fetch)) {
    walk.last_full_vertex_fetch = words;
    for (const InstructionOperand& operand : fetch.operands) GatherOperandInformation(operand);
  }
  fetch.Disassemble(&walk.listing);
  GatherFetchResultInformation(fetch.result);
  // A mini fetch is filed under the constant in its own words, not that of its full fetch.
  if (fetch.result.GetUsedResultComponents()) AddVertexAttribute(words.fetch_constant(), fetch);
}

void Shader::AddVertexAttribute(uint32_t fetch_constant,
                                const ParsedVertexFetchInstruction& fetch) {
  // Constants beyond the range get no binding, just as GatherOperandInformation keeps them out of
  // the bitmap.
  if (fetch_constant >= xenos::kVertexFetchConstantCount) return;
  const auto binding =
      std::ranges::find(vertex_bindings_, fetch_constant, &VertexBinding::fetch_constant);
  if (binding != vertex_bindings_.end()) {
    binding->attributes.push_back({fetch});
    return;
  }
  // Bindings are numbered in order of first use, so binding_index equals the position in the
  // vector. The stride is that of the first fetch; later fetches add attributes and leave it
  // alone.
  vertex_bindings_.push_back({.binding_index = static_cast<int>(vertex_bindings_.size()),
                              .fetch_constant = fetch_constant,
                              .stride_words = fetch.attributes.stride,
                              .attributes = {{fetch}}});
}

void Shader::GatherTextureFetchInformation(const ucode::TextureFetchInstruction& words,
                                           AnalysisWalk& walk) {
  ParsedTextureFetchInstruction fetch;
  ParseTextureFetchInstruction(words, fetch);
  fetch.Disassemble(&walk.listing);
  GatherFetchResultInformation(fetch.result);
  for (uint32_t i = 0; i < fetch.operand_count; ++i) GatherOperandInformation(fetch.operands[i]);
  if (fetch.result.GetUsedResultComponents()) uses_texture_fetch_results_ = true;
  // Instructions without a result have still had their operands recorded above, but they need no
  // texture binding.
  if (!fetch.has_result()) return;

  const uint32_t fetch_constant = fetch.operands[1].index;
  const auto earlier =
      std::ranges::find(texture_bindings_, fetch_constant, &TextureBinding::fetch_constant);
  // Every fetch gets an entry, while entries with the same constant share a binding index. Fetches
  // from constants 3, 5 and 3 get indexes 0, 1 and 0, which is why the vector's size cannot serve
  // as the next index.
  const uint64_t binding_index = earlier != texture_bindings_.end()
                                     ? earlier->binding_index
                                     : walk.next_texture_binding_index++;
  texture_bindings_.push_back({binding_index, fetch_constant, fetch});
}

// The control flow index is needed only for exported data, which is recorded by clause.
void Shader::GatherAluInstructionInformation(const ucode::AluInstruction& words, uint32_t cf_index,
                                             AnalysisWalk& walk) {
  ParsedAluInstruction alu;
  ParseAluInstruction(words, type_, alu);
  alu.Disassemble(&walk.listing);
  // Either half can kill, so the flags of both are combined.
  const uint32_t flags =
      ucode::GetOpcodeInfo(alu.vector_opcode).flags | ucode::GetOpcodeInfo(alu.scalar_opcode).flags;
  if (flags & ucode::kKills) kills_ = true;

  GatherAluResultInformation(alu.vector_result, cf_index);
  GatherAluResultInformation(alu.scalar_result, cf_index);
  for (uint32_t i = 0; i < alu.vector_operand_count; ++i) {
    GatherOperandInformation(alu.vector_operands[i]);
  }
  for (uint32_t i = 0; i < alu.scalar_operand_count; ++i) {
    GatherOperandInformation(alu.scalar_operands[i]);
  }

  // Both halves of an export share one target, so testing the vector half is enough.
  if (alu.vector_result.target != ResultTarget::kExportAddress) return;
  const uint32_t stream_constant = alu.GetMemExportStreamConstant();
  if (stream_constant != ParsedAluInstruction::kNoStreamConstant) {
    memexport_stream_constants_.insert(stream_constant);
  } else {
    QOR_GPU_LOG_ERROR(
        "ShaderTranslator::GatherAluInstructionInformation: Couldn't extract memexport stream "
        "constant index");
  }
}

void Shader::GatherFetchResultInformation(const InstructionResult& result) {
  if (result.GetUsedWriteMask()) NoteRegister(result.index, result.addressing_mode);
}

void Shader::GatherAluResultInformation(const InstructionResult& result, uint32_t cf_index) {
  // A result that writes nothing must not raise the register count or mark a target as written.
  const uint32_t write_mask = result.GetUsedWriteMask();
  if (!write_mask) return;
  switch (result.target) {
    case ResultTarget::kRegister:
      NoteRegister(result.index, result.addressing_mode);
      break;
    case ResultTarget::kInterpolator:
      writes_interpolators_ |= 1u << result.index;
      break;
    case ResultTarget::kPointSizeEdgeKill:
      // Here the bits are the written components; for interpolators and colors they are the
      // indexes of the targets.
      writes_point_size_edge_kill_ |= write_mask;
      break;
    case ResultTarget::kColor:
      writes_color_targets_ |= 1u << result.index;
      break;
    case ResultTarget::kDepth:
      writes_depth_ = true;
      break;
    case ResultTarget::kExportData:
      memexport_data_written_ |= 1u << result.index;
      // The list gets its full size at the first data export, and later calls change nothing. It
      // stays empty in a shader that exports no data.
      cf_memexport_info_.resize(cf_instruction_count());
      cf_memexport_info_[cf_index].written_by_clause |= 1u << result.index;
      break;
    case ResultTarget::kNone:
    case ResultTarget::kPosition:
    // Address exports are handled in GatherAluInstructionInformation, which needs the whole
    // instruction to find the stream constant.
    case ResultTarget::kExportAddress:
      break;
  }
}

void Shader::GatherOperandInformation(const InstructionOperand& operand) {
  switch (operand.source) {
    case OperandSource::kRegister:
      NoteRegister(operand.index, operand.addressing_mode);
      break;
    case OperandSource::kFloatConstant:
      // With relative addressing the index is only a base and the constant really read is unknown,
      // so the flag is set instead of a bit.
      if (operand.addressing_mode == InstructionStorageAddressingMode::kAbsolute) {
        SetBit(constant_register_map_.float_bitmap, operand.index);
      } else {
        constant_register_map_.float_dynamic_addressing = true;
      }
      break;
    case OperandSource::kVertexFetchConstant:
      // A larger index could set a bit outside the bitmap.
      if (operand.index < xenos::kVertexFetchConstantCount) {
        SetBit(constant_register_map_.vertex_fetch_bitmap, operand.index);
      }
      break;
    // Texture constants are recorded through the texture bindings, not in a bitmap.
    case OperandSource::kTextureFetchConstant:
      break;
  }
}

// The count is the highest absolute index plus one, so using register 7 alone gives 8. Relative
// accesses do not raise it, because their final register is unknown here.
void Shader::NoteRegister(uint32_t index, InstructionStorageAddressingMode mode) {
  if (mode == InstructionStorageAddressingMode::kAbsolute) {
    register_count_ = std::max(register_count_, index + 1);
  } else {
    uses_register_dynamic_addressing_ = true;
  }
}

void Shader::CountFloatConstants() {
  ConstantRegisterMap& map = constant_register_map_;
  // Any constant may be read through a relative address, so all are marked as used, and the count
  // becomes the number of bits in the bitmap. This has to happen before the bits are counted.
  if (map.float_dynamic_addressing) map.float_bitmap.fill(UINT64_MAX);
  for (uint64_t word : map.float_bitmap) map.float_count += std::popcount(word);
}

}  // namespace qor::graphics
