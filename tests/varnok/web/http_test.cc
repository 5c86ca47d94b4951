#include "varnok/web/http.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "prismark/draw/storage/pipeline_storage.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/python.h"
#include "tests/support/stand_in_programs.h"
#include "tests/support/web/http_server.h"
#include "varnok/app/info/version.h"
#include "varnok/web/pipeline_upload.h"

namespace varnok {
namespace {

TEST(Http, GetCountsItsBytesAndFailsOnErrorsAndAboveItsLimit) {
  test::HttpServer server;
  const auto file = server.Serve("a[1]", std::string(200000, 'x'));
  std::vector<uint8_t> body;
  ByteCounter received = 0;
  EXPECT_TRUE(HttpGet(server.Url("a[1]"), body, &received, nullptr, 60000, 200000));
  EXPECT_EQ(body.size(), 200000u);
  EXPECT_EQ(received, 200000u);
  EXPECT_FALSE(HttpGet(server.Url("a[1]"), body, nullptr, nullptr, 0, 199999));

  for (const std::string& url :
       {server.Url("missing"), "file://" + file.native(), std::string("-V")}) {
    body.clear();
    // A bare word is taken for a host's name; the proxy keeps that look-up on loopback.
    const test::ScopedEnv proxy("http_proxy", server.Url("")), direct("no_proxy", "127.0.0.1");
    EXPECT_FALSE(HttpGet(url, body, nullptr, nullptr, 60000)) << url;
    EXPECT_THAT(body, testing::IsEmpty());
  }
}

TEST(Http, SaysWhenCurlIsMissing) {
  const test::ScopedEnv path("PATH", "/nowhere");
  const test::LogCapture log;
  std::vector<uint8_t> body;
  EXPECT_FALSE(HttpGet("http://127.0.0.1:1/", body, nullptr, nullptr, 1000));
  EXPECT_TRUE(log.Has("VN http: could not start curl (is it installed?)"));
}

TEST(Http, PostGivesAnErrorsStatusAndAnswerAndLeavesNoBodyFile) {
  test::HttpServer server;
  server.Serve("post", "sorry\n", 500);
  const test::TempDir temporary;
  const test::ScopedEnv folder("TMPDIR", temporary.path());
  std::string answer;
  EXPECT_EQ(HttpPost(server.Url("post"), {}, qor::AsBytes("body"), answer, 60000), 500);
  EXPECT_EQ(answer, "sorry\n");
  EXPECT_THAT(qor::ListFolder(temporary.path()), testing::IsEmpty());
}

// A stand-in curl that prints its arguments a line each, then what it is told to.
class HttpArguments : public testing::Test {
 protected:
  HttpArguments() {
    programs_.Add("curl",
                  "printf '%s\\n' \"$@\" \"lib=${LD_LIBRARY_PATH-unset}\" "
                  "\"libx=${LD_LIBRARY_PATHX-unset}\"\ncat \"$(dirname \"$0\")/tail\"");
    programs_.Write("tail", "");
  }

  std::vector<std::string> Get(int timeout_ms) {
    std::vector<uint8_t> printed;
    EXPECT_TRUE(HttpGet("http://x.invalid/a", printed, nullptr, nullptr, timeout_ms));
    std::vector<std::string> lines;
    for (std::string_view line : qor::SplitLines(qor::AsText(printed))) lines.emplace_back(line);
    return lines;
  }

