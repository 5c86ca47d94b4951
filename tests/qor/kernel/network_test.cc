/*
 * Runs the guest's socket calls against plain host sockets on the loopback interface. The fixture
 * binds one guest datagram socket and keeps its port, so that a Peer can send to it and the guest
 * can answer. Overlapped receives go through Post, which returns the guest record whose error,
 * count and event the kernel fills in later. The tests share from_ and count_ between calls, so
 * these hold what the latest completed call wrote.
 */
#include <netinet/in.h>
#include <sys/socket.h>

#include "qor/base/unique_fd.h"
#include "qor/kernel/handles.h"
#include "qor/system/socket.h"
#include "tests/qor/kernel/kernel_fixture.h"

namespace qor::kernel {
namespace {

sockaddr_in Loopback(uint16_t port) { return {AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}}; }

// A plain host socket on a free loopback port.
class Peer {
 public:
  explicit Peer(int type = SOCK_DGRAM) : fd_(socket(AF_INET, type, 0)) {
    auto* address = reinterpret_cast<sockaddr*>(&address_);
    socklen_t size = sizeof address_;
    EXPECT_EQ(bind(fd(), address, size), 0);
    // Binding to port 0 lets the host choose a free port; reading the address back is what makes
    // port() return it.
    getsockname(fd(), address, &size);
  }

  int fd() const { return fd_.get(); }
  uint16_t port() const { return ntohs(address_.sin_port); }

