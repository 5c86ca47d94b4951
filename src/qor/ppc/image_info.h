#pragma once

#include <cstdint>

#include "qor/ppc/func.h"

// The host function that stands for the guest function at an address.
struct PPCFuncMapping {
  uint64_t guest;
  PPCFunc* host;
};

namespace qor {

// Describes a translated executable to the runtime.
struct PPCImageInfo {
  // The function table also covers this many bytes past the code; their entries are null.
  static constexpr uint32_t kFunctionTableMargin = 0x10000;

  uint32_t code_base = 0;
  uint32_t code_size = 0;
  uint32_t image_base = 0;
  uint32_t image_size = 0;
  // Ascending by guest address and closed by a zero pair.
  const PPCFuncMapping* func_mappings = nullptr;
  // The `file_hash` (qor/ppc/executable.h) of the executable that the translation was made from.
  uint64_t executable_hash = 0;

  // The function table lies in guest memory above the image and holds one host pointer, in host
  // byte order, for each instruction from the code base on.
  constexpr uint32_t FunctionTableAddress() const { return image_base + image_size; }
  // Bytes of guest addresses, from the code base, that the table answers for.
  constexpr uint32_t FunctionTableRange() const { return code_size + kFunctionTableMargin; }
  constexpr uint32_t FunctionTableSize() const { return FunctionTableRange() * 2; }
  // The guest address of the table entry of an address in that range.
  constexpr uint32_t FunctionTableEntry(uint32_t guest_address) const {
    return FunctionTableAddress() + ((guest_address - code_base) & ~3u) * 2;
  }
};

namespace runtime {

// Receives the functions of a translated module one by one.
class IModuleRegistrar {
 public:
  virtual void SetFunction(uint32_t guest_address, PPCFunc* function) = 0;

 protected:
  ~IModuleRegistrar() = default;
};

}  // namespace runtime
}  // namespace qor

// Defined by the generated code.
extern const qor::PPCImageInfo PPCImageConfig;
extern const PPCFuncMapping PPCFuncMappings[];
void varnok_RegisterFunctions(qor::runtime::IModuleRegistrar* registrar);