  const test::StandInPrograms programs_;
};

TEST_F(HttpArguments, GetPassesItsLimitsInOrderAndTheAddressLast) {
  const std::string agent = std::string("VARNOKOstrel/") + VnVersion();
  const std::vector<std::string> head{"-sSfL",
                                      "--connect-timeout",
                                      "15",
                                      "-A",
                                      agent,
                                      "-H",
                                      "Accept: application/vnd.github+json, */*"};
  const std::vector<std::string> tail{"--globoff", "--proto", "=http,https", "--url",
                                      "http://x.invalid/a"};
  const struct {
    int timeout_ms;
    std::vector<std::string> limit;
  } kCases[] = {
      {9000, {"-m", "9"}},
      {9001, {"-m", "10"}},
      {1, {"-m", "1"}},
      {0, {"--speed-limit", "1024", "--speed-time", "60"}},
      {-5, {"--speed-limit", "1024", "--speed-time", "60"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> wanted = head;
    wanted.insert(wanted.end(), c.limit.begin(), c.limit.end());
    wanted.insert(wanted.end(), tail.begin(), tail.end());
    std::vector<std::string> printed = Get(c.timeout_ms);
    ASSERT_GE(printed.size(), 2u);
    printed.resize(printed.size() - 2);
    EXPECT_EQ(printed, wanted) << c.timeout_ms;
  }
}

TEST_F(HttpArguments, TheChildHasNoLibraryPathButKeepsLongerNames) {
  const test::ScopedEnv library("LD_LIBRARY_PATH", "/mnt/app/lib");
  const test::ScopedEnv longer("LD_LIBRARY_PATHX", "kept");
  const std::vector<std::string> printed = Get(1000);
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(printed[printed.size() - 2], "lib=unset");
  EXPECT_EQ(printed.back(), "libx=kept");
}

TEST_F(HttpArguments, PostRoundsItsLimitAndCutsALongAnswerBeforeTheStatus) {
  const std::string long_answer(70000, 'a');
  const struct {
    int timeout_ms;
    const char* seconds;
  } kCases[] = {{501, "0.5"}, {500, "0.5"}, {15000, "15.0"}, {1550, "1.6"}};
  for (const auto& c : kCases) {
    programs_.Write("tail", "line\n" + long_answer + "\n201");
    std::string answer = "before";
    EXPECT_EQ(HttpPost("http://x.invalid/p", {{"X-A", "1"}, {"X-B", "2"}}, qor::AsBytes("body"),
                       answer, c.timeout_ms),
              201);
    const std::string_view text = answer;
    EXPECT_TRUE(text.starts_with(fmt::format("-sS\n-m\n{}\n-A\n", c.seconds))) << c.timeout_ms;
    EXPECT_TRUE(qor::Contains(text, "\n%{http_code}\n-H\nX-A: 1\n-H\nX-B: 2\n--data-binary\n@"));
    EXPECT_EQ(answer.size(), 65536u);
  }
  // Only the line before the status goes; the answer's own line end stays.
  programs_.Write("tail", "\n201");
  std::string answer;
  EXPECT_EQ(HttpPost("http://x.invalid/p", {}, qor::AsBytes("b"), answer, 1000), 201);
  EXPECT_TRUE(answer.ends_with("libx=unset\n")) << answer;
  // Without a status line the answer is left as it was.
  programs_.Write("tail", "");
  std::string untouched = "before";
  programs_.Add("curl", "printf 'no status'");
  EXPECT_EQ(HttpPost("http://x.invalid/p", {}, qor::AsBytes("b"), untouched, 1000), 0);
  EXPECT_EQ(untouched, "before");
}

TEST(PipelineUpload, SendsTheListWithoutShadersUntilItIsAccepted) {
  using namespace std::string_literals;
  const std::string header = "PMPS\1\0\0\0\4\0\0\0\0\0\0\0"s;
  const std::string shader = "S\0\2\0\0\0hashhashcodecode"s;
  const std::string translation = "T" + std::string(17, 't'), pipeline = "P" + std::string(36, 'p');
  const test::TempDir user;
  user.Write("prismark/4E2B7D30.pipelines", header + shader + translation + pipeline + "Pcut");
  NotePlayedLevel("Port Area 2");
  NotePlayedLevel("a\r\nX: b");
  test::HttpServer server;

  for (const int status : {500, 200, 200}) {
    server.Serve("up", "", status);
    UploadOnce(user.path(), user.path(), server.Url("up"));
  }

  EXPECT_EQ(server.Requests("up"), 2);
  // gzip also checks the trailer's CRC and length.
  const auto unpacked = qor::RunProcess({{"gzip", "-dc", server.PostedBody()}});
  EXPECT_EQ(unpacked->exit_code, 0);
  EXPECT_EQ(unpacked->output, header + translation + pipeline);
  const std::string id = user.Read("install-id.txt");
  EXPECT_EQ(
      test::RunPython("import sys, uuid; print(uuid.UUID(sys.argv[1].strip()).version)", {id}),
      "4\n");
  EXPECT_THAT(server.PostedHeaders(),
              testing::HasSubstr("Content-Type: application/gzip\nX-VN-Install: " + id +
                                 "X-VN-Version: 0.4.6.2\nX-VN-Api: vulkan\n"
                                 "X-VN-Levels: PortArea2,aXb\n"));
}

TEST(PipelineUpload, UnderstandsTheFileThatTheRendererWrites) {
  namespace storage = prismark::storage;
  const test::TempDir user;
  prismark::PipelineStorage file;
  storage::Records records;
  qor::CreateFolders(user / "prismark");
  ASSERT_TRUE(file.Open(user / "prismark/4E2B7D30.pipelines", records));
  for (const uint64_t hash : {1, 2}) {
    file.AddShader(/*type=*/0, hash, std::vector<uint32_t>(3 * hash, 0x50505050));
    file.AddTranslation(/*type=*/0, hash, /*modification=*/7);
    file.AddPipeline({.vertex_hash = hash, .vertex_modification = 7});
  }
  file.Flush();
  test::HttpServer server;
  server.Serve("up", "", 200);

  UploadOnce(user.path(), user.path(), server.Url("up"));

  const std::string list = qor::RunProcess({{"gzip", "-dc", server.PostedBody()}})->output;
  EXPECT_EQ(storage::ReadRecords(qor::AsBytes(list), records), list.size());
  EXPECT_THAT(records.shaders, testing::IsEmpty());
  EXPECT_EQ(records.translations.size(), 2u);
  ASSERT_EQ(records.pipelines.size(), 2u);
  EXPECT_EQ(records.pipelines[1].vertex_hash, 2u);
}

}  // namespace
}  // namespace varnok
