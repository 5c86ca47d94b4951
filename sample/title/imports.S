#include "sample/toolchain/macros.S"

  .text
  import KeDelayExecutionThread
