/*
 * Serves the guest's socket calls with host sockets. A call looks up the handle, copies addresses
 * and buffer descriptors out of guest memory, runs the host operation and translates the host
 * errno into a guest error. Finish records a failure in t_last_error, one per thread, for
 * NetDll_WSAGetLastError to read back. Payload bytes pass through a stack array of
 * Socket::kMaxTransferSize bytes in both directions. A receive with an overlapped record may stay
 * queued on the socket; its callback then fills the guest's buffers and completes the record.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include "qor/kernel/abi/exports.h"
#include "qor/kernel/handles.h"
#include "qor/memory/memory.h"
#include "qor/system/socket.h"
#include "qor/system/waitable.h"

namespace qor::kernel::exports {
namespace {

using system::Endpoint;
using system::Event;
using system::Socket;

// A successful call leaves the old value in place, and reading it does not reset it, so it means
// something only after a call that failed.
thread_local SocketError t_last_error = SocketError::kNone;

// Two host codes may share a guest code: EAGAIN and EINPROGRESS both become kWouldBlock. The row
// for 0 is needed because successful results pass through FromHost too; without it they would come
// out as kNetworkDown.
constexpr std::pair<int, SocketError> kHostErrors[] = {
    {0, SocketError::kNone},
    {ECANCELED, SocketError::kOperationAborted},
    {EACCES, SocketError::kAccessDenied},
    {EINVAL, SocketError::kInvalidArgument},
    {EAGAIN, SocketError::kWouldBlock},
    {EINPROGRESS, SocketError::kWouldBlock},
    {EALREADY, SocketError::kAlreadyInProgress},
    {EDESTADDRREQ, SocketError::kDestinationRequired},
    {EMSGSIZE, SocketError::kMessageTooLong},
    {EADDRINUSE, SocketError::kAddressInUse},
    {EADDRNOTAVAIL, SocketError::kAddressNotAvailable},
    {ENETUNREACH, SocketError::kNetworkUnreachable},
    {ECONNRESET, SocketError::kConnectionReset},
    {EPIPE, SocketError::kConnectionReset},
    {EISCONN, SocketError::kAlreadyConnected},
    {ENOTCONN, SocketError::kNotConnected},
    {ETIMEDOUT, SocketError::kTimedOut},
    {ECONNREFUSED, SocketError::kConnectionRefused},
    {EHOSTUNREACH, SocketError::kHostUnreachable},
};

// An errno without a row, such as ENOMEM, becomes kNetworkDown, so a raw host number does not
// reach the guest.
SocketError FromHost(int error) {
  const auto row = std::ranges::find(kHostErrors, error, &std::pair<int, SocketError>::first);
  return row == std::end(kHostErrors) ? SocketError::kNetworkDown : row->second;
}

// On success the result itself is returned, such as a byte count. kIoPending counts as a failure
// here, so a queued receive returns kSocketFailure and the guest finds kIoPending as its last
// error.
int32_t Finish(SocketError error, uint32_t result = 0) {
  if (error == SocketError::kNone) return static_cast<int32_t>(result);
  t_last_error = error;
  return kSocketFailure;
}

std::optional<Endpoint> LoadEndpoint(Ptr<const SocketAddress> address) {
  const auto record = Load(address);
  if (!record) return std::nullopt;
  return Endpoint{record->address, record->port};
}

SocketAddress ToGuest(const Endpoint& endpoint) {
  return {kAddressFamilyInternet, endpoint.port, endpoint.address, {}};
}

// The handle is checked before the address, so a call with both wrong reports kNotASocket.
int32_t ApplyAddress(Handle socket, Ptr<const SocketAddress> address,
                     int (Socket::*operation)(const Endpoint&)) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  const auto endpoint = LoadEndpoint(address);
  if (!endpoint) return Finish(SocketError::kBadAddress);
  return Finish(FromHost(((*object).*operation)(*endpoint)));
}

// The guest's buffers of one call, copied so that a pending receive can keep them.
struct BufferList {
  // Only the first count entries belong to the call, which is why readers go through buffers().
  // count must not exceed kMaxSocketBuffers, or first() would reach past the array.
  std::array<SocketBuffer, kMaxSocketBuffers> storage;
  uint32_t count;

  std::span<const SocketBuffer> buffers() const { return std::span(storage).first(count); }
  // Summed in 64 bits because the guest picks the lengths: two of 0x80000000 would wrap to 0 in a
  // uint32_t.
  uint64_t TotalLength() const {
    uint64_t total = 0;
    for (const SocketBuffer& buffer : buffers()) total += buffer.length;
    return total;
  }
};

BufferList SingleBuffer(uint32_t address, uint32_t length) {
  return {{SocketBuffer{length, Ptr<void>(address)}}, 1};
}

std::optional<BufferList> LoadBuffers(Ptr<const SocketBuffer> buffers, uint32_t count) {
  BufferList list{{}, count};
  // The count is tested first, and the short circuit keeps LoadBytes from writing past the end of
  // storage. A count of 0 passes and asks for zero bytes.
  if (count > kMaxSocketBuffers ||
      !LoadBytes(buffers.address(), list.storage.data(), count * sizeof(SocketBuffer))) {
    return std::nullopt;
  }
  return list;
}

// Both fields can matter at once: a datagram that was cut short gives kMessageTooLong together
// with the number of bytes delivered.
struct Transfer {
  SocketError error;
  uint32_t size = 0;
};

// A stream takes as much as fits one transfer; a datagram that does not fit is too long to be sent.
Transfer Send(Socket& socket, const BufferList& list, Ptr<const SocketAddress> to) {
  const auto destination = LoadEndpoint(to);
  // Tells an absent address from an unreadable one: only a non-null pointer that fails to load is
  // an error.
  if (to && !destination) return {SocketError::kBadAddress};
  std::array<uint8_t, Socket::kMaxTransferSize> bytes;
  size_t size = 0;
  for (const SocketBuffer& buffer : list.buffers()) {
    // Clipped to the room left, so size cannot pass bytes.size(). If the limit were 1000, buffers
    // of 700 and 500 bytes would copy 700 and then 300, and later ones 0.
    const size_t length = std::min<size_t>(buffer.length, bytes.size() - size);
    if (!LoadBytes(buffer.data.address(), bytes.data() + size, length)) {
      return {SocketError::kBadAddress};
    }
    size += length;
  }
  const auto sent = socket.Send(std::span(bytes).first(size), destination);
  return {FromHost(sent.error), static_cast<uint32_t>(sent.size)};
}

// Spreads the received bytes over the guest's buffers in order, then stores the sender. It runs
// both directly after a receive and from the callback of a queued one. An error other than
// EMSGSIZE returns before guest memory is touched.
Transfer Deliver(const Socket::Received& received, const BufferList& list,
                 Ptr<SocketAddress> from) {
  // A datagram that was cut short still delivers what fits.
  if (received.error != 0 && received.error != EMSGSIZE) return {FromHost(received.error)};
  std::span<const uint8_t> rest = received.bytes;
  for (const SocketBuffer& buffer : list.buffers()) {
    // Ten bytes for buffers of 4 and 8 arrive as 4 and 6; once rest is empty, further buffers get
    // an empty piece.
    const auto piece = rest.first(std::min<size_t>(buffer.length, rest.size()));
    if (!system::kernel_state()->memory()->Fill(buffer.data.address(), piece)) {
      return {SocketError::kBadAddress};
    }
    rest = rest.subspan(piece.size());
  }
  if (!StoreIfWanted(from, ToGuest(received.source))) return {SocketError::kBadAddress};
  return {FromHost(received.error), static_cast<uint32_t>(received.bytes.size())};
}

// Bounded by the guest's buffers, so that whatever arrives finds room in Deliver, and by the stack
// array that the callers receive into.
size_t ReceiveCapacity(const BufferList& list) {
  return std::min<uint64_t>(list.TotalLength(), Socket::kMaxTransferSize);
}

Transfer Receive(Socket& socket, const BufferList& list, Ptr<SocketAddress> from) {
  std::array<uint8_t, Socket::kMaxTransferSize> bytes;
  return Deliver(socket.Receive(std::span(bytes).first(ReceiveCapacity(list))), list, from);
}

// Keeps the guest's record of an overlapped operation up to date.
class OverlappedOperation {
 public:
  // Empty when the record cannot be used.
  static std::optional<OverlappedOperation> Begin(Ptr<Overlapped> overlapped) {
    // Complete accesses the record's first word through an atomic_ref, which needs it aligned to
    // four bytes.
    if (overlapped.address() % sizeof(uint32_t) != 0) return std::nullopt;
    const auto record = Load(overlapped);
    // Marked pending before the transfer starts, so that this write cannot overwrite the result of
    // an early completion. The guest's event handle is written back unchanged.
    if (!record || !Store(overlapped, {SocketError::kIoPending, 0, record->event})) {
      return std::nullopt;
    }
    // The shared_ptr keeps the event alive until completion, even if the guest closes its handle
    // meanwhile. Clearing it stops a signal from earlier use being taken for this operation. A
    // handle without an event is accepted, as the guest can poll the record instead.
    auto event = Lookup<Event>(record->event);
    if (event) event->Clear();
    return OverlappedOperation(overlapped.address(), std::move(event));
  }

  // The order is size, error word, event: a guest that sees the error change from kIoPending, or
  // wakes on the event, finds the size already there. If the size cannot be stored, the error word
  // is skipped too, but the event is still set so that a waiter wakes.
  void Complete(const Transfer& transfer) const {
    if (Store(Ptr<Be<uint32_t>>(address_ + offsetof(Overlapped, transferred)), transfer.size)) {
      // The guest may poll this word, so it goes last and in one piece.
      auto* error = system::kernel_state()->memory()->TranslateVirtual<uint32_t>(address_);
      // This goes through a plain host pointer, so the swap to guest byte order is done by hand.
      std::atomic_ref(*error).store(ByteSwap(static_cast<uint32_t>(transfer.error)));
    }
    if (event_) event_->Set();
  }

 private:
  OverlappedOperation(uint32_t address, std::shared_ptr<Event> event)
      : address_(address), event_(std::move(event)) {}

  uint32_t address_;
  std::shared_ptr<Event> event_;
};

Transfer ReceiveOverlapped(Socket& socket, const BufferList& list, Ptr<SocketAddress> from,
                           const OverlappedOperation& operation) {
  std::array<uint8_t, Socket::kMaxTransferSize> bytes;
  // Captured by value, because a queued callback can run after this function has returned. The
  // local array is left out for the same reason: the data comes in through received.
  const auto complete = [list, from, operation](const Socket::Received& received) {
    const Transfer transfer = Deliver(received, list, from);
    operation.Complete(transfer);
    return transfer;
  };
  // Either data is there and complete runs right here, or the socket keeps the callback and the
  // call reports kIoPending. An immediate result therefore updates the record and event just as a
  // late one does.
  const auto ready = socket.ReceiveOrQueue(std::span(bytes).first(ReceiveCapacity(list)), complete);
  return ready ? complete(*ready) : Transfer{SocketError::kIoPending};
}

// While the operation is pending the size is unknown, so count is left alone and the guest takes
// it from the record. Otherwise it is stored even on an error, which is how the length of a
// shortened datagram gets out: Finish returns just 0 or kSocketFailure here.
int32_t FinishCounted(const Transfer& transfer, Ptr<Be<uint32_t>> count) {
  if (transfer.error != SocketError::kIoPending) StoreIfWanted(count, transfer.size);
  return Finish(transfer.error);
}

}  // namespace

Handle NetDll_socket(SocketType type) {
  if (type != SocketType::kStream && type != SocketType::kDatagram) {
    // Set directly and not through Finish, since this call returns a handle and signals failure
    // with kInvalidSocket.
    t_last_error = SocketError::kInvalidArgument;
    return kInvalidSocket;
  }
  auto socket =
      Socket::Create(type == SocketType::kStream ? Socket::Type::kStream : Socket::Type::kDatagram);
  if (socket) return system::kernel_state()->objects().Add(std::move(socket));
  t_last_error = SocketError::kNetworkDown;
  return kInvalidSocket;
}

int32_t NetDll_closesocket(Handle socket) {
  // Close works on handles of other kinds as well, so the typed lookup comes first; without it
  // this call would close an event or a thread.
  const bool closed = Lookup<Socket>(socket) && system::kernel_state()->objects().Close(socket);
  return Finish(closed ? SocketError::kNone : SocketError::kNotASocket);
}

int32_t NetDll_setsockopt(Handle socket, SocketOption option, uint32_t enabled) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  switch (option) {
    case SocketOption::kNonBlocking:
      // The guest's flag means non-blocking and the host's setter means blocking, hence the
      // inversion.
      object->SetBlocking(!enabled);
      return 0;
    case SocketOption::kReuseAddress:
      return Finish(FromHost(object->SetReuseAddress(enabled)));
    case SocketOption::kBroadcast:
      return Finish(FromHost(object->SetBroadcast(enabled)));
  }
  // Reached when the guest passes a number that matches no case.
  return Finish(SocketError::kInvalidArgument);
}

int32_t NetDll_bind(Handle socket, Ptr<const SocketAddress> address) {
  return ApplyAddress(socket, address, &Socket::Bind);
}

int32_t NetDll_connect(Handle socket, Ptr<const SocketAddress> address) {
  return ApplyAddress(socket, address, &Socket::Connect);
}

int32_t NetDll_getsockname(Handle socket, Ptr<SocketAddress> address) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  const bool stored = Store(address, ToGuest(object->LocalEndpoint()));
  return Finish(stored ? SocketError::kNone : SocketError::kBadAddress);
}

int32_t NetDll_sendto(Handle socket, Ptr<const void> data, uint32_t length,
                      Ptr<const SocketAddress> to) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  const Transfer transfer = Send(*object, SingleBuffer(data.address(), length), to);
  return Finish(transfer.error, transfer.size);
}

int32_t NetDll_recvfrom(Handle socket, Ptr<void> data, uint32_t length, Ptr<SocketAddress> from) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  const Transfer transfer = Receive(*object, SingleBuffer(data.address(), length), from);
  // For a shortened datagram the guest's buffer is already filled, but Finish drops the size and
  // returns kSocketFailure with kMessageTooLong as the last error.
  return Finish(transfer.error, transfer.size);
}

int32_t NetDll_WSASendTo(Handle socket, Ptr<const SocketBuffer> buffers, uint32_t count,
                         Ptr<Be<uint32_t>> sent, Ptr<const SocketAddress> to,
                         Ptr<Overlapped> overlapped) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  const auto list = LoadBuffers(buffers, count);
  if (!list) return Finish(SocketError::kBadAddress);
  // Begin writes to the record, so it follows the handle and buffer checks: a call they reject
  // leaves the record untouched.
  const auto operation = OverlappedOperation::Begin(overlapped);
  if (overlapped && !operation) return Finish(SocketError::kBadAddress);

  // The send finishes within this call, so even an overlapped one is completed at once and does
  // not report kIoPending.
  const Transfer transfer = Send(*object, *list, to);
  if (operation) operation->Complete(transfer);
  return FinishCounted(transfer, sent);
}

int32_t NetDll_WSARecvFrom(Handle socket, Ptr<const SocketBuffer> buffers, uint32_t count,
                           Ptr<Be<uint32_t>> received, Ptr<SocketAddress> from,
                           Ptr<Overlapped> overlapped) {
  const auto object = Lookup<Socket>(socket);
  if (!object) return Finish(SocketError::kNotASocket);
  const auto list = LoadBuffers(buffers, count);
  if (!list) return Finish(SocketError::kBadAddress);
  if (!overlapped) return FinishCounted(Receive(*object, *list, from), received);

  const auto operation = OverlappedOperation::Begin(overlapped);
  if (!operation) return Finish(SocketError::kBadAddress);
  return FinishCounted(ReceiveOverlapped(*object, *list, from, *operation), received);
}

SocketError NetDll_WSAGetLastError() { return t_last_error; }

}  // namespace qor::kernel::exports
