/*
 * Encodes one shader ALU instruction, a vector half and a scalar half, into three words. EncodeAlu
 * parses each half into an Operation, taking the destination and then the sources from its
 * Statement, and AluEncoder packs both. The halves share three source slots and several modifier
 * bits, so much of the work is checking that they agree. Broken rules are reported through
 * Statement::Require.
 */
#include <algorithm>

#include "qor/graphics/shader/opcodes.h"
#include "sample/shader_assembler/instruction.h"

namespace sample::assembler {
namespace {

namespace ucode = qor::graphics::ucode;
using Relative = Operand::Relative;

// An absent half still needs an opcode. These go with no destination and no sources, so they add
// no write mask of their own.
constexpr auto kVectorFiller = static_cast<uint32_t>(ucode::VectorOpcode::kMax);
constexpr auto kScalarFiller = static_cast<uint32_t>(ucode::ScalarOpcode::kRetainPrev);

// Each mask has bit 0 for x up to bit 3 for w. Constant 0 and 1 are kept apart from computed
// values because exports encode them by combining both halves' masks.
struct Destination {
  bool is_export = false;
  uint32_t index = 0;
  bool is_relative = false;
  uint32_t value_mask = 0;
  uint32_t zero_mask = 0;
  uint32_t one_mask = 0;
};

// The vector or the scalar half of an instruction, as written.
struct Operation {
  uint32_t opcode;
  uint32_t flags = 0;
  bool is_clamped = false;
  std::optional<Destination> destination = {};  // None for the filler of an absent half.
  std::vector<Operand> sources = {};
};

// `first` is what index 0 of this name becomes in the instruction's index field; `count` bounds
// the written index.
struct DestinationName {
  std::string_view name;
  uint32_t first;
  uint32_t count;
};

// For example, eM3 becomes 33 + 3 = 36, and eM5 is refused. "export" gives direct access to all 64
// numbers.
constexpr DestinationName kDestinations[] = {{"r", 0, 64},    {"o", 0, 16},      {"oC", 0, 4},
                                             {"eA", 32, 1},   {"eM", 33, 5},     {"oPos", 62, 1},
                                             {"oPts", 63, 1}, {"oDepth", 61, 1}, {"export", 0, 64}};

// No mask means all four components. Letters stand for themselves, while 0, 1 and _ stand for the
// component at their place in the text: "xy01" gives values 0b0011, zeros 0b0100 and ones 0b1000.
void ReadWriteMask(Statement& statement, std::string_view mask, Destination& destination) {
  if (mask.empty()) mask = "xyzw";
  for (size_t i = 0; i < mask.size(); ++i) {
    if (const size_t component = std::string_view("xyzw").find(mask[i]); component != mask.npos) {
      // No bit at or above this one may be set yet, which refuses both "zx" and "xx".
      statement.Require(destination.value_mask >> component == 0, "a mask goes from x to w");
      destination.value_mask |= 1u << component;
    } else if (mask[i] != '_') {
      statement.Require(destination.is_export && (mask[i] == '0' || mask[i] == '1'), "bad mask");
      (mask[i] == '0' ? destination.zero_mask : destination.one_mask) |= 1u << i;
    }
  }
}

Destination TakeDestination(Statement& statement) {
  const Operand operand = statement.TakeOperand();
  const auto* row = std::ranges::find(kDestinations, operand.name, &DestinationName::name);
  if (row == std::end(kDestinations) || operand.index >= row->count) {
    statement.Require(false, "unknown destination");
    // `row` may be the table's end here, so it must not be read.
    return {};
  }
  Destination destination{.is_export = operand.name != "r",
                          .index = row->first + operand.index,
                          .is_relative = operand.relative != Relative::kNo};
  // A register may be relative, though not to a0; an export may not be relative at all.
  statement.Require(!operand.is_negated && !operand.is_absolute &&
                        operand.relative != Relative::kAddress &&
                        !(destination.is_export && destination.is_relative),
                    "the destination cannot have that modifier");
  ReadWriteMask(statement, operand.swizzle, destination);
  return destination;
}

Operand TakeSource(Statement& statement) {
  Operand source = statement.TakeOperand();
  // Registers cannot be indexed by a0, but constants can.
  const bool is_register =
      source.name == "r" && source.index < 64 && source.relative != Relative::kAddress;
  statement.Require(is_register || (source.name == "c" && source.index < 256), "unknown source");
  statement.Require(source.swizzle.find_first_not_of("xyzw") == std::string::npos, "bad swizzle");
  return source;
}

uint32_t OperandCount(const ucode::VectorOpcodeInfo& info) { return info.operand_count(); }
uint32_t OperandCount(const ucode::ScalarOpcodeInfo& info) { return info.operand_count; }

// Empty unless the mnemonic is in the table or is `copy_name`, the maximum of a value and itself.
template <typename Table>
std::optional<Operation> TakeOperation(Statement& statement, const Table& table,
                                       std::string_view copy_name, std::string_view max_name) {
  std::string_view name = statement.mnemonic();
  const bool is_clamped = name.ends_with("_sat");
  if (is_clamped) name.remove_suffix(4);
  const bool is_copy = name == copy_name;
  if (is_copy) name = max_name;
  const auto info = std::ranges::find_if(table, [&](const auto& row) { return row.name == name; });
  // Nothing has been taken from the statement yet, so the caller can still try the other table.
  if (info == table.end()) return std::nullopt;

  // The row's position is the opcode, so the table must be in opcode order. The initializers run
  // from left to right, and the destination is taken before the sources below.
  Operation operation{static_cast<uint32_t>(info - table.begin()), info->flags, is_clamped,
                      TakeDestination(statement)};
  for (uint32_t i = 0; i < OperandCount(*info); ++i) {
    // A two-operand copy reads one source and repeats it: "mov r0, r1" becomes "max r0, r1, r1".
    operation.sources.push_back(is_copy && i ? operation.sources[0] : TakeSource(statement));
  }
  return operation;
}

std::optional<Operation> TakeVectorOperation(Statement& statement) {
  // An explicit empty vector half, which still lets a scalar half be paired with it.
  if (statement.mnemonic() == "nop") return Operation{kVectorFiller};
  return TakeOperation(statement, ucode::kAluVectorOpcodeInfos, "mov", "max");
}

std::optional<Operation> TakeScalarOperation(Statement& statement) {
  auto operation = TakeOperation(statement, ucode::kAluScalarOpcodeInfos, "movs", "maxs");
  if (operation && statement.mnemonic().starts_with("movs")) {
    // The scalar maximum compares two components of its one source. Cutting the swizzle to the
    // first letter makes it compare that component with itself.
    operation->sources[0].swizzle = "xyzw"[operation->sources[0].component(0)];
  }
  return operation;
}

// The fields that each of the three sources has. The defaults are those of an unused source.
struct SourceFields {
  uint32_t index_byte = 0;
  uint32_t swizzle = 0;
  bool is_negated = false;
  // Must be true for an unused slot, or PlaceSource would count the slot as an earlier constant.
  bool is_register = true;

