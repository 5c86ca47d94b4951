#include "varnok/web/http.h"

#include <gmock/gmock.h>

#include "prismark/draw/storage/pipeline_storage.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/python.h"
#include "tests/support/web/http_server.h"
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
