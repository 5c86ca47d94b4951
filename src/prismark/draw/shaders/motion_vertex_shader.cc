/*
 * Rewrites a SPIR-V vertex shader so that its entry function becomes an ordinary function, which a
 * new entry calls twice. Survey first collects the ids that the rewrite needs. Derivation then
 * copies the module instruction by instruction into one buffer per section, doubles each load of a
 * float constant and lets a private bool choose between the two values. Finish adds the new
 * declarations and the new entry, then joins the sections in the order that SPIR-V demands. A
 * module that does not fit this scheme gives empty words.
 */
#include "prismark/draw/shaders/motion_vertex_shader.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "prismark/draw/shaders/spirv_module.h"

namespace prismark::spirv {
namespace {

// From this version on, the entry point lists every global that it uses.
constexpr uint32_t kSpirv1_4 = 0x10400;

// The ids of the given module that the derivation builds on; 0 for one that it lacks.
struct Landmarks {
  // SPIR-V forbids a second declaration of types such as void, bool or a vector, so the derivation
  // has to reuse the module's own. Pointer types may be repeated, which is why none are looked for
  // here.
  uint32_t void_type = 0, bool_type = 0, int_type = 0, float_type = 0, vec4_type = 0;
  uint32_t entry = 0, entry_type = 0;
  uint32_t constants = 0, constants_member_type = 0, constants_set = 0, free_binding = 0;
  uint32_t position_block = 0, position_member = 0, position_output = 0;

  // Leaves out the plain numbers, for which 0 is a valid value, and the ids that a tested one
  // implies: vec4_type is found only after float_type, and entry_type only after entry.
  bool complete() const {
    return void_type && bool_type && int_type && vec4_type && entry_type && constants_member_type &&
           position_output;
  }
};

// One pass is enough because of the order within a SPIR-V module: the entry point comes before the
// functions, and a float type before the vectors made of it.
void NoteInstruction(const Instruction& in, Landmarks& found) {
  if (in.Is(spv::OpName, 3) && in.TextAt(2) == "yu_uniform_float_constants") {
    found.constants = in[1];
  } else if (in.Is(spv::OpEntryPoint, 3)) {
    found.entry = in[2];
  } else if (in.Is(spv::OpFunction, 5) && in[2] == found.entry) {
    found.entry_type = in[4];
  } else if (in.Is(spv::OpTypeVoid, 2)) {
    found.void_type = in[1];
  } else if (in.Is(spv::OpTypeBool, 2)) {
    found.bool_type = in[1];
  } else if (in.Is(spv::OpTypeInt, 3) && in[2] == 32 && !found.int_type) {
    // The first 32-bit integer type will do, signed or not, as it only types the index of the
    // position member.
    found.int_type = in[1];
  } else if (in.Is(spv::OpTypeFloat, 3) && in[2] == 32) {
    found.float_type = in[1];
  } else if (in.Is(spv::OpTypeVector, 4) && in[2] == found.float_type && in[3] == 4) {
    found.vec4_type = in[1];
  } else if (in.Is(spv::OpMemberDecorate, 5) && in[3] == spv::DecorationBuiltIn &&
             in[4] == spv::BuiltInPosition) {
    found.position_block = in[1];
    found.position_member = in[2];
  }
}

void NoteConstantsBlock(std::span<const Instruction> instructions,
                        std::span<const Variable> variables, Landmarks& found) {
  const auto block = std::ranges::find(variables, found.constants, &Variable::id);
  if (block == variables.end() || block->storage_class != spv::StorageClassUniform || !block->set) {
    return;
  }
  for (const Instruction& in : instructions) {
    // Three words make a struct with a single member: the opcode, the struct's id and the member's
    // type. A block with more members leaves constants_member_type at 0, and the survey fails.
    if (in.op() == spv::OpTypeStruct && in.words.size() == 3 && in[1] == block->pointee) {
      found.constants_member_type = in[2];
    }
  }
  found.constants_set = *block->set;
  // Ends one past the highest binding in the block's own set: bindings 0, 1 and 4 give 5. Other
  // sets do not matter.
  for (const Variable& other : variables) {
    if (other.set != block->set || !other.binding) continue;
    found.free_binding = std::max(found.free_binding, *other.binding + 1);
  }
}

std::optional<Landmarks> Survey(std::span<const Instruction> instructions,
                                uint32_t previous_location, uint32_t current_location) {
  Landmarks found;
  for (const Instruction& instruction : instructions) NoteInstruction(instruction, found);
  const std::vector<Variable> variables = FindVariables(instructions);
  for (const Variable& variable : variables) {
    if (variable.storage_class != spv::StorageClassOutput) continue;
    if (variable.location == previous_location || variable.location == current_location) {
      return std::nullopt;
    }
    if (variable.pointee == found.position_block) found.position_output = variable.id;
  }
  NoteConstantsBlock(instructions, variables, found);
  return found.complete() ? std::optional(found) : std::nullopt;
}

// The first test covers a run of consecutive opcodes; the other three decorations have numbers
// outside it.
bool IsAnnotation(spv::Op op) {
  return (op >= spv::OpDecorate && op <= spv::OpGroupMemberDecorate) || op == spv::OpDecorateId ||
         op == spv::OpDecorateString || op == spv::OpMemberDecorateString;
}

// Whether this word of the instruction is a plain number, which may equal an id by chance.
bool IsLiteral(spv::Op op, size_t word) {
  // Words count from the opcode at 0. OpCompositeExtract has its type, result and composite in
  // words 1 to 3, so its literal indices start at 4.
  switch (op) {
    case spv::OpExtInst:
      return word == 4;
    case spv::OpCompositeExtract:
      return word >= 4;
    case spv::OpCompositeInsert:
    case spv::OpVectorShuffle:
      return word >= 5;
    case spv::OpSwitch:
      // Case values alternate with label ids from here on. Skipping the labels too does no harm,
      // since a label is never the constants variable or a chain into it.
      return word >= 3;
    default:
      // Other literals, such as the memory operands of a load, are taken for ids. A chance match
      // then only refuses the shader.
      return false;
  }
}

// Keeps one buffer per module section, so names, decorations and globals can still be added after
// the code has been copied. Take needs the instructions in module order, and Finish comes once,
// after the last of them.
class Derivation {
 public:
  Derivation(const Landmarks& given, uint32_t bound) : given_(given), next_id_(bound) {}

