#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "qor/kernel/abi/types.h"
#include "qor/ppc/guest_call.h"

namespace qor::kernel {

template <typename T>
uint64_t ToRegister(T value) {
  return static_cast<uint64_t>(value);
}

template <typename T>
uint64_t ToRegister(Ptr<T> pointer) {
  return pointer.address();
}

// Calls a typed function with the guest's argument registers and leaves its result in r3. It serves
// replacements as well as the kernel's own exports:
//
//   QOR_DEFINE_IMPORT(XamUserGetName) { CallWithRegisters(ctx, GetOnlineName); }
template <typename R, typename... Parameters>
void CallWithRegisters(PPCContext& ctx, R (*function)(Parameters...)) {
  static_assert(sizeof...(Parameters) <= std::size(ppc::kArgumentRegisters));
  const auto call = [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
    return function(static_cast<Parameters>((ctx.*ppc::kArgumentRegisters[kIndex]).u32)...);
  };
  if constexpr (std::is_void_v<R>) {
    call(std::index_sequence_for<Parameters...>{});
  } else {
    ctx.r3.u64 = ToRegister(call(std::index_sequence_for<Parameters...>{}));
  }
}

}  // namespace qor::kernel