  bool operator==(const SourceFields&) const = default;
};

// A swizzle is stored as the distance from the component's own position, modulo 4, so the identity
// is all zeros. Reading x at position w gives 0 - 3, which is 1 in two bits, placed at bit 6.
uint32_t SwizzleField(uint32_t position, uint32_t component) {
  return Field(component - position, 2 * position, 2);
}

SourceFields EncodeSource(const Operand& source) {
  SourceFields fields{source.index, 0, source.is_negated, source.name == "r"};
  // A register's index needs six bits, which leaves bits 6 and 7 for its modifiers. A constant's
  // index fills the byte, so its modifiers go to bits shared by the whole instruction; see
  // PlaceSource.
  if (fields.is_register) {
    fields.index_byte |= Field(source.relative != Relative::kNo, 6) | Field(source.is_absolute, 7);
  }
  for (uint32_t i = 0; i < 4; ++i) fields.swizzle |= SwizzleField(i, source.component(i));
  return fields;
}

// Packs the two halves. The source slots and the optional bits are filled while sources are placed
// and read when the words are built, so an object serves for one Encode.
class AluEncoder {
 public:
  AluEncoder(Statement& statement, Operation vector, Operation scalar)
      : statement_(statement), vector_(std::move(vector)), scalar_(std::move(scalar)) {}