  // False when the instruction rules the derivation out.
  bool Take(const Instruction& instruction) {
    // The first OpFunction starts the code, and everything after it belongs there too.
    if (instruction.op() == spv::OpFunction || !functions_.empty()) return TakeCode(instruction);
    TakeDeclaration(instruction);
    return true;
  }

  Words Finish(std::span<const uint32_t> header, uint32_t previous_location,
               uint32_t current_location) {
    DeclarePreviousConstants();
    DeclareSelector();
    DeclareOutputs(previous_location, current_location);
    DefineEntry();
    Words out(header.begin(), header.end());
    // The bound must be greater than every id in the module, so it is set after DefineEntry has
    // taken the last new ones.
    out[kBoundWord] = next_id_;
    for (const Words* section :
         {&preamble_, &debug_, &processed_, &annotations_, &globals_, &functions_}) {
      Append(out, *section);
    }
    return out;
  }

 private:
  // All ids of the given module lie below its bound, so counting up from there cannot collide with
  // them.
  uint32_t NewId() { return next_id_++; }

  // Returns the copy's words.
  static std::span<uint32_t> Copy(Words& section, const Instruction& instruction) {
    // The span points into the section and may dangle once the section grows, so callers finish
    // their edits before they append again.
    Append(section, instruction.words);
    return std::span(section).last(instruction.words.size());
  }

  Words& SectionOf(spv::Op op) {
    if (IsPreamble(op)) return preamble_;
    if (op >= spv::OpSourceContinued && op <= spv::OpString) return debug_;
    // This has to follow all names, including those that Finish adds, so it waits in a buffer of
    // its own.
    if (op == spv::OpModuleProcessed) return processed_;
    return IsAnnotation(op) ? annotations_ : globals_;
  }

