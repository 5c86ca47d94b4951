/*
 * Turns a register number into readable text. Registers in the clip planes and the constant banks
 * get a name computed from their position in the range, and the others go to a switch generated
 * from the register list. A number found in neither gives an empty string.
 */
#include "qor/graphics/guest/register_file.h"

#include <fmt/format.h>

namespace qor::graphics {
namespace {

constexpr char kComponents[] = "XYZW";
constexpr regno::Range kUserClipPlanes{regno::PA_CL_UCP_0_X, 4 * xenos::kMaxUserClipPlanes};

const char* OwnName(uint32_t index) {
  switch (index) {
#define QOR_GPU_REGISTER_NAME(name, number) \
  case number:                              \
    return #name;
    // Each entry becomes a case label, so two registers with the same number would not compile.
    QOR_GPU_REGISTERS(QOR_GPU_REGISTER_NAME)
#undef QOR_GPU_REGISTER_NAME
    default:
      return "";
  }
}

}  // namespace

std::string RegisterFile::GetRegisterName(uint32_t index) {
  if (kUserClipPlanes.Contains(index)) {
    const uint32_t word = index - kUserClipPlanes.first;
    // Register 0x238E is word 6 of the range, hence PA_CL_UCP_1_Z.
    return fmt::format("PA_CL_UCP_{}_{}", word / 4, kComponents[word % 4]);
  }
  if (regno::kFloatConstants.Contains(index)) {
    const uint32_t word = index - regno::kFloatConstants.first;
    return fmt::format("SHADER_CONSTANT_{:03}_{}", word / 4, kComponents[word % 4]);
  }
  if (regno::kFetchConstants.Contains(index)) {
    const uint32_t word = index - regno::kFetchConstants.first;
    return fmt::format("SHADER_CONSTANT_FETCH_{:02}_{}", word / xenos::kTextureFetchConstantWords,
                       word % xenos::kTextureFetchConstantWords);
  }
  if (regno::kBoolConstants.Contains(index)) {
    const uint32_t first_bit = 32 * (index - regno::kBoolConstants.first);
    // Register 0x4901 holds constants 32 to 63 and becomes SHADER_CONSTANT_BOOL_032_063.
    return fmt::format("SHADER_CONSTANT_BOOL_{:03}_{:03}", first_bit, first_bit + 31);
  }
  if (regno::kLoopConstants.Contains(index)) {
    return fmt::format("SHADER_CONSTANT_LOOP_{:02}", index - regno::kLoopConstants.first);
  }
  return OwnName(index);
}

}  // namespace qor::graphics
