// An import thunk for every call of the kernel.

#include "sample/title/base/kernel.h"

#define IMPORT_THUNK(result, name, parameters)                          \
  asm(".pushsection .text\n.globl " #name "\n" #name ":\n__imp__" #name \
      ":\n.fill 4, 4, 0\n.popsection");

QOR_KERNEL_EXPORTS(IMPORT_THUNK)
