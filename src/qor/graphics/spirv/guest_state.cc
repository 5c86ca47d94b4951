/*
 * Creates the guest state variables from one table and sets them back to zero from the same table,
 * so a variable added there is covered by both. The register array stands apart: its size depends
 * on the shader, and a reset leaves its contents alone.
 */
#include "qor/graphics/spirv/guest_state.h"

namespace qor::graphics::spirv {
namespace {

struct StateVariable {
  Pointer GuestState::*member;
  const char* name;
  Kind kind;
  uint32_t width;
};

constexpr StateVariable kStateVariables[] = {
    {&GuestState::predicate, "yu_var_predicate", Kind::kBool, 1},
    {&GuestState::loop_count, "yu_var_loop_count", Kind::kUint, 4},
    {&GuestState::address_register, "yu_var_address_register", Kind::kInt, 1},
    {&GuestState::loop_address, "yu_var_loop_address", Kind::kInt, 4},
    {&GuestState::previous_scalar, "yu_var_previous_scalar", Kind::kFloat, 1},
    {&GuestState::vfetch_address, "yu_var_vfetch_address", Kind::kInt, 1},
    {&GuestState::tfetch_lod, "yu_var_tfetch_lod", Kind::kFloat, 1},
    {&GuestState::tfetch_gradients_h, "yu_var_tfetch_gradients_h", Kind::kFloat, 3},
    {&GuestState::tfetch_gradients_v, "yu_var_tfetch_gradients_v", Kind::kFloat, 3},
};

}  // namespace

void DeclareGuestState(Context& ctx) {
  SpirvBuilder& builder = ctx.builder;
  for (const StateVariable& variable : kStateVariables) {
    // The typed zero supplies both the variable's type and its initial value.
    ctx.guest.*variable.member =
        MakeLocal(Term(0).Resolve(builder, variable.kind, variable.width), variable.name);
  }
  // SPIR-V has no arrays of length zero. Without registers the pointer stays unset, and
  // LoadOperandStorage tests the same count before using it.
  if (ctx.register_count != 0) {
    const spv::Id type =
        builder.makeDistinctArrayType(MakeType(builder, Kind::kFloat, 4), ctx.register_count);
    ctx.guest.registers = MakeLocal(builder, type, "yu_var_registers");
  }
}

void ResetGuestState(Context& ctx) {
  for (const StateVariable& variable : kStateVariables) (ctx.guest.*variable.member).Store(0);
}

}  // namespace qor::graphics::spirv