  void TakeDeclaration(const Instruction& in) {
    const std::span<uint32_t> copy = Copy(SectionOf(in.op()), in);
    if (in.Is(spv::OpEntryPoint, 3)) {
      const uint32_t globals[] = {previous_constants_, use_previous_, previous_out_, current_out_};
      // The high half of the first word is the instruction's word count: with four more globals, 9
      // words become 13. The interface list ends the instruction, so the ids can simply be
      // appended, but only after the edits through the span.
      copy[0] += std::size(globals) << spv::WordCountShift;
      copy[2] = entry_;
      Append(preamble_, globals);
    } else if ((in.Is(spv::OpExecutionMode, 2) || in.Is(spv::OpExecutionModeId, 2)) &&
               in[1] == given_.entry) {
      // Execution modes refer to the entry point by id and have to move to the new one.
      copy[1] = entry_;
    }
  }

  bool TakeCode(const Instruction& in) {
    const bool is_chain = in.Is(spv::OpAccessChain, 4) || in.Is(spv::OpInBoundsAccessChain, 4);
    // Copies the chain as it is and adds a twin with the same indices into the previous constants.
    // Loads find the twin by the chain's result id.
    if (is_chain && in[3] == given_.constants) {
      Copy(functions_, in);
      twins_[in[2]] = CopyFrom(in, previous_constants_);
    } else if (in.Is(spv::OpLoad, 4) && twins_.contains(in[3])) {
      // Both loads get new ids, and the select takes over the original result id, so later code
      // needs no change. With 40 as the next id, "%9 = load" turns into loads %40 (current) and
      // %41 (previous), selector %42, and "%9 = select %42 %41 %40".
      const uint32_t current = CopyFrom(in, in[3]);
      const uint32_t previous = CopyFrom(in, twins_[in[3]]);
      const uint32_t selector = NewId();
      Append(functions_, spv::OpLoad, {given_.bool_type, selector, use_previous_});
      // A single bool may choose between whole vectors only from SPIR-V 1.4 on.
      Append(functions_, spv::OpSelect, {in[1], in[2], selector, previous, current});
    } else {
      // Any other use, such as a chain built on a chain or a pointer passed to a function, would
      // go on reading the current constants in both runs, so the shader is refused.
      if (MentionsConstants(in)) return false;
      Copy(functions_, in);
    }
    return true;
  }

  // Repeats a load or an access chain on another pointer; returns the new result.
  uint32_t CopyFrom(const Instruction& instruction, uint32_t pointer) {
    const std::span<uint32_t> copy = Copy(functions_, instruction);
    copy[3] = pointer;
    return copy[2] = NewId();
  }

  bool MentionsConstants(const Instruction& in) const {
    for (size_t i = 1; i < in.words.size(); ++i) {
      if ((in[i] == given_.constants || twins_.contains(in[i])) && !IsLiteral(in.op(), i)) {
        return true;
      }
    }
    return false;
  }

  // The new block shares the member type's id, so decorations of that type, such as an array
  // stride, hold for it as well. It goes in the same descriptor set, at the first binding past
  // those in use.
  void DeclarePreviousConstants() {
    AppendName(debug_, block_type_, "YuFloatConstantsPrevious");
    AppendName(debug_, previous_constants_, "yu_uniform_float_constants_previous");
    Append(annotations_, spv::OpDecorate, {block_type_, spv::DecorationBlock});
    Append(annotations_, spv::OpMemberDecorate, {block_type_, 0, spv::DecorationOffset, 0});
    Append(annotations_, spv::OpDecorate,
           {previous_constants_, spv::DecorationDescriptorSet, given_.constants_set});
    Append(annotations_, spv::OpDecorate,
           {previous_constants_, spv::DecorationBinding, given_.free_binding});
    Append(globals_, spv::OpTypeStruct, {block_type_, given_.constants_member_type});
    Append(globals_, spv::OpTypePointer, {block_pointer_, spv::StorageClassUniform, block_type_});
    Append(globals_, spv::OpVariable,
           {block_pointer_, previous_constants_, spv::StorageClassUniform});
  }

