/*
 * Calls the kernel entry points as a guest would, for notifications, service look-ups and sockets,
 * and checks what comes back. The socket cases send real datagrams over loopback between host
 * sockets and one guest socket, whose port 1003 is 31003 on the host. They judge whose datagrams
 * the guest hears and which sender address it is shown. A sender that is turned away gives no
 * error, so these cases send the unwanted datagram first and expect the next one, or nothing.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include "qor/base/text.h"
#include "qor/kernel/entry_points.h"
#include "tests/support/runtime/test_runtime.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait.h"
#include "varnok/guest/socket_routes.h"
#include "varnok/online/net/socket.h"
#include "varnok/online/net/tunnel_socket.h"
#include "varnok/online/private_match/private_match.h"

namespace varnok {
namespace {

using namespace qor::kernel;
using namespace std::chrono_literals;
using test::ScopedEnv;

TEST(OnlineServices, EachListenerHearsOfTheConnectionOnceAndOnlyWhenItAsks) {
  test::TestRuntime guest;
  const auto id = guest.New<Be<uint32_t>>(), parameter = guest.New<Be<uint32_t>>();
  // Returns 0 if there was nothing to take. The unary plus turns the big-endian value into a plain
  // number.
  const auto next = [&](Handle listener, uint32_t wanted) -> uint32_t {
    return guest.Call(__imp__XNotifyGetNext, listener, wanted, id, parameter) ? +*Load(id) : 0;
  };
  const Handle first = guest.Call(__imp__XamNotifyCreateListener, kNotifySystem);
  const Handle second = guest.Call(__imp__XamNotifyCreateListener, kNotifyOnline);
  EXPECT_EQ(next(first, 0), kNotificationSigninChanged);
  // Asking for an id that is not waiting takes nothing out of the queue, nor does the call without
  // a place for the id below: the connection notice is still there afterwards.
  EXPECT_EQ(next(first, 0x04000001), 0u);
  EXPECT_EQ(guest.Call(__imp__XNotifyGetNext, first, 0, 0, parameter), 0u);
  EXPECT_EQ(next(first, 0), 0x02000001u);
  EXPECT_EQ(*Load(parameter), 0x001510F0u);
  EXPECT_EQ(next(first, 0), 0u);
  // The first listener has already taken this notice, so each listener must have a queue of its
  // own.
  EXPECT_EQ(next(second, 0x02000001), 0x02000001u);
}

TEST(OnlineServices, ALookUpTakesTheMostSpecificHostAndPortEachTime) {
  test::TestRuntime guest;
  const auto info = guest.New<ServiceInfo>();
  const auto look_up = [&](uint32_t service) {
    EXPECT_EQ(
        guest.Call(__imp__XMsgInProcessCall, kAppOnline, kMessageGetServiceInfo, service, info),
        0u);
    return FormatAddress({Load(info)->address, Load(info)->port});
  };
  const test::ScopedFlag flag("vn_online_host", "10.0.0.1");
  EXPECT_EQ(look_up(0xAB), "10.0.0.1:0");
  // The variables outrank the flag, and a port named for one service, by its id in eight hex
  // digits, outranks the common port. So 0xAB gets 3000 and 0xAC gets 2000. They take effect after
  // an earlier look-up, since nothing is kept from it.
  const ScopedEnv host("VN_ONLINE_HOST", "10.0.0.2"), port("VN_ONLINE_PORT", "2000"),
      own_port("VN_ONLINE_PORT_000000AB", "3000");
  EXPECT_EQ(look_up(0xAB), "10.0.0.2:3000");
  EXPECT_EQ(look_up(0xAC), "10.0.0.2:2000");
  EXPECT_EQ(guest.Call<Result>(__imp__XMsgInProcessCall, kAppOnline, 1, 0, 0), Result::kNotFound);
}

// The guest's socket has its port 1003 on a loopback address of this process's own.
class GuestSockets : public testing::Test {
 protected:
  GuestSockets() {
    // Without this, a receive that finds nothing would wait instead of returning, and the cases
    // that expect silence would hang.
    guest_.Call(__imp__NetDll_setsockopt, socket_, SocketOption::kNonBlocking, 1);
    EXPECT_EQ(guest_.Call(__imp__NetDll_bind, socket_, Address({kAnyAddress, 1003})), 0u);
  }

  Ptr<SocketAddress> Address(const Endpoint& to) {
    return guest_.New(SocketAddress{kAddressFamilyInternet, to.port, to.address, {}});
  }
  void GuestSends(const Endpoint& to) {
    const auto address = Address(to);
    EXPECT_EQ(guest_.Call(__imp__NetDll_sendto, socket_, data_, 3, address), 3u);
    // The port is shifted only on the way out; the guest's own copy of the address must stay as it
    // was.
    EXPECT_EQ(Load(address)->port, to.port);
  }
  void SendToGuest(const UdpSocket& peer, std::string_view text = "hi") {
    peer.Send({own_, 31003}, qor::AsBytes(text));
  }
  Endpoint Sender() { return {Load(from_)->address, Load(from_)->port}; }
  // Loopback delivers before the send returns.
  std::optional<Endpoint> GuestReceives() {
    if (guest_.Call<int32_t>(__imp__NetDll_recvfrom, socket_, data_, 8, from_) < 0) return {};
    return Sender();
  }
  Ptr<Overlapped> PostReceive(uint32_t size, Handle event = 0, Ptr<SocketAddress> from = {}) {
    const auto record = guest_.New(Overlapped{SocketError::kNone, 0, event});
    const auto buffer = guest_.New(SocketBuffer{size, Ptr<void>(data_.address())});
    guest_.Call(__imp__NetDll_WSARecvFrom, socket_, buffer, 1, 0, from, record);
    // The record starts at kNone, so this shows that the call itself marked it as pending, which
    // Await relies on.
    EXPECT_EQ(Load(record)->error, SocketError::kIoPending);
    return record;
  }
  SocketError Await(Ptr<Overlapped> record) {
    EXPECT_TRUE(test::WaitUntil([&] { return Load(record)->error != SocketError::kIoPending; }));
    return Load(record)->error;
  }

  // Keeps test processes that run side by side from colliding on the fixed ports. Process 1234
  // gets 0x7F4004D2, and the highest possible value is 0x7F7FFFFE, still in the loopback range.
  const uint32_t own_ = 0x7F400000 + getpid() % 0x3FFFFF;
  // Members are made in this order, so the variable is set before the runtime starts and the
  // socket is bound.
  const ScopedEnv loopback_{"VN_LOOPBACK_ADDR", FormatIpv4(own_)};
  test::TestRuntime guest_;
  const Handle socket_ = guest_.Call(__imp__NetDll_socket, SocketType::kDatagram);
  const Ptr<std::array<char, 8>> data_ = guest_.New<std::array<char, 8>>();
  const Ptr<SocketAddress> from_ = guest_.New<SocketAddress>();
  // The guest knows this host port, 30080, as port 80, hence peer_for_guest_ below. The stranger
  // takes a port that the system picks.
  const UdpSocket peer_ = UdpSocket::Bind({own_, 30080}).value();
  const UdpSocket stranger_ = UdpSocket::Bind({own_, 0}).value();
  const Endpoint peer_for_guest_{own_, 80};
};

TEST_F(GuestSockets, LowPortsAreShiftedAndOnlyRecentPeersAreHeard) {
  test::ManualClock clock;
  GuestSends(peer_for_guest_);
  std::array<uint8_t, 8> bytes;
  EXPECT_EQ(peer_.Receive(bytes, DeadlineIn(10s)).value().from, (Endpoint{own_, 31003}));

  // A peer is heard up to 600 s after the guest last sent to it. The datagram received at 600 s
  // does not renew that, so one second later the peer is silent.
  clock.Advance(600s);
  SendToGuest(stranger_);
  SendToGuest(peer_);
  EXPECT_EQ(GuestReceives(), peer_for_guest_);
  clock.Advance(1s);
  SendToGuest(peer_);
  EXPECT_EQ(GuestReceives(), std::nullopt);
  EXPECT_EQ(guest_.Call<SocketError>(__imp__NetDll_WSAGetLastError), SocketError::kWouldBlock);

  const test::ScopedFlag open("vn_net_only_from_server", "0");
  // The peer's last datagram was thrown away by the receive that found nothing, so the stranger's
  // is next.
  SendToGuest(stranger_);
  EXPECT_EQ(GuestReceives(), stranger_.local());
}

// Whatever the client's rule says, since any program on the machine can send to loopback.
TEST_F(GuestSockets, ADedicatedServerHearsOnlyTheTunnel) {
  const test::ScopedFlag server("server", "true"), open("vn_net_only_from_server", "0");
  // Makes the stranger a recent peer, which would be enough for a client but not for a server.
  GuestSends(stranger_.local());
  const TunnelSocket tunnel = *TunnelSocket::Bind(own_);
  SendToGuest(stranger_);
  SendToGuest(tunnel.socket());
  EXPECT_EQ(GuestReceives(), tunnel.socket().local());
  EXPECT_EQ(GuestReceives(), std::nullopt);
}

TEST(GameSenders, ATunnelSocketIsHeardFromWhileItIsOpen) {
  const test::ScopedFlag server("server", "true");
  std::optional<TunnelSocket> tunnel = TunnelSocket::Bind(kLocalHost);
  ASSERT_TRUE(tunnel);
  const Endpoint from_tunnel = tunnel->socket().local();
  const auto admits = [](Endpoint source) { return AdmitSender(source); };
  const UdpSocket beside = *UdpSocket::Bind({kLocalHost});
  EXPECT_TRUE(admits(from_tunnel));
  for (const Endpoint& other :
       {beside.local(), Endpoint{kLocalHost, 31003}, Endpoint{kLocalHost + 1, from_tunnel.port}}) {
    EXPECT_FALSE(admits(other)) << FormatAddress(other);
  }

  // A socket stays heard when it moves, and is forgotten when it closes.
  std::optional<TunnelSocket> moved = std::move(tunnel);
  // The optional still holds the socket that was moved from. Destroying it must not make the
  // address forgotten, since the moved one now has it.
  tunnel.reset();
  EXPECT_TRUE(admits(from_tunnel));
  // The new socket is bound while the old one is still open, so the two have different ports. The
  // assignment then closes the old one.
  moved = TunnelSocket::Bind(kLocalHost);
  EXPECT_FALSE(admits(from_tunnel));
  EXPECT_TRUE(admits(moved->socket().local()));
  moved.reset();
  EXPECT_FALSE(admits(from_tunnel));
}

TEST_F(GuestSockets, AConnectedSocketHearsItsPeer) {
  guest_.Call(__imp__NetDll_connect, socket_, Address(stranger_.local()));
  // No address is given, so the data goes to the peer that connect named.
  EXPECT_EQ(guest_.Call(__imp__NetDll_sendto, socket_, data_, 3, 0), 3u);
  SendToGuest(stranger_);
  EXPECT_EQ(GuestReceives(), stranger_.local());
}

TEST_F(GuestSockets, TheSelfHostedAddressIsRewrittenBothWays) {
  const UdpSocket match = UdpSocket::Bind({kLocalHost, 0}).value();
  // The address is from a range reserved for documentation, with the port of the local match. The
  // datagram can reach the match only if the address is replaced by loopback on the way.
  const Endpoint announced{*ParseIpv4("203.0.113.9"), match.local().port};
  SetSelfHostedAddress(announced);
  const auto buffer = guest_.New(SocketBuffer{3, Ptr<void>(data_.address())});
  EXPECT_EQ(guest_.Call(__imp__NetDll_WSASendTo, socket_, buffer, 1, 0, Address(announced), 0), 0u);
  std::array<uint8_t, 8> bytes;
  EXPECT_TRUE(match.Receive(bytes, DeadlineIn(10s)));
  SendToGuest(match);
  EXPECT_EQ(GuestReceives(), announced);
}

TEST_F(GuestSockets, AnOverlappedReceiveObeysTheSameRules) {
  GuestSends(peer_for_guest_);
  const auto event = guest_.New<Be<Handle>>();
  // The event starts out signalled, so the timeout below proves that posting the receive resets
  // it.
  ASSERT_EQ(guest_.Call<Status>(__imp__NtCreateEvent, event, EventReset::kManual, 1),
            Status::kSuccess);
  const auto record = PostReceive(8, *Load(event), from_);
  EXPECT_EQ(guest_.Call<Status>(__imp__NtWaitForSingleObject, *Load(event), 0), Status::kTimeout);
  SendToGuest(stranger_, "stranger");
  SendToGuest(peer_, "peer");
  EXPECT_EQ(Await(record), SocketError::kNone);
  // Four bytes are the peer's text; the stranger's eight were passed over and did not complete the
  // receive.
  EXPECT_EQ(Load(record)->transferred, 4u);
  EXPECT_EQ(Sender(), peer_for_guest_);
  EXPECT_EQ(guest_.Call<Status>(__imp__NtWaitForSingleObject, *Load(event), 0), Status::kSuccess);

  // Without a record of the sender, and without one of the operation.
  const auto anonymous = PostReceive(8);
  SendToGuest(peer_, "anon");
  EXPECT_EQ(Await(anonymous), SocketError::kNone);
  EXPECT_EQ(Load(anonymous)->transferred, 4u);
  const auto buffer = guest_.New(SocketBuffer{8, Ptr<void>(data_.address())});
  // With no record there is nothing to complete later, so the call fails at once like a plain
  // receive.
  EXPECT_EQ(guest_.Call<int32_t>(__imp__NetDll_WSARecvFrom, socket_, buffer, 1, 0, from_, 0), -1);
  EXPECT_EQ(guest_.Call<SocketError>(__imp__NetDll_WSAGetLastError), SocketError::kWouldBlock);

  const auto short_record = PostReceive(2, 0, from_);
  SendToGuest(peer_, "too long");
  EXPECT_EQ(Await(short_record), SocketError::kMessageTooLong);
  // Only the two bytes that fit were written, over the start of the earlier "anon". The text ends
  // after four letters, so the stranger's eight bytes never reached the guest's buffer.
  EXPECT_STREQ(Load(data_)->data(), "toon");

  const auto abandoned = PostReceive(8);
  // Closing has to complete the pending receive, or its waiter would never wake.
  guest_.Call(__imp__NetDll_closesocket, socket_);
  EXPECT_EQ(Await(abandoned), SocketError::kOperationAborted);
}

}  // namespace
}  // namespace varnok
