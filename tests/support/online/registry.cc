/*
 * Runs the Python registry as a child process and steers it over two channels: files in a
 * temporary folder whose path the child gets, and one-line requests over TCP. The constructor
 * waits for the child's port, so the other methods can rely on endpoint_.
 */
#include "tests/support/online/registry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "tests/support/paths.h"
#include "varnok/online/net/json_line.h"
#include "varnok/online/net/socket.h"

namespace test {

std::string OwnLoopbackAddress() {
  // A process id has at most 22 bits.
  return varnok::FormatIpv4(0x7F800001 | getpid() << 1);
}

Registry::Registry(const std::string& host, int port)
    : process_(qor::ChildProcess::Start(
          {.arguments = {Python(), SourceDir() + "/tests/support/online/registry.py",
                         folder_.path(), host, std::to_string(port)},
           .capture_output = true})) {
  uint8_t line[16];
  // What the child prints first is its port, which turns port 0 into a real one. Without a child
  // the port text stays empty.
  const size_t size = process_ ? process_->Read(line) : 0;
  const auto endpoint = varnok::ParseAddress(host + ":" + std::string(qor::AsText({line, size})));
  if (!endpoint) qor::FatalError("the registry did not start");
  endpoint_ = *endpoint;
}

void Registry::Answer(const std::string& op, std::string_view line) {
  ASSERT_TRUE(qor::WriteFileAtomic(folder_ / ("answer-" + op), line));
}

void Registry::SetFault(Fault fault) {
  // In the order of Fault, whose value is the index: kTrickle is 2 and writes "trickle".
  constexpr const char* kNames[] = {"", "silent", "trickle", "endless", "reset"};
  ASSERT_TRUE(qor::WriteFileAtomic(folder_ / "fault", kNames[static_cast<int>(fault)]));
}

void Registry::ListAt(const varnok::Endpoint& endpoint, bool official) {
  ASSERT_TRUE(qor::WriteFileAtomic(
      folder_ / "listed_at",
      fmt::format(R"({{"address": ["{}", {}], "official": {}}})",
                  varnok::FormatIpv4(endpoint.address), endpoint.port, official)));
}

void Registry::Push(std::string_view line) {
  Control(varnok::JsonLine().Text("op", "test_push").Text("line", line).str());
}

void Registry::DropLinks() { Control(varnok::JsonLine().Text("op", "test_drop").str()); }

void Registry::Control(const std::string& request) {
  // One deadline covers connecting, sending and receiving together. Waiting for the answer keeps
  // the test from running ahead of the registry.
  const varnok::Deadline deadline = varnok::DeadlineIn(std::chrono::seconds(60));
  auto stream = varnok::TcpStream::Connect(endpoint_, deadline);
  std::string answer;
  EXPECT_TRUE(stream && stream->SendLine(request, deadline) && stream->Receive(answer, deadline));
}

std::string Registry::AllRequests() const { return folder_.Read("requests"); }

std::vector<std::string> Registry::Requests(std::string_view op) const {
  // Keeps the text alive while the loop's views point into it; the matching lines are copied out.
  const std::string log = AllRequests();
  std::vector<std::string> lines;
  for (const std::string_view line : qor::SplitLines(log)) {
    if (varnok::JsonField(line, "op") == op) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace test