  // A private variable is visible to all functions of the module, so what the entry stores reaches
  // every doubled load without a change to any function's parameters.
  void DeclareSelector() {
    Append(globals_, spv::OpTypePointer,
           {bool_pointer_, spv::StorageClassPrivate, given_.bool_type});
    Append(globals_, spv::OpConstantTrue, {given_.bool_type, true_});
    Append(globals_, spv::OpConstantFalse, {given_.bool_type, false_});
    Append(globals_, spv::OpVariable,
           {bool_pointer_, use_previous_, spv::StorageClassPrivate, false_});
  }

  void DeclareOutputs(uint32_t previous_location, uint32_t current_location) {
    Append(globals_, spv::OpTypePointer, {out_pointer_, spv::StorageClassOutput, given_.vec4_type});
    const auto declare = [this](uint32_t id, std::string_view name, uint32_t location) {
      AppendName(debug_, id, name);
      Append(annotations_, spv::OpDecorate, {id, spv::DecorationLocation, location});
      Append(globals_, spv::OpVariable, {out_pointer_, id, spv::StorageClassOutput});
    };
    declare(previous_out_, "yu_out_motion_previous", previous_location);
    declare(current_out_, "yu_out_motion_current", current_location);
    // An access chain takes a struct member's index as the id of a constant, not as a literal.
    Append(globals_, spv::OpConstant, {given_.int_type, position_index_, given_.position_member});
  }

  // The run with the current constants comes last, so the shader's own outputs are its results.
  void DefineEntry() {
    Append(functions_, spv::OpFunction,
           {given_.void_type, entry_, spv::FunctionControlMaskNone, given_.entry_type});
    Append(functions_, spv::OpLabel, {NewId()});
    const uint32_t position = NewId();
    // Both runs write the same position variable, so one chain serves both loads.
    Append(functions_, spv::OpAccessChain,
           {out_pointer_, position, given_.position_output, position_index_});
    for (const auto& [selector, output] :
         {std::pair{true_, previous_out_}, {false_, current_out_}}) {
      Append(functions_, spv::OpStore, {use_previous_, selector});
      // SPIR-V does not allow calls to an entry point. This one is legal because TakeDeclaration
      // has given that role to entry_.
      Append(functions_, spv::OpFunctionCall, {given_.void_type, NewId(), given_.entry});
      const uint32_t value = NewId();
      Append(functions_, spv::OpLoad, {given_.vec4_type, value, position});
      Append(functions_, spv::OpStore, {output, value});
    }
    Append(functions_, spv::OpReturn, {});
    Append(functions_, spv::OpFunctionEnd, {});
  }

  const Landmarks given_;
  // Must stay above the ids below: members are initialised in order of declaration, and each
  // NewId() reads and raises it.
  uint32_t next_id_;
  const uint32_t block_type_ = NewId(), block_pointer_ = NewId(), previous_constants_ = NewId();
  const uint32_t bool_pointer_ = NewId(), true_ = NewId(), false_ = NewId();
  const uint32_t use_previous_ = NewId();
  const uint32_t out_pointer_ = NewId(), previous_out_ = NewId(), current_out_ = NewId();
  const uint32_t position_index_ = NewId(), entry_ = NewId();

  // For each access chain into the constants, the same chain into the previous frame's.
  std::unordered_map<uint32_t, uint32_t> twins_;
  Words preamble_, debug_, processed_, annotations_, globals_, functions_;
};

}  // namespace

Words MakeMotionVertexShader(std::span<const uint32_t> module, uint32_t previous_location,
                             uint32_t current_location) {
  // The size test comes first, as the version can be read only from a whole header.
  if (module.size() < kHeaderWords || module[kVersionWord] < kSpirv1_4) return {};
  const std::vector<Instruction> instructions = SplitInstructions(module);
  const auto landmarks = Survey(instructions, previous_location, current_location);
  if (!landmarks) return {};
  Derivation derivation(*landmarks, module[kBoundWord]);
  for (const Instruction& instruction : instructions) {
    if (!derivation.Take(instruction)) return {};
  }
  return derivation.Finish(module.first(kHeaderWords), previous_location, current_location);
}

}  // namespace prismark::spirv
