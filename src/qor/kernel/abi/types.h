// The vocabulary of the kernel's interface. The headers of this folder are shared by the host and
// by guest code, for which they are freestanding and their types are the plain native ones.
#pragma once

#include <stdint.h>

#ifndef __powerpc__
#include "qor/base/byte_order.h"
#endif

namespace qor::kernel {

#ifdef __powerpc__

template <typename T>
using Be = T;

template <typename T>
using Ptr = T*;

#else

// A number as it lies in guest memory.
template <typename T>
using Be = be<T>;

// The guest address of a T, as it lies in guest memory. See guest_access.h for following it.
template <typename T>
class Ptr {
 public:
  Ptr() = default;
  explicit Ptr(uint32_t address) : address_(address) {}

  uint32_t address() const { return address_; }
  explicit operator bool() const { return address() != 0; }

 private:
  be<uint32_t> address_;
};

#endif

// Names a kernel object; never 0.
using Handle = uint32_t;

// The result of the Nt, Ex, Ob and XAudio calls.
enum class Status : uint32_t {
  kSuccess = 0,
  kTimeout = 0x102,
  kAccessViolation = 0xC0000005,
  kInvalidHandle = 0xC0000008,
  kInvalidParameter = 0xC000000D,
  kEndOfFile = 0xC0000011,
  kNoMemory = 0xC0000017,
  kAccessDenied = 0xC0000022,
  kObjectNameInvalid = 0xC0000033,
  kObjectNameNotFound = 0xC0000034,
  kDeviceBusy = 0xC00000AE,
  kFileIsADirectory = 0xC00000BA,
  kIoError = 0xC0000185,
};

// The result of the Xam and XMsg calls.
enum class Result : uint32_t {
  kSuccess = 0,
  kInvalidParameter = 87,
  kDeviceNotConnected = 1167,
  kNotFound = 1168,
  kNotLoggedOn = 1245,
  kNoSuchUser = 1317,
};

}  // namespace qor::kernel
