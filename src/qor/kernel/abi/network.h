// Records and constants of the socket calls. All sockets are IPv4.
#pragma once

#include "qor/kernel/abi/types.h"

namespace qor::kernel {

// What a socket call returns when it fails; NetDll_WSAGetLastError then tells why.
inline constexpr int32_t kSocketFailure = -1;
inline constexpr Handle kInvalidSocket = 0xFFFFFFFF;

enum class SocketError : uint32_t {
  kNone = 0,
  kOperationAborted = 995,
  kIoPending = 997,
  kAccessDenied = 10013,
  kBadAddress = 10014,
  kInvalidArgument = 10022,
  kWouldBlock = 10035,
  kAlreadyInProgress = 10037,
  kNotASocket = 10038,
  kDestinationRequired = 10039,
  kMessageTooLong = 10040,
  kAddressInUse = 10048,
  kAddressNotAvailable = 10049,
  kNetworkDown = 10050,
  kNetworkUnreachable = 10051,
  kConnectionReset = 10054,
  kAlreadyConnected = 10056,
  kNotConnected = 10057,
  kTimedOut = 10060,
  kConnectionRefused = 10061,
  kHostUnreachable = 10065,
};

enum class SocketType : uint32_t { kStream = 1, kDatagram = 2 };

enum class SocketOption : uint32_t { kNonBlocking = 1, kReuseAddress = 4, kBroadcast = 0x20 };

inline constexpr uint16_t kAddressFamilyInternet = 2;

struct SocketAddress {
  Be<uint16_t> family;
  Be<uint16_t> port;
  Be<uint32_t> address;
  uint8_t padding[8];
};
static_assert(sizeof(SocketAddress) == 16);

struct SocketBuffer {
  Be<uint32_t> length;
  Ptr<void> data;
};
static_assert(sizeof(SocketBuffer) == 8);

inline constexpr uint32_t kMaxSocketBuffers = 16;

struct Overlapped {
  // kIoPending while the operation runs; written after everything else that it delivers.
  Be<SocketError> error;
  Be<uint32_t> transferred;
  // Reset when the operation starts and set when it ends; 0 for none.
  Be<Handle> event;
};
static_assert(sizeof(Overlapped) == 12);

}  // namespace qor::kernel
