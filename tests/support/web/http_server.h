#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qor/base/process.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"

namespace test {

// A web server on loopback, for as long as the object lives. A name that was not served gives 404.
class HttpServer {
 public:
  HttpServer();

  std::string Url(std::string_view name) const;
  // Returns the file that holds the body.
  std::filesystem::path Serve(const std::string& name, std::string_view body, int status = 200);
  // From now on the connection ends half-way through that body.
  void Cut(const std::string& name);

  // The number of requests for that name so far.
  int Requests(std::string_view name) const;
  // Those of the last POST.
  std::filesystem::path PostedBody() const { return root_ / "posted"; }
  std::string PostedHeaders() const { return root_.Read("headers"); }

 private:
  TempDir root_;
  ScopedEnv no_proxy_{"no_proxy", "*"};
  std::optional<qor::ChildProcess> process_;
  int port_ = 0;
};

}  // namespace test