  Instruction Encode() {
    // The vector sources go first, because the scalar half must fit in with what they leave in the
    // third slot. All placing comes before the packing below, since PlaceSourcePair also changes
    // the scalar opcode.
    for (size_t i = 0; i < vector_.sources.size(); ++i) PlaceSource(i, vector_.sources[i]);
    if (scalar_.sources.size() == 1) PlaceScalarSource(scalar_.sources[0]);
    if (scalar_.sources.size() == 2) PlaceSourcePair(scalar_.sources[0], scalar_.sources[1]);

    const std::optional<bool> predicate = statement_.predicate();
    uint32_t w0 = EncodeDestinations() | Field(vector_.is_clamped, 24) |
                  Field(scalar_.is_clamped, 25) | Field(scalar_.opcode, 26, 6);
    // One bit holds the wanted value and the other says that there is a predicate; both stay 0
    // without one.
    uint32_t w1 = Field(predicate == true, 27) | Field(predicate.has_value(), 28);
    uint32_t w2 = Field(vector_.opcode, 24, 5);
    // The first source takes the highest bits of each group and the third the lowest.
    for (uint32_t i = 0; i < 3; ++i) {
      w1 |= Field(sources_[i].swizzle, 16 - 8 * i, 8) | Field(sources_[i].is_negated, 26 - i);
      w2 |= Field(sources_[i].index_byte, 16 - 8 * i, 8) | Field(sources_[i].is_register, 31 - i);
    }
    w0 |= Field(constants_absolute_.value_or(false), 7);
    w1 |= Field(constants_use_a0_.value_or(false), 29) |
          Field(constant_relative_[1].value_or(false), 30) |
          Field(constant_relative_[0].value_or(false), 31);
    return {.words = {w0, w1, w2},
            .changes_predicate = ((vector_.flags | scalar_.flags) & ucode::kChangesPredicate) != 0};
  }

 private:
  // For a bit that several operands share.
  void Agree(std::optional<bool>& bit, bool value, std::string_view message) {
    // The first operand to use the bit decides it; later ones must match.
    statement_.Require(bit.value_or(value) == value, message);
    bit = value;
  }

  void PlaceSource(size_t position, const Operand& source) {
    sources_[position] = EncodeSource(source);
    if (sources_[position].is_register) return;
    // The first constant has a relative bit of its own and later ones share another. In "r1, c2,
    // c3", c2 uses the first bit although it is in the second slot.
    const bool follows_constant = std::any_of(sources_.begin(), sources_.begin() + position,
                                              [](auto& other) { return !other.is_register; });
    const bool is_relative = source.relative != Relative::kNo;
    Agree(constants_absolute_, source.is_absolute, "all constants are absolute values, or none");
    Agree(constant_relative_[follows_constant], is_relative,
          "the second and third constants are both relative, or neither");
    // Constants that are not relative have no say in the choice between a0 and aL.
    if (is_relative) {
      Agree(constants_use_a0_, source.relative == Relative::kAddress,
            "constants cannot mix a0 and aL");
    }
  }

  // The scalar half reads positions w and x of source 3, which the vector half may use too.
  void PlaceScalarSource(const Operand& source) {
    const bool is_shared = vector_.sources.size() == 3;
    // Kept because PlaceSource overwrites the whole slot.
    const SourceFields before = sources_[2];
    PlaceSource(2, source);
    SourceFields& fields = sources_[2];
    const bool two_components = ucode::kAluScalarOpcodeInfos[scalar_.opcode].two_components;
    const uint32_t scalar_bits = two_components ? 0b11000011 : 0b11000000;
    const uint32_t swizzle =
        SwizzleField(3, source.component(0)) | SwizzleField(0, source.component(1));
    // Only the scalar half's own positions change; the others keep the vector half's swizzle.
    fields.swizzle = (before.swizzle & ~scalar_bits) | (swizzle & scalar_bits);
    // When shared, the slot must come out just as the vector half left it. If that operand is r2
    // with no swizzle, a two-component scalar operation can only read r2.wx.
    statement_.Require(!is_shared || fields == before,
                       "the scalar operand must be .wx of the third vector operand");
  }

