#include "qor/kernel/entry_points.h"

#include "qor/kernel/marshal.h"
#include "qor/ppc/hook.h"
#include "qor/system/guest_thread.h"

// The return from a kernel call is where a guest thread ends when its title is terminated.
#define QOR_KERNEL_DEFINE_ENTRY_POINT(result, name, parameters)      \
  QOR_DEFINE_IMPORT(name) {                                          \
    qor::kernel::CallWithRegisters(ctx, qor::kernel::exports::name); \
    qor::system::GuestThread::ExitIfTerminated();                    \
  }

QOR_KERNEL_EXPORTS(QOR_KERNEL_DEFINE_ENTRY_POINT)
