// The symbols `__imp__<name>` through which translated code reaches the kernel, or the program's
// replacement of a call.
#pragma once

#include "qor/kernel/abi/exports.h"
#include "qor/ppc/func.h"

#define QOR_KERNEL_DECLARE_ENTRY_POINT(result, name, parameters) QOR_PPC_FUNC(__imp__##name);
QOR_KERNEL_EXPORTS(QOR_KERNEL_DECLARE_ENTRY_POINT)
#undef QOR_KERNEL_DECLARE_ENTRY_POINT
