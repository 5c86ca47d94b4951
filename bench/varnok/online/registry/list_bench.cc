/*
 * Times parsing a server list and carrying pings over to it from an earlier one, at 500 and 5000
 * servers, to see that the cost grows linearly.
 */
#include "bench/support/ratio.h"
#include "varnok/online/net/json_line.h"
#include "varnok/online/registry/server_info.h"

namespace varnok {
namespace {

void ListCycle(benchmark::State& state) {
  std::string answer;
  for (int i = 0; i < state.range(); ++i) {
    answer += JsonLine()
                  .Text("gid", std::to_string(i))
                  .Text("name", "A server with a name")
                  .Text("address", "203.0.113.24:18300")
                  .Text("map", "Wake Island")
                  .Number("players", i % 24)
                  .Text("description", "[locked] Come in")
                  .str();
  }
  // Parsed from the same answer, so each new server has its counterpart in the earlier list.
  const std::vector<ServerInfo> earlier = ParseServers(answer);
  for (auto _ : state) {
    std::vector<ServerInfo> servers = ParseServers(answer);
    CarryPingsOver(earlier, servers);
    benchmark::DoNotOptimize(servers);
  }
}
BENCHMARK(ListCycle)->Arg(500)->Arg(5000);

// Linear work would give about 10 and quadratic work about 100, so 12 tells them apart.
const bench::Ratio kLinear("list cycle, ten times the servers", "ListCycle/5000", "ListCycle/500",
                           12);

}  // namespace
}  // namespace varnok