  void Send(std::string_view text, uint16_t port) const {
    const sockaddr_in to = Loopback(port);
    sendto(fd(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  UniqueFd fd_;
  sockaddr_in address_ = Loopback(0);
};

// Blocks until data arrives. A failed recv returns -1, which becomes an empty string instead of a
// huge length.
std::string ReceiveText(int fd) {
  char text[64];
  return {text, static_cast<size_t>(std::max<ssize_t>(recv(fd, text, sizeof text, 0), 0))};
}

class NetworkTest : public KernelTest {
 protected:
  // An overlapped receive into two buffers of three bytes.
  struct Posted {
    int32_t result;
    uint32_t data;
    Ptr<Overlapped> record;

    SocketError error() const { return Load(record)->error; }
    uint32_t transferred() const { return Load(record)->transferred; }
    Handle event() const { return Load(record)->event; }
  };

  NetworkTest() {
    EXPECT_EQ(Net(__imp__NetDll_bind, socket_, Address(0)), 0);
    // from_ serves here to learn the port the host chose; later receives overwrite it with the
    // sender's address.
    EXPECT_EQ(Net(__imp__NetDll_getsockname, socket_, from_), 0);
    port_ = Load(from_)->port;
  }

  template <typename... Arguments>
  int32_t Net(PPCFunc* function, Arguments... arguments) {
    return guest_.Call<int32_t>(function, arguments...);
  }
  SocketError LastError() { return guest_.Call<SocketError>(__imp__NetDll_WSAGetLastError); }

  Ptr<SocketAddress> Address(uint16_t port) {
    return guest_.New(SocketAddress{kAddressFamilyInternet, port, INADDR_LOOPBACK});
  }
  // The buffers start four bytes apart but take three each, so the bytes at offsets 3 and 7 must
  // stay untouched. This shows whether data is really scattered and gathered.
  uint32_t TwoBuffers(uint32_t data) {
    return guest_
        .New(std::array{SocketBuffer{3, Ptr<void>(data)}, SocketBuffer{3, Ptr<void>(data + 4)}})
        .address();
  }

  Posted Post() {
    const uint32_t data = guest_.NewText("........").address();
    // The event starts out signalled, so a wait on it can block only if posting the receive resets
    // it.
    const auto record = guest_.New(Overlapped{.event = NewEvent(EventReset::kManual, true)});
    return {Net(__imp__NetDll_WSARecvFrom, socket_, TwoBuffers(data), 2, count_, from_, record),
            data, record};
  }

  Peer peer_;
  Handle socket_ = guest_.Call(__imp__NetDll_socket, SocketType::kDatagram);
  Ptr<SocketAddress> from_ = guest_.New<SocketAddress>();
  Ptr<Be<uint32_t>> count_ = guest_.New<Be<uint32_t>>();
  uint32_t buffer_ = guest_.NewText("........").address();
  uint16_t port_;
};

TEST_F(NetworkTest, DatagramsTravelBothWays) {
  EXPECT_EQ(Net(__imp__NetDll_sendto, socket_, guest_.NewText("ping"), 4, Address(peer_.port())),
            4);
  EXPECT_EQ(ReceiveText(peer_.fd()), "ping");
  // Gathering skips the dot between the buffers: "abc.def" leaves as the six bytes "abcdef".
  EXPECT_EQ(Net(__imp__NetDll_WSASendTo, socket_, TwoBuffers(guest_.NewText("abc.def").address()),
                2, count_, Address(peer_.port()), 0),
            0);
  EXPECT_EQ(Value(count_), 6u);
  EXPECT_EQ(ReceiveText(peer_.fd()), "abcdef");

  peer_.Send("pong", port_);
  EXPECT_EQ(Net(__imp__NetDll_recvfrom, socket_, buffer_, 8, from_), 4);
  EXPECT_EQ(TextAt(buffer_, 8), "pong....");
  EXPECT_EQ(Load(from_)->port, peer_.port());
  EXPECT_EQ(Load(from_)->address, 0x7F000001u);
}

TEST_F(NetworkTest, FailuresSayWhy) {
  // Asks for the last error just after a failure. A call that unexpectedly succeeds yields kNone
  // and so fails the comparison.
  const auto error_of = [&](int32_t result) {
    return result == kSocketFailure ? LastError() : SocketError::kNone;
  };
  // Without this the receive below would wait for a datagram that nobody sends.
  Net(__imp__NetDll_setsockopt, socket_, SocketOption::kNonBlocking, 1);
  EXPECT_EQ(error_of(Net(__imp__NetDll_recvfrom, socket_, buffer_, 8, 0)),
            SocketError::kWouldBlock);
  EXPECT_EQ(error_of(Net(__imp__NetDll_sendto, socket_, kWildAddress, 4, Address(port_))),
            SocketError::kBadAddress);
  // 70,000 bytes are more than a UDP datagram can carry, whatever the memory holds.
  EXPECT_EQ(error_of(Net(__imp__NetDll_sendto, socket_, 0xA0000000, 70'000, Address(port_))),
            SocketError::kMessageTooLong);
  EXPECT_EQ(
      error_of(Net(__imp__NetDll_WSARecvFrom, socket_, TwoBuffers(buffer_), 2, 0, 0, kWildAddress)),
      SocketError::kBadAddress);
  const Handle second = guest_.Call(__imp__NetDll_socket, SocketType::kDatagram);
  EXPECT_EQ(error_of(Net(__imp__NetDll_bind, second, Address(port_))), SocketError::kAddressInUse);
  // The handle is valid but names an event, so the call has to check the object's kind as well.
  EXPECT_EQ(error_of(Net(__imp__NetDll_closesocket, NewEvent(EventReset::kManual))),
            SocketError::kNotASocket);
}

TEST_F(NetworkTest, OverlappedReceivesCompleteInOrder) {
  const Posted first = Post();
  EXPECT_EQ(first.result, kSocketFailure);
  EXPECT_EQ(LastError(), SocketError::kIoPending);
  const Posted second = Post();
  EXPECT_FALSE(Await(first.event(), 20));
  EXPECT_EQ(first.error(), SocketError::kIoPending);

  peer_.Send("hello", port_);
  peer_.Send("far too long", port_);
  ASSERT_TRUE(Await(first.event()) && Await(second.event()));
  EXPECT_EQ(first.error(), SocketError::kNone);
  EXPECT_EQ(first.transferred(), 5u);
  // Five bytes fill the first buffer with "hel" and put "lo" into the second.
  EXPECT_EQ(TextAt(first.data, 8), "hel.lo..");
  // Twelve bytes meet room for six: the receive reports an error but still delivers the first six,
  // "far to".
  EXPECT_EQ(second.error(), SocketError::kMessageTooLong);
  EXPECT_EQ(TextAt(second.data, 8), "far. to.");
  EXPECT_EQ(Load(from_)->port, peer_.port());
}

TEST_F(NetworkTest, ClosingAbortsAPendingReceive) {
  const Posted posted = Post();
  EXPECT_EQ(Net(__imp__NetDll_closesocket, socket_), 0);
  EXPECT_EQ(posted.error(), SocketError::kOperationAborted);
  // A timeout of zero shows that the event is already signalled when the close returns.
  EXPECT_TRUE(Await(posted.event(), 0));
}

TEST_F(NetworkTest, TheSourceFilterDropsAndRewrites) {
  // The filter is a lambda without captures, so the port it compares with has to be static.
  static uint16_t trusted_port;
  trusted_port = peer_.port();
  Lookup<system::Socket>(socket_)->SetSourceFilter(
      [](system::Endpoint& source) { return std::exchange(source.port, 1003) == trusted_port; });
  const Posted posted = Post();
  // This peer has a port of its own, so its datagram is dropped and the posted receive stays
  // pending for the next one.
  Peer().Send("foe", port_);
  peer_.Send("pal", port_);
  ASSERT_TRUE(Await(posted.event()));
  EXPECT_EQ(TextAt(posted.data, 3), "pal");
  EXPECT_EQ(Load(from_)->port, 1003);
}

TEST_F(NetworkTest, StreamsConnectAndSeeTheirEnd) {
  const Peer server(SOCK_STREAM);
  const Handle refused = guest_.Call(__imp__NetDll_socket, SocketType::kStream);
  // The server socket is bound but does not listen yet, so the host refuses the connection.
  EXPECT_EQ(Net(__imp__NetDll_connect, refused, Address(server.port())), kSocketFailure);
  EXPECT_EQ(LastError(), SocketError::kConnectionRefused);

  ASSERT_EQ(listen(server.fd(), 1), 0);
  const Handle stream = guest_.Call(__imp__NetDll_socket, SocketType::kStream);
  // The host completes the connection from the listen queue, so connecting works before accept is
  // called.
  ASSERT_EQ(Net(__imp__NetDll_connect, stream, Address(server.port())), 0);
  EXPECT_EQ(Net(__imp__NetDll_sendto, stream, guest_.NewText("hi"), 2, 0), 2);
  UniqueFd connection(accept(server.fd(), nullptr, nullptr));
  EXPECT_EQ(ReceiveText(connection.get()), "hi");
  send(connection.get(), "bye", 3, 0);
  connection.Close();
  // Two-byte reads split "bye" into 2 and 1; the next returns 0 because the other side has closed,
  // and leaves the buffer as it was.
  EXPECT_EQ(Net(__imp__NetDll_recvfrom, stream, buffer_, 2, 0), 2);
  EXPECT_EQ(Net(__imp__NetDll_recvfrom, stream, buffer_ + 2, 2, 0), 1);
  EXPECT_EQ(Net(__imp__NetDll_recvfrom, stream, buffer_, 2, 0), 0);
  EXPECT_EQ(TextAt(buffer_, 4), "bye.");
}

}  // namespace
}  // namespace qor::kernel
