/*
 * Turns guest addresses into guarded copies relative to the base of guest memory; the text
 * functions build on the same two byte copies.
 */
#include "qor/kernel/guest_access.h"

#include "qor/memory/guarded_copy.h"
#include "qor/memory/memory.h"
#include "qor/system/kernel_state.h"

namespace qor::kernel {
namespace {

uint8_t* Membase() { return system::kernel_state()->memory()->virtual_membase(); }

}  // namespace

bool LoadBytes(uint32_t address, void* destination, size_t size) {
  // An empty copy succeeds even at address 0.
  return size == 0 || (address != 0 && memory::GuardedRead(Membase(), address, destination, size));
}

bool StoreBytes(uint32_t address, const void* source, size_t size) {
  return size == 0 || (address != 0 && memory::GuardedWrite(Membase(), address, source, size));
}

std::optional<std::string> LoadText(Ptr<const char> text, uint32_t max_length) {
  std::string result;
  // Goes one character at a time, so that nothing past the terminating zero is read; the memory
  // behind it may be unreadable.
  for (uint32_t i = 0; text && i < max_length; ++i) {
    const auto character = Load(Element(text, i));
    if (!character) return std::nullopt;
    if (*character == '\0') break;
    result += *character;
  }
  return result;
}

bool StoreText(Ptr<char> buffer, uint32_t size, std::string_view text) {
  // There is no room even for the zero, and size - 1 below would wrap around.
  if (size == 0) return false;
  // With a size of 4, "hello" is stored as "hel" and a zero.
  const std::string cut(text.substr(0, size - 1));
  return StoreBytes(buffer.address(), cut.c_str(), cut.size() + 1);
}

}  // namespace qor::kernel
