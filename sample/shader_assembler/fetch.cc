/*
 * Turns one fetch statement into the three words of a vertex or texture fetch. EncodeFetchWords
 * chooses the encoder by mnemonic, and the encoder ORs in a field for each operand and option that
 * it takes from the statement. Operands are taken in written order, destination first, then source
 * and constant, while options are found by name. A mistake is recorded in the statement and
 * encoding goes on; an empty result means only that the mnemonic is no fetch. EncodeFetch adds the
 * predicate bits, which both kinds share, at the end.
 */
#include <algorithm>
#include <utility>

#include "qor/base/text.h"
#include "sample/shader_assembler/instruction.h"

namespace sample::assembler {
namespace {

using Words = std::array<uint32_t, 3>;

constexpr std::pair<std::string_view, uint32_t> kVertexFormats[] = {{"FMT_8_8_8_8", 6},
                                                                    {"FMT_2_10_10_10", 7},
                                                                    {"FMT_10_11_11", 16},
                                                                    {"FMT_11_11_10", 17},
                                                                    {"FMT_16_16", 25},
                                                                    {"FMT_16_16_16_16", 26},
                                                                    {"FMT_16_16_FLOAT", 31},
                                                                    {"FMT_16_16_16_16_FLOAT", 32},
                                                                    {"FMT_32", 33},
                                                                    {"FMT_32_32", 34},
                                                                    {"FMT_32_32_32_32", 35},
                                                                    {"FMT_32_FLOAT", 36},
                                                                    {"FMT_32_32_FLOAT", 37},
                                                                    {"FMT_32_32_32_32_FLOAT", 38},
                                                                    {"FMT_32_32_32_FLOAT", 57}};

struct TextureOperation {
  std::string_view name;
  uint32_t opcode;
  bool has_dimension;  // As the end of the mnemonic.
  bool has_result;
};

// EncodeFetchWords stops at the first name that the mnemonic starts with, so no name here may be
// the beginning of another.
constexpr TextureOperation kTextureOperations[] = {
    {"tfetch", 1, true, true},          {"getBCF", 16, true, true},
    {"getCompTexLOD", 17, true, true},  {"getGradients", 18, false, true},
    {"getWeights", 19, true, true},     {"setTexLOD", 24, false, false},
    {"setGradientH", 25, false, false}, {"setGradientV", 26, false, false}};

// The position is the encoded dimension: 1D is 0 and Cube is 3. Reordering the list would change
// the microcode.
constexpr std::string_view kDimensions[] = {"1D", "2D", "3D", "Cube"};
constexpr std::string_view kFilters[] = {"point", "linear", "basemap"};
constexpr std::string_view kAnisoFilters[] = {"disabled", "max1to1",  "max2to1", "max4to1",
                                              "max8to1",  "max16to1", "keep"};
constexpr std::string_view kNumberFormats[] = {"fraction", "integer"};
// The fallback for a filter that is not given. The named filters take positions 0 to 2, so this is
// the one value left in the two-bit field.
constexpr uint32_t kFilterFromConstant = 3;
constexpr uint32_t kAnisoFilterFromConstant = 7;
// Four selectors of 7, the value that TakeDestination writes for `_`.
constexpr uint32_t kKeepAllComponents = 0xFFF;

// Puts the register's index and its relative bit at `first_bit` of the first word.
Operand TakeRegister(Statement& statement, uint32_t first_bit, std::string_view swizzle_letters,
                     Words& words) {
  Operand operand = statement.TakeOperand("r", 64);
  // The encoding gets only an index and a loop-relative bit from the operand, so other modifiers
  // would be lost silently.
  statement.Require(!operand.is_negated && !operand.is_absolute &&
                        operand.relative != Operand::Relative::kAddress,
                    "a fetch cannot have that modifier");
  statement.Require(operand.swizzle.find_first_not_of(swizzle_letters) == std::string::npos,
                    "bad swizzle");
  // A destination at bit 12 fills 12 to 17 with its index and 18 with the relative bit; a source
  // at bit 5 fills 5 to 10 and 11.
  words[0] |= Field(operand.index, first_bit, 6) |
              Field(operand.relative == Operand::Relative::kLoop, first_bit + 6);
  return operand;
}

void TakeDestination(Statement& statement, Words& words) {
  std::string swizzle = TakeRegister(statement, 12, "xyzw01_", words).swizzle;
  if (swizzle.empty()) swizzle = "xyzw";
  // A short swizzle keeps the remaining components. `r2.xy` becomes `xy__`, whose selectors 0, 1,
  // 7 and 7 encode as 0xFC8.
  swizzle.resize(4, '_');
  for (uint32_t i = 0; i < 4; ++i) {
    // Selector 6 is a second zero, which is never written.
    words[1] |= Field(std::string_view("xyzw010_").find(swizzle[i]), 3 * i, 3);
  }
}

// Accepts a listed name or a plain number, so `DataFormat=57` equals FMT_32_32_32_FLOAT. A missing
// option gives 0.
uint32_t TakeDataFormat(Statement& statement) {
  const std::string text = statement.TakeOption("DataFormat").value_or("0");
  for (const auto& [name, number] : kVertexFormats) {
    if (name == text) return number;
  }
  // Text that is no number becomes UINT32_MAX and so fails the same range check as a number too
  // large for the six-bit field.
  const uint32_t number = qor::ParseInteger<uint32_t>(text).value_or(UINT32_MAX);
  statement.Require(number < 64, "unknown data format");
  return number;
}

// What only a full fetch has: which vertex of which buffer to read.
void TakeVertexAddress(Statement& statement, Words& words) {
  const Operand source = TakeRegister(statement, 5, "xyzw", words);
  const Operand buffer = statement.TakeOperand();
  // `vf` counts down from 95, so `vf95` is constant 0. An index above 95 wraps to a huge number,
  // which the check below rejects.
  const uint32_t constant = buffer.name == "vf" ? 95 - buffer.index : buffer.index;
  statement.Require((buffer.name == "vc" || buffer.name == "vf") && constant <= 96,
                    "expected a vertex fetch constant");
  // The fields reach one past the last constant.
  const uint32_t slot = std::min(constant / 3, 31u);
  // Constants are addressed as a group of three and a position in it: 95 is group 31, position 2.
  // Constant 96 stays in group 31 with position 3, which the two bits still hold.
  words[0] |=
      Field(slot, 20, 5) | Field(constant - 3 * slot, 25, 2) | Field(source.component(0), 30, 2);
  words[1] |= Field(statement.TakeFlag("RoundIndex"), 15);
  words[2] |= Field(statement.TakeNumber("Stride", 0, 0, 255), 0, 8);
}

// A mini fetch has no source or constant operand. Its address bits stay zero here, and
// ProgramBuilder::AddFetch adds the constant of the preceding full fetch.
Words EncodeVertexFetch(Statement& statement, bool is_mini) {
  Words words{};
  TakeDestination(statement, words);
  if (!is_mini) TakeVertexAddress(statement, words);
  // The count is stored less one, so that 1 to 8 fit into three bits.
  words[0] |= Field(statement.TakeNumber("PrefetchCount", 1, 1, 8) - 1, 27, 3);
  words[1] |= Field(statement.TakeFlag("Signed"), 12) |
              Field(statement.TakeChoice("NumFormat", kNumberFormats, 0), 13) |
              Field(statement.TakeNumber("SignedRangeMode", 0, 0, 1), 14) |
              Field(TakeDataFormat(statement), 16, 6) |
              Field(statement.TakeNumber("ExpAdjust", 0, -32, 31), 24, 6) | Field(is_mini, 30);
  // The limits are those of a signed 23-bit field, -4194304 to 4194303.
  words[2] |= Field(statement.TakeNumber("Offset", 0, -(1 << 22), (1 << 22) - 1), 8, 23);
  return words;
}

void TakeTextureOptions(Statement& statement, Words& words) {
  const auto filter = [&](const char* option, uint32_t first_bit) {
    return Field(statement.TakeChoice(option, kFilters, kFilterFromConstant), first_bit, 2);
  };
  const auto offset = [&](const char* option, uint32_t first_bit) {
    // Offsets go in steps of a half: the 32 steps from -8 to 7.5 fill the five bits, and 1.5 is
    // stored as 3.
    return Field(statement.TakeNumber(option, 0, -8, 7.5, 0.5), first_bit, 5);
  };
  words[0] |= Field(statement.TakeFlag("FetchValidOnly", true), 19) |
              Field(statement.TakeFlag("UnnormalizedTextureCoords"), 25);
  words[1] |=
      filter("MagFilter", 12) | filter("MinFilter", 14) | filter("MipFilter", 16) |
      Field(statement.TakeChoice("AnisoFilter", kAnisoFilters, kAnisoFilterFromConstant), 18, 3) |
      filter("VolMagFilter", 24) | filter("VolMinFilter", 26) |
      Field(statement.TakeFlag("UseComputedLOD", true), 28) |
      Field(statement.TakeFlag("UseRegisterLOD"), 29);
  // LODBias goes in sixteenths, so -4 to 3.9375 is -64 to 63, the range of seven signed bits.
  words[2] |= Field(statement.TakeFlag("UseRegisterGradients"), 0) |
              Field(statement.TakeNumber("LODBias", 0, -4, 3.9375, 0.0625), 2, 7) |
              offset("OffsetX", 16) | offset("OffsetY", 21) | offset("OffsetZ", 26);
}

// Operations without a result, such as `setTexLOD`, take only a source register; they have no
// fetch constant and no options.
Words EncodeTextureFetch(Statement& statement, const TextureOperation& operation,
                         uint32_t dimension) {
  Words words{operation.opcode, 0, Field(dimension, 14, 2)};
  if (operation.has_result) {
    TakeDestination(statement, words);
  } else {
    words[1] = kKeepAllComponents;
  }
  const Operand source = TakeRegister(statement, 5, "xyzw", words);
  for (uint32_t i = 0; i < 3; ++i) words[0] |= Field(source.component(i), 26 + 2 * i, 2);
  if (operation.has_result) {
    words[0] |= Field(statement.TakeOperand("tf", 32).index, 20, 5);
    TakeTextureOptions(statement, words);
  }
  return words;
}

std::optional<Words> EncodeFetchWords(Statement& statement) {
  const std::string_view mnemonic = statement.mnemonic();
  if (mnemonic == "vfetch_full") return EncodeVertexFetch(statement, /*is_mini=*/false);
  if (mnemonic == "vfetch_mini") return EncodeVertexFetch(statement, /*is_mini=*/true);
  for (const TextureOperation& operation : kTextureOperations) {
    if (!mnemonic.starts_with(operation.name)) continue;
    const std::string_view ending = mnemonic.substr(operation.name.size());
    // An operation without a dimension in its mnemonic is encoded as 2D.
    const auto* dimension = std::ranges::find(kDimensions, operation.has_dimension ? ending : "2D");
    // The second test rejects a missing ending where a dimension is due and a surplus one where
    // none is: `setTexLOD2D` is no fetch.
    if (dimension == std::end(kDimensions) || operation.has_dimension == ending.empty()) break;
    return EncodeTextureFetch(statement, operation, dimension - kDimensions);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Instruction> EncodeFetch(Statement& statement) {
  std::optional<Words> words = EncodeFetchWords(statement);
  // Nothing has been taken from the statement in this case, so the caller can go on to try it as
  // control flow.
  if (!words) return std::nullopt;
  (*words)[1] |= Field(statement.predicate().has_value(), 31);
  (*words)[2] |= Field(statement.predicate() == true, 31);
  // The serialize mark is left false here, since ProgramBuilder::AddInstruction sets it.
  return Instruction{.words = *words, .is_fetch = true};
}

}  // namespace sample::assembler
