/*
 * Runs a Python server as a child process and works with it through files in a temporary folder,
 * writing bodies, statuses and markers and reading its request log.
 */
#include "tests/support/web/http_server.h"

#include <fmt/core.h>

#include <algorithm>

#include "qor/base/text.h"
#include "tests/support/paths.h"

namespace test {

HttpServer::HttpServer()
    : process_(qor::ChildProcess::Start(
          {.arguments = {Python(), SourceDir() + "/tests/support/web/http_server.py", root_.path()},
           .capture_output = true})) {
  uint8_t line[16];
  // The child's output starts with its port, such as "40123"; port_ stays 0 if no process started.
  if (process_) port_ = qor::LeadingInteger<int>(qor::AsText({line, process_->Read(line)}));
  if (port_ == 0) qor::FatalError("the web server did not start");
}

std::string HttpServer::Url(std::string_view name) const {
  return fmt::format("http://127.0.0.1:{}/{}", port_, name);
}

std::filesystem::path HttpServer::Serve(const std::string& name, std::string_view body,
                                        int status) {
  root_.Write("files/" + name + ".status", std::to_string(status));
  return root_.Write("files/" + name, body);
}

void HttpServer::Cut(const std::string& name) { root_.Write("files/" + name + ".cut", ""); }

int HttpServer::Requests(std::string_view name) const {
  // The space and slash make the whole path match, so "feed" does not count a request for
  // "/newsfeed".
  const std::string log = root_.Read("requests"), ending = fmt::format(" /{}", name);
  return std::ranges::count_if(qor::SplitLines(log),
                               [&](auto line) { return line.ends_with(ending); });
}

}  // namespace test
