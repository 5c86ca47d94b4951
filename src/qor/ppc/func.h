#pragma once

#include <cstdint>

struct PPCContext;

// The shape of every translated function, hook and kernel import: arguments and results travel in
// the context, and `base` is the host address of guest address 0.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

// Declares or begins a function of that shape under its plain name.
#define QOR_PPC_FUNC(name) \
  extern "C" void name([[maybe_unused]] PPCContext& ctx, [[maybe_unused]] uint8_t* base)

// Begins the translation of a guest function: the body `__imp__<name>` and the weak alias `name`
// that callers use and a hook overrides. No guest store can reach the context, and saying so lets
// the compiler keep guest registers in host registers.
#define QOR_PPC_TRANSLATED_FUNC(name)                                        \
  QOR_PPC_FUNC(name) __attribute__((weak, alias("__imp__" #name)));          \
  extern "C" void __imp__##name([[maybe_unused]] PPCContext& __restrict ctx, \
                                [[maybe_unused]] uint8_t* base)

namespace qor::runtime {

// Answers for a guest address that the function table has no entry for. Never null.
PPCFunc* ResolveIndirectFunction(uint32_t guest_address);
// Answers for the target of the indirect jump at `jump_address` that is no label of the jump's
// function and has no entry in the function table: the guest cannot go on. Never null.
PPCFunc* ResolveIndirectJump(uint32_t jump_address, uint32_t target);

}  // namespace qor::runtime
