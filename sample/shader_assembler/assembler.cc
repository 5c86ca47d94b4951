// Gathers instructions into clauses, encodes the control flow and lays the program out.
#include "sample/shader_assembler/assembler.h"

#include <algorithm>
#include <map>
#include <utility>

#include "qor/base/byte_order.h"
#include "qor/graphics/shader/opcodes.h"
#include "qor/logging/log.h"
#include "sample/shader_assembler/instruction.h"

namespace sample {
namespace assembler {
namespace {

using qor::graphics::ucode::CfOpcode;

// The sequence field describes no more than this.
constexpr size_t kClauseCapacity = 6;
// An exec holds its address in 12 bits, counted in units of three words, so the whole program has
// to stay below 4096 units.
constexpr size_t kAddressLimit = 4096;

// Decides whether a clause or a branch runs. `value` is what the tested constant or predicate must
// equal; `bool_constant` stays 0 unless the source is kBoolConstant, and EncodeExec relies on
// that.
struct Condition {
  enum class Source { kNone, kBoolConstant, kPredicate };

  Source source = Source::kNone;
  uint32_t bool_constant = 0;
  bool value = false;
};

struct Clause {
  Condition condition = {};
  bool is_end = false;
  bool is_yield = false;
  std::vector<Instruction> instructions = {};

  bool changes_predicate() const {
    return std::ranges::any_of(instructions, &Instruction::changes_predicate);
  }
};

// One control-flow instruction. An exec is encoded from its clause once its address is known.
struct ControlFlow {
  CfOpcode opcode = CfOpcode::kNop;
  uint32_t low = 0;   // The first 32 bits.
  uint32_t high = 0;  // The other 16, without the opcode.
  // Set for execs alone. LayOut then derives the encoding from the clause and ignores `low` and
  // `high`, while EndProgram still reads the opcode.
  std::optional<Clause> clause = {};
};

// Yields bits of the high half: the constant at 2 to 9 and the wanted value at 10. `b3` gives 12 +
// 1024 = 1036, and `!b3` gives 12.
uint32_t EncodeCondition(const Condition& condition) {
  return Field(condition.bool_constant, 2, 8) | Field(condition.value, 10);
}

// Reads the clause's instructions, so it may be called only once the clause is complete. With a
// boolean constant the opcode itself tells whether the clause changes the predicate; for the other
// sources EncodeExec puts that into a bit.
CfOpcode ChooseExecOpcode(const Clause& clause) {
  switch (clause.condition.source) {
    case Condition::Source::kNone:
      return clause.is_end ? CfOpcode::kExecEnd : CfOpcode::kExec;
    case Condition::Source::kPredicate:
      return clause.is_end ? CfOpcode::kCondExecPredEnd : CfOpcode::kCondExecPred;
    case Condition::Source::kBoolConstant:
      break;
  }
  if (clause.changes_predicate())
    return clause.is_end ? CfOpcode::kCondExecEnd : CfOpcode::kCondExec;
  return clause.is_end ? CfOpcode::kCondExecCleanEnd : CfOpcode::kCondExecClean;
}

// `address` counts units of three words from the start of the program, which is also the size of
// one instruction.
ControlFlow EncodeExec(const Clause& clause, uint32_t address) {
  ControlFlow exec{
      ChooseExecOpcode(clause),
      Field(address, 0, 12) | Field(clause.instructions.size(), 12, 3) | Field(clause.is_yield, 15),
      EncodeCondition(clause.condition)};
  // Each instruction has two bits from bit 16 on. The third one (i = 2) uses 20 and 21, and the
  // sixth ends at 27.
  for (uint32_t i = 0; i < clause.instructions.size(); ++i) {
    exec.low |= Field(clause.instructions[i].is_fetch, 16 + 2 * i) |
                Field(clause.instructions[i].is_serialized, 17 + 2 * i);
  }
  // Bit 9 is also the top bit of the boolean constant's index, so it can carry this flag only when
  // no such constant is encoded.
  if (clause.condition.source != Condition::Source::kBoolConstant) {
    exec.high |= Field(!clause.changes_predicate(), 9);
  }
  return exec;
}

// `cexec !b3` gives constant 3 with value false, and `(p0) exec` gives the predicate with value
// true. A condition has one source, so a statement that tests a constant cannot be predicated as
// well.
Condition TakeCondition(Statement& statement, bool tests_bool_constant) {
  if (tests_bool_constant) {
    statement.Require(!statement.predicate(), "cannot be predicated");
    const Operand constant = statement.TakeOperand("b", 256);
    return {Condition::Source::kBoolConstant, constant.index, !constant.is_negated};
  }
  if (!statement.predicate()) return {};
  return {Condition::Source::kPredicate, 0, *statement.predicate()};
}

// Takes the statements in program order through Add, then Finish once. Labels, references and
// loops are kept as indices into `program_`, which only grows, so an index stays valid.
class ProgramBuilder {
 public:
  // The statements outlive the builder, which reports mistakes through them.
  void Add(Statement& statement, Statement* coissued) {
    if (const auto instruction = EncodeAlu(statement, coissued)) {
      return AddInstruction(statement, *instruction);
    }
    // Only an ALU instruction can absorb the second statement, so from here on its presence is a
    // mistake.
    statement.Require(!coissued, "cannot have a scalar half");
    if (const auto fetch = EncodeFetch(statement)) return AddFetch(statement, *fetch);
    if (statement.mnemonic() == "serialize") {
      // Leaves the clause open, because the mark belongs to the next instruction and is no control
      // flow of its own.
      serialize_next_ = true;
      return;
    }
    // Has to come before AddControlFlow, which opens a clause again for the exec statements.
    is_clause_open_ = false;
    AddControlFlow(statement);
  }

