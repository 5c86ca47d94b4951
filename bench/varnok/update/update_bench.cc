/*
 * Compares hashing and downloading with sha256sum and curl, measures the memory that a fetch
 * takes, and checks that rewriting a shortcut list and editing a Steam config grow linearly. The
 * file benchmarks share what Large makes once, while the memory measurement has a server of its
 * own. The table at the end pairs the results with their limits.
 */
#include <fmt/core.h>

#include <cmath>
#include <fstream>

#include "bench/support/ratio.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/web/http_server.h"
#include "varnok/steam/shortcut_list.h"
#include "varnok/steam/steam_input.h"
#include "varnok/update/download.h"
#include "varnok/update/sha256.h"
#include "varnok/web/http.h"

namespace varnok {
namespace {

constexpr size_t kDownloadSize = 200 << 20;

// The order of the members matters: url and file are made with server and dir, so those must be
// constructed first.
struct LargeFiles {
  test::HttpServer server;
  test::TempDir dir;
  std::string url = (server.Serve("asset", std::string(kDownloadSize, 'x')), server.Url("asset"));
  std::string file = dir.Write("file", std::string(256 << 20, 'x'));
};

// Made on the first call and kept to the program's end. The callers fetch it before their loops,
// so the making is not timed.
const LargeFiles& Large() {
  static const LargeFiles files;
  return files;
}

void HashFile(benchmark::State& state) {
  const std::string file = Large().file;
  for (auto _ : state) benchmark::DoNotOptimize(update::FileSha256(file));
}
BENCHMARK(HashFile)->UseRealTime();

void Sha256sum(benchmark::State& state) {
  const std::string file = Large().file;
  for (auto _ : state) qor::RunProcess({{"sha256sum", file}});
}
BENCHMARK(Sha256sum)->UseRealTime();

void Download(benchmark::State& state) {
  const std::string url = Large().url;
  for (auto _ : state) {
    std::vector<uint8_t> body;
    // Room for the 200 MiB is reserved ahead, so the body need not be moved as it grows.
    body.reserve(kDownloadSize);
    if (!HttpGet(url, body, nullptr, nullptr, 0)) state.SkipWithError("the download failed");
  }
}
BENCHMARK(Download)->UseRealTime();

void CurlToFile(benchmark::State& state) {
  const LargeFiles& large = Large();
  for (auto _ : state) qor::RunProcess({{"curl", "-s", "-o", large.dir / "download", large.url}});
}
BENCHMARK(CurlToFile)->UseRealTime();

// `field` must stand in the status and include its colon, as the number is read from right behind
// it.
uint64_t StatusKilobytes(std::string_view field) {
  const std::string status = qor::ReadTextFile("/proc/self/status").value();
  return qor::LeadingInteger<uint64_t>(status.substr(status.find(field) + field.size()));
}

// What a checked download adds to the resident memory at its peak, in sizes of the asset.
double PeakMemoryOfFetch() {
  test::HttpServer server;
  const test::TempDir dir;
  {
    // This copy goes at the end of the block, before the measurement starts; what the server holds
    // by then is already part of `before`.
    std::string asset(kDownloadSize, 'x');
    asset.replace(0, 4, "\177ELF");
    server.Serve("asset", asset);
    server.Serve("sums", update::Sha256Of(qor::AsBytes(asset)) + "  asset\n");
  }
  const update::Release release{"1", server.Url("asset"), server.Url("sums"), kDownloadSize};
  // Starts the kernel's record of the peak anew.
  std::ofstream("/proc/self/clear_refs") << "5";
  const uint64_t before = StatusKilobytes("VmRSS:");
  ByteCounter downloaded, total;
  std::string error;
  if (!update::FetchFile(release, dir / "asset", downloaded, total, error)) return INFINITY;
  // The status counts in KiB: a peak 204800 above the start gives 204800 * 1024 / 209715200 = 1,
  // the asset held once. The limit of 1.25 leaves 50 MiB more.
  return (StatusKilobytes("VmHWM:") - before) * 1024.0 / kDownloadSize;
}

void RewriteList(benchmark::State& state) {
  using steam::Node;
  const Node entry =
      Node::Map("0", {Node::String("exe", "\"/games/game\""), Node::Integer("appid")});
  const auto bytes = steam::WriteMap({Node::Map("shortcuts", steam::Nodes(state.range(), entry))});
  for (auto _ : state) benchmark::DoNotOptimize(steam::WriteMap(*steam::ParseMap(bytes)));
}
BENCHMARK(RewriteList)->Arg(20)->Arg(200);

void EditConfig(benchmark::State& state) {
  std::string apps;
  for (int i = 0; i < state.range(); ++i)
    apps += fmt::format("\"{}\"\n{{\n\"Playtime\" \"1\"\n}}\n", i);
  const std::string config = "\"UserLocalConfigStore\"\n{\n\"apps\"\n{\n" + apps + "}\n}\n";
  for (auto _ : state) benchmark::DoNotOptimize(steam::WithSteamInputOff(config, 0x80000000));
}
BENCHMARK(EditConfig)->Arg(20)->Arg(200);

// The limits of 12 stand against ten times the input, where linear work gives about 10 and
// quadratic about 100.
const bench::Ratio kRatios[] = {
    {"FileSha256 against sha256sum", "HashFile", "Sha256sum", 1 / 0.7},
    {"HttpGet against curl into a file", "Download", "CurlToFile", 2},
    {"peak memory of a download against its size", PeakMemoryOfFetch, 1.25},
    {"shortcut list, ten times the entries", "RewriteList/200", "RewriteList/20", 12},
    {"Steam Input edit, ten times the apps", "EditConfig/200", "EditConfig/20", 12},
};

}  // namespace
}  // namespace varnok