  // The register's index is scattered over the bits that source 3 has to spare.
  void PlaceSourcePair(const Operand& constant, const Operand& temporary) {
    statement_.Require(vector_.sources.size() < 3, "the third vector operand has no room");
    statement_.Require(constant.name == "c" && temporary.name == "r" &&
                           temporary.relative == Relative::kNo &&
                           constant.is_negated == temporary.is_negated &&
                           constant.is_absolute == temporary.is_absolute,
                       "expected a constant and a register with the same modifiers");
    // This must come before the fields below are overwritten: it records the constant's shared
    // modifier bits and fills its index.
    PlaceSource(2, constant);
    // Bit 0 of the register goes into the opcode, bit 1 into the register flag and bits 2 to 5
    // into the middle of the swizzle. For r13, 0b001101, these are 1, 0 and 0b001100. The opcode
    // found in the table must be even for this to work.
    scalar_.opcode |= temporary.index & 1;
    sources_[2].is_register = temporary.index & 2;
    sources_[2].swizzle = SwizzleField(3, constant.component(0)) | (temporary.index & 0b111100) |
                          SwizzleField(0, temporary.component(0));
  }

  uint32_t EncodeDestinations() {
    const Destination vector = vector_.destination.value_or(Destination());
    const Destination scalar = scalar_.destination.value_or(Destination());
    // An exported 1 is marked by setting the component in both halves' masks, whichever half wrote
    // it.
    const uint32_t ones = vector.one_mask | scalar.one_mask;
    const uint32_t masks =
        Field(vector.value_mask | ones, 16, 4) | Field(scalar.value_mask | ones, 20, 4);
    // Without an export the halves are independent and may write different registers.
    if (!vector.is_export && !scalar.is_export) {
      return Field(vector.index, 0, 6) | Field(vector.is_relative, 6) | Field(scalar.index, 8, 6) |
             Field(scalar.is_relative, 14) | masks;
    }
    // There is one index field for an export, and a value component set in both masks would read
    // as a constant 1.
    statement_.Require(!vector_.destination || !scalar_.destination ||
                           (vector.is_export == scalar.is_export && vector.index == scalar.index &&
                            !(vector.value_mask & scalar.value_mask)),
                       "both halves must export different components of one register");
    const uint32_t zeros = vector.zero_mask | scalar.zero_mask;
    // One bit asks for zeros for the whole instruction, with no mask to say where. "oC0.xy01" is
    // fine, as z is the only component left out of the masks; in "oC0.x0" z and w would be
    // unaccounted for.
    statement_.Require(!zeros || (zeros | ones | vector.value_mask | scalar.value_mask) == 0b1111,
                       "an export with a 0 writes all four components");
    // An absent half has index 0, so the OR yields the index of the one that exports.
    return Field(vector.index | scalar.index, 0, 6) | Field(zeros != 0, 14) | Field(1, 15) | masks;
  }

  Statement& statement_;
  Operation vector_;
  Operation scalar_;
  std::array<SourceFields, 3> sources_;
  // These stay empty until a constant needs them, and are then encoded as given; still empty, they
  // become 0.
  std::optional<bool> constants_absolute_;
  std::optional<bool> constants_use_a0_;
  std::array<std::optional<bool>, 2> constant_relative_;  // The first constant, and the others.
};

}  // namespace

// Returns nothing when the first statement's mnemonic is neither a vector nor a scalar operation.
// `coissued` is null when no second half was written.
std::optional<Instruction> EncodeAlu(Statement& statement, Statement* coissued) {
  std::optional<Operation> vector = TakeVectorOperation(statement);
  std::optional<Operation> scalar;
  if (!vector) {
    scalar = TakeScalarOperation(statement);
    if (!scalar) return std::nullopt;
    statement.Require(!coissued, "only a vector operation can have a scalar half");
  } else if (coissued) {
    scalar = TakeScalarOperation(*coissued);
    coissued->Require(scalar.has_value(), "not a scalar operation");
    // The instruction has one predicate, taken from the first statement; the second may leave it
    // out or repeat it.
    coissued->Require(!coissued->predicate() || coissued->predicate() == statement.predicate(),
                      "both halves share one predicate");
  }
  // The encoder reports to the first statement, even for faults in the scalar half's operands.
  return AluEncoder(statement, vector.value_or(Operation{kVectorFiller}),
                    scalar.value_or(Operation{kScalarFiller}))
      .Encode();
}

}  // namespace sample::assembler