  // Empty when the program is too long for its address fields.
  std::vector<uint32_t> Finish() {
    // EndProgram may append a clause that a label at the very end refers to, and LayOut copies the
    // targets that ResolveLabels fills in, so this order matters.
    EndProgram();
    ResolveLabels();
    for (const OpenLoop& loop : open_loops_) loop.statement->Require(false, "has no endloop");
    return LayOut();
  }

 private:
  struct Reference {
    Statement* statement;
    size_t index;
    std::string label = {};
  };
  using OpenLoop = Reference;

  void AddControlFlow(Statement& statement) {
    const std::string& name = statement.mnemonic();
    if (name == "exec" || name == "exece" || name == "cexec" || name == "cexece") {
      // The mnemonic's outer letters tell the four forms apart: `exec` has neither the leading c
      // nor the trailing e, `cexece` has both.
      return OpenClause({TakeCondition(statement, name.starts_with('c')), name.ends_with('e'),
                         statement.TakeFlag("Yield")});
    }
    if (name == "jmp" || name == "cjmp")
      return AddBranch(statement, CfOpcode::kCondJmp, name != "jmp");
    if (name == "call" || name == "ccall")
      return AddBranch(statement, CfOpcode::kCondCall, name != "call");
    if (name == "endloop") return AddLoopEnd(statement);
    // Branches, execs and `endloop` were handled above because they accept a predicate; the
    // statements below have no place for one.
    statement.Require(!statement.predicate(), "cannot be predicated");
    if (name == "loop") return AddLoopStart(statement);
    if (name == "alloc") return AddAlloc(statement);
    if (name == "label") return AddLabel(statement);
    statement.Require(name == "ret" || name == "cnop", "unknown mnemonic");
    program_.push_back({name == "ret" ? CfOpcode::kReturn : CfOpcode::kNop});
  }

  void OpenClause(Clause clause) {
    program_.push_back({.opcode = CfOpcode::kExec, .clause = std::move(clause)});
    is_clause_open_ = true;
  }

  void AddInstruction(Statement& statement, Instruction instruction) {
    if (!is_clause_open_) OpenClause({});
    // A seventh instruction continues in a new clause under the same condition. The end mark moves
    // along, or the program would stop after the first six; Yield stays behind. OpenClause may
    // reallocate `program_`, so `full` must not be used after it.
    if (Clause& full = *program_.back().clause; full.instructions.size() == kClauseCapacity) {
      // The second clause would test the predicate anew and could see the value that the first one
      // has just written.
      statement.Require(
          full.condition.source != Condition::Source::kPredicate || !full.changes_predicate(),
          "a predicated clause that changes the predicate holds six instructions");
      OpenClause({full.condition, std::exchange(full.is_end, false)});
    }
    instruction.is_serialized = std::exchange(serialize_next_, false);
    program_.back().clause->instructions.push_back(instruction);
  }

