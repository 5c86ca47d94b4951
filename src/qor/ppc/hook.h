#pragma once

// How host code takes the place of guest routines and kernel exports. The functions that these
// macros begin run on guest threads, and see the context as `ctx` and the memory base as `base`.

#include <dlfcn.h>

#include "qor/logging/log.h"
#include "qor/ppc/context.h"
#include "qor/ppc/func.h"

// Declares a guest routine that host code calls: `name` reaches its hook if it has one, and
// `__imp__<name>` its translation.
#define QOR_DECLARE_GUEST_FUNC(name) \
  QOR_PPC_FUNC(name);                \
  QOR_PPC_FUNC(__imp__##name)

// Replaces a guest routine for every caller:
//
//   QOR_HOOK(sub_82178310) {
//     NoteRange(ctx.r3.u32, ctx.r4.u32);
//     __imp__sub_82178310(ctx, base);
//   }
//
// The body is a weak reference: in a title without that routine nothing reaches the hook.
#define QOR_HOOK(name)                               \
  QOR_PPC_FUNC(__imp__##name) __attribute__((weak)); \
  QOR_PPC_FUNC(name)

// Defines the exported function `__imp__<name>`: in the runtime a kernel export, in the program a
// replacement of that export.
#define QOR_DEFINE_IMPORT(name)                                       \
  QOR_PPC_FUNC(__imp__##name) __attribute__((visibility("default"))); \
  QOR_PPC_FUNC(__imp__##name)

// The runtime's own `__imp__<name>`, looked up once, for a replacement to forward to:
//
//   QOR_DEFINE_IMPORT(VdSwap) {
//     PaceFrame();
//     QOR_RUNTIME_IMPORT(VdSwap)(ctx, base);
//   }
#define QOR_RUNTIME_IMPORT(name)                                                 \
  ([] {                                                                          \
    static PPCFunc* const next = ::qor::ppc::FindRuntimeImport("__imp__" #name); \
    return next;                                                                 \
  }())

namespace qor::ppc {

// The next definition of `symbol` after the calling module's. Stops the program when there is none.
inline PPCFunc* FindRuntimeImport(const char* symbol) {
  void* function = dlsym(RTLD_NEXT, symbol);
  if (function == nullptr) FatalError(fmt::format("the runtime has no export {}", symbol));
  return reinterpret_cast<PPCFunc*>(function);
}

}  // namespace qor::ppc
