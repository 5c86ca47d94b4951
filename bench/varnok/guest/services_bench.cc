/*
 * Holds three services that a guest program calls often to fixed limits: a datagram sent and
 * received, a read of the pad, and the wait of the frame limiter. The datagram and the limiter are
 * compared with the same work done through plain system calls. The pad read is judged by its
 * allocations, of which there may be none.
 */
#include <arpa/inet.h>
#include <sys/socket.h>

#include "bench/support/allocations/allocation_count.h"
#include "bench/support/ratio.h"
#include "qor/kernel/entry_points.h"
#include "tests/support/runtime/test_runtime.h"
#include "varnok/guest/frame_timing.h"
#include "varnok/online/net/socket.h"

namespace varnok {
namespace {

using namespace qor::kernel;
using namespace std::chrono_literals;
using RealClock = std::chrono::steady_clock;

using Datagram = std::array<uint8_t, 512>;

// Each sends itself a datagram and reads it.
void BareDatagram(benchmark::State& state) {
  // Port 0 lets the system choose a free port, which `local()` then supplies for the address to
  // send to.
  const UdpSocket socket = UdpSocket::Bind({kLocalHost, 0}).value();
  sockaddr_in self{AF_INET, htons(socket.local().port), {htonl(kLocalHost)}, {}}, from;
  Datagram bytes{};
  for (auto _ : state) {
    // recvfrom overwrites the size with the sender's address length, so it is set again for each
    // call.
    socklen_t size = sizeof from;
    sendto(socket.fd(), &bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
    recvfrom(socket.fd(), &bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&from), &size);
  }
}

void GuestDatagram(benchmark::State& state) {
  test::TestRuntime guest;
  const Handle socket = guest.Call(__imp__NetDll_socket, SocketType::kDatagram);
  const auto self = guest.New(SocketAddress{kAddressFamilyInternet, 0, kLocalHost, {}});
  const auto from = guest.New<SocketAddress>();
  const auto bytes = guest.New<Datagram>();
  guest.Call(__imp__NetDll_bind, socket, self);
  // Overwrites `self` with the bound address. Until then it holds port 0, to which no datagram
  // could be sent.
  guest.Call(__imp__NetDll_getsockname, socket, self);
  // One context for all calls, as a guest thread has.
  PPCContext ctx{};
  ctx.fpscr.loadFromHost();
  // Opened once before the loop, so that the calls are timed and not the making of their context.
  qor::ppc::GuestCallScope thread(ctx, guest.memory()->virtual_membase());
  for (auto _ : state) {
    thread.Call(__imp__NetDll_sendto, socket, bytes.address(), sizeof(Datagram), self.address());
    thread.Call(__imp__NetDll_recvfrom, socket, bytes.address(), sizeof(Datagram), from.address());
  }
}

double PadReadAllocations() {
  test::TestRuntime guest;
  const auto record = guest.New<InputState>();
  // The first read is left out of the count, so that anything allocated once on first use does not
  // matter.
  guest.Call(__imp__XamInputGetState, 0, 0, record);
  const auto before = bench::AllocationCount();
  for (int i = 0; i < 1000; ++i) guest.Call(__imp__XamInputGetState, 0, 0, record);
  return bench::AllocationCount() - before;
}

constexpr int kFps = 125;
// 1000 ms / 125. It must change together with kFps, or the limiter is judged against the wrong
// period.
constexpr auto kPeriod = 8ms;

// Of the times between the ends of consecutive waits, in seconds.
template <typename Wait>
double MedianError(Wait wait) {
  // An odd count has a true middle: after sorting, element 150 has 150 on each side. A few waits
  // that the system delays do not move it much.
  std::array<double, 301> errors;
  // Not counted: it puts the first starting time at the end of a wait, like all the later ones.
  wait();
  auto before = RealClock::now();
  for (double& error : errors) {
    wait();
    const auto now = RealClock::now();
    // The exchange hands back the previous end and stores this one. Ends 8.3 ms apart give an
    // error of 0.0003 s, and so do ends 7.7 ms apart.
    error = std::abs(qor::ToSeconds(now - std::exchange(before, now) - kPeriod));
  }
  std::ranges::sort(errors);
  return errors[errors.size() / 2];
}

double LimiterErrorRatio() {
  FrameLimiter limiter;
  const double limited = MedianError([&] { limiter.Wait(kFps); });
  // The deadline advances by whole periods from a fixed start, so a late wake-up does not push
  // back the ones after it. `mutable` lets the lambda keep it between calls.
  return limited / MedianError([deadline = RealClock::now().time_since_epoch()]() mutable {
           deadline += kPeriod;
           // Splits the deadline into whole seconds and the nanoseconds left over: 12.5 s becomes
           // 12 and 500,000,000. On Linux steady_clock reads CLOCK_MONOTONIC, so its time can
           // serve as the absolute deadline here.
           const timespec time{deadline / 1s, (deadline % 1s).count()};
           clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &time, nullptr);
         });
}

BENCHMARK(BareDatagram);
BENCHMARK(GuestDatagram);

const bench::Ratio kDatagram("a guest datagram against bare calls", "GuestDatagram", "BareDatagram",
                             1.3);
// The figure is the total over the thousand reads, so a single allocation exceeds the limit.
const bench::Ratio kPadRead("allocations of pad reads", PadReadAllocations, 0);
const bench::Ratio kLimiter("the limiter's error against a bare sleep", LimiterErrorRatio, 2);

}  // namespace
}  // namespace varnok
