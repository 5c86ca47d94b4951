/*
 * Sets up a runtime around a fixed image description without function mappings, then hands out
 * guest addresses for host functions and copies of data.
 */
#include "tests/support/runtime/test_runtime.h"

#include <algorithm>

#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace test {
namespace {

constexpr uint32_t kStackSize = 0x4000;
constexpr PPCFuncMapping kNoMappings[] = {{0, nullptr}};
constexpr qor::PPCImageInfo kImage{0x82160000, 0x1000, 0x82000000, 0xDB0000, kNoMappings};

}  // namespace

TestRuntime::TestRuntime(qor::RuntimeConfig config, qor::PathConfig paths)
    : Runtime(std::move(paths), kImage), next_routine_(kImage.code_base) {
  if (!Setup(std::move(config)) || !CreateCrtHeap()) qor::FatalError(error());
  // The stack grows downwards, so calls start at the upper end of the block.
  stack_top_ = memory()->SystemHeapAlloc(kStackSize) + kStackSize;
}

uint32_t TestRuntime::AddRoutine(PPCFunc* function) {
  function_dispatcher()->SetFunction(next_routine_, function);
  // Returns the address just used and moves on by four bytes, one PowerPC instruction.
  return std::exchange(next_routine_, next_routine_ + 4);
}

uint32_t TestRuntime::NewBytes(std::span<const uint8_t> bytes) {
  // The extra byte leaves room for the zero after NewText's characters.
  const uint32_t address = memory()->SystemHeapAlloc(static_cast<uint32_t>(bytes.size()) + 1);
  std::ranges::copy(bytes, memory()->TranslateVirtual(address));
  return address;
}

qor::kernel::Ptr<const char> TestRuntime::NewText(std::string_view text) {
  return qor::kernel::Ptr<const char>(NewBytes(qor::AsBytes(text)));
}

}  // namespace test