  // A mini fetch repeats its full fetch's constant, under which the analysis files it.
  void AddFetch(Statement& statement, Instruction fetch) {
    if (statement.mnemonic() == "vfetch_full")
      vertex_constant_ = fetch.words[0] & Field(~0u, 20, 7);
    // EncodeVertexFetch leaves these bits zero in a mini fetch, so OR is enough to fill them.
    if (statement.mnemonic() == "vfetch_mini") fetch.words[0] |= vertex_constant_;
    AddInstruction(statement, fetch);
  }

  // Bit 13 marks an unconditional branch and bit 14 a predicated one; with neither, the boolean
  // constant in the high half decides. Bits 0 to 12 stay zero until ResolveLabels writes the
  // target.
  void AddBranch(Statement& statement, CfOpcode opcode, bool tests_bool_constant) {
    const Condition condition = TakeCondition(statement, tests_bool_constant);
    // Must precede the push_back, since it records the current size as the index of this branch.
    TakeTarget(statement);
    program_.push_back({opcode,
                        Field(condition.source == Condition::Source::kNone, 13) |
                            Field(condition.source == Condition::Source::kPredicate, 14),
                        EncodeCondition(condition)});
  }

  void AddLoopStart(Statement& statement) {
    const uint32_t constant = statement.TakeOperand("i", 32).index;
    if (statement.has_argument()) {
      TakeTarget(statement);
    } else {
      // A loop without a label waits here until its `endloop` supplies the exit. An `endloop` with
      // a label does not close it, so either both have one or neither.
      open_loops_.push_back({&statement, program_.size()});
    }
    program_.push_back(
        {CfOpcode::kLoopStart, Field(statement.TakeFlag("Repeat"), 13) | Field(constant, 16, 5)});
  }

  void AddLoopEnd(Statement& statement) {
    ControlFlow end{CfOpcode::kLoopEnd,
                    Field(statement.TakeOperand("i", 32).index, 16, 5) |
                        Field(statement.predicate().has_value(), 21),
                    Field(statement.predicate() == true, 10)};
    if (statement.has_argument()) {
      TakeTarget(statement);
    } else if (!open_loops_.empty()) {
      // Each end points just past the other. With the loop at index 2 and its `endloop` at 4, the
      // end jumps back to 3 and the start exits to 5.
      const size_t start = open_loops_.back().index;
      open_loops_.pop_back();
      end.low |= Field(start + 1, 0, 13);
      program_[start].low |= Field(program_.size() + 1, 0, 13);
    } else {
      statement.Require(false, "has no loop");
    }
    program_.push_back(end);
  }

  void AddAlloc(Statement& statement) {
    static const std::map<std::string, uint32_t> kTypes{
        {"position", 1}, {"interpolators", 2}, {"colors", 2}};
    // The default of -1 tells a missing option from `export = 0`. An export count selects type 3
    // and is stored itself; a named type leaves the count at 0.
    const int32_t export_count = statement.TakeNumber("export", -1, 0, 7);
    uint32_t type = export_count < 0 ? 0 : 3;
    if (!type && statement.has_argument()) {
      const auto named = kTypes.find(statement.TakeArgument());
      statement.Require(named != kTypes.end(), "unknown type");
      if (named != kTypes.end()) type = named->second;
    }
    program_.push_back(
        {CfOpcode::kAlloc, Field(std::max(export_count, 0), 0, 3), Field(type, 9, 2)});
  }

  // A label stands for the index of the next control-flow instruction. Add has closed the clause
  // by now, so a following ALU or fetch instruction begins a new one at that index.
  void AddLabel(Statement& statement) {
    last_label_ = program_.size();
    statement.Require(labels_.emplace(statement.TakeArgument(), last_label_).second,
                      "is defined twice");
  }

  // For the control-flow instruction that is added next.
  void TakeTarget(Statement& statement) {
    references_.push_back({&statement, program_.size(), statement.TakeArgument()});
  }

  // Runs after the last statement, so a branch can name a label that is defined further down.
  // Targets are control-flow indices, not the three-word units of exec addresses.
  void ResolveLabels() {
    for (const Reference& reference : references_) {
      const auto label = labels_.find(reference.label);
      reference.statement->Require(label != labels_.end(), "unknown label " + reference.label);
      if (label != labels_.end()) program_[reference.index].low |= Field(label->second, 0, 13);
    }
  }

  // Makes sure that control cannot run off the end.
  void EndProgram() {
    size_t length = program_.size();
    while (length && program_[length - 1].opcode == CfOpcode::kNop) --length;
    // A label at or behind `length` lets a branch land past the last instruction, so ending that
    // one would not be enough. The test also fails for an empty program, which keeps `length - 1`
    // from wrapping.
    if (last_label_ < length) {
      ControlFlow& last = program_[length - 1];
      if (last.opcode == CfOpcode::kReturn) return;
      // Only an unconditional clause can take the end mark, as a conditional one may be skipped.
      if (last.clause && last.clause->condition.source == Condition::Source::kNone) {
        last.clause->is_end = true;
        return;
      }
    }
    OpenClause({.is_end = true});
  }

  std::vector<uint32_t> LayOut() {
    // Two 48-bit control-flow instructions share three words, so an odd count is padded with a
    // kNop. Three of them become four and take six words, and the first clause then starts at
    // address 2.
    if (program_.size() % 2) program_.emplace_back();
    std::vector<uint32_t> words(program_.size() / 2 * 3);
    for (size_t i = 0; i < program_.size(); ++i) {
      const std::optional<Clause>& clause = program_[i].clause;
      const ControlFlow cf = clause ? EncodeExec(*clause, words.size() / 3) : program_[i];
      const uint32_t high = cf.high | Field(static_cast<uint32_t>(cf.opcode), 12, 4);
      // Inserting a clause's instructions can reallocate `words`, so this pointer is taken anew
      // each time and is not used after the insertion.
      uint32_t* pair = &words[i / 2 * 3];
      if (i % 2 == 0) {
        pair[0] = cf.low;
        pair[1] = high;
      } else {
        // The second of a pair starts in the middle of a word: its low 16 bits fill the upper half
        // of the second word, the rest goes to the third.
        pair[1] |= cf.low << 16;
        pair[2] = cf.low >> 16 | high << 16;
      }
      if (!clause) continue;
      for (const Instruction& instruction : clause->instructions) {
        words.insert(words.end(), instruction.words.begin(), instruction.words.end());
      }
    }
    // EndProgram leaves at least one control-flow instruction, so an empty result can only mean
    // that the program is too long.
    if (words.size() / 3 >= kAddressLimit) words.clear();
    return words;
  }

  std::vector<ControlFlow> program_;
  // While this is true, the last element of `program_` has a clause, which AddInstruction
  // dereferences without a check.
  bool is_clause_open_ = false;
  bool serialize_next_ = false;
  uint32_t vertex_constant_ = 0;
  std::map<std::string, size_t> labels_;
  size_t last_label_ = 0;
  std::vector<Reference> references_;
  std::vector<OpenLoop> open_loops_;
};

}  // namespace
}  // namespace assembler

ShaderAssembly TryAssembleShader(std::string_view text) {
  std::vector<assembler::Statement> statements = assembler::ParseStatements(text);
  assembler::ProgramBuilder builder;
  for (size_t i = 0; i < statements.size(); ++i) {
    assembler::Statement& statement = statements[i];
    // Halves that follow a statement are consumed together with it below, so one gets here only at
    // the start of the text or after another half.
    statement.Require(!statement.is_coissued(), "follows no vector operation");
    const bool has_scalar_half = i + 1 < statements.size() && statements[i + 1].is_coissued();
    builder.Add(statement, has_scalar_half ? &statements[++i] : nullptr);
  }
  std::vector<uint32_t> words = builder.Finish();
  // Finish still reports unknown labels and open loops to the statements, so errors are read only
  // now. Going through them in text order returns the first mistake.
  for (assembler::Statement& statement : statements) {
    statement.RequireAllTaken();
    if (!statement.error().empty()) return {{}, statement.error()};
  }
  if (words.empty()) return {{}, "the program is too long"};
  return {std::move(words), {}};
}

std::vector<uint32_t> AssembleShader(std::string_view text) {
  ShaderAssembly assembly = TryAssembleShader(text);
  if (!assembly.error.empty()) qor::FatalError("shader assembly, " + assembly.error);
  return std::move(assembly.words);
}

// The most significant byte comes first: 0x01020304 becomes 01 02 03 04 whatever the host's order.
std::vector<uint8_t> ToGuestBytes(std::span<const uint32_t> words) {
  std::vector<uint8_t> bytes(words.size_bytes());
  for (size_t i = 0; i < words.size(); ++i) qor::StoreBE(&bytes[4 * i], words[i]);
  return bytes;
}

}  // namespace sample
