#include <gmock/gmock.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/python.h"
#include "tests/support/stand_in_programs.h"
#include "tests/support/temp_dir.h"
#include "varnok/web/picture.h"
#include "varnok/web/projects_art.h"

namespace varnok::projects {
namespace {

const Repo kRepo{"me", "demo"};

// A picture of two grey pixels, 10 and 200.
std::string PictureFile(const std::string& format) {
  return test::RunPython(
      "import sys; from PIL import Image\n"
      "Image.frombytes('L', (2, 1), bytes([10, 200])).save(sys.stdout.buffer, sys.argv[1])",
      {format});
}

TEST(Picture, DecodesPngAndJpegOnly) {
  int width = -1, height = -1;
  const auto decode = [&](const std::string& file) {
    return DecodePicture(qor::AsBytes(file).data(), file.size(), width, height);
  };
  EXPECT_THAT(decode(PictureFile("PNG")),
              testing::ElementsAre(10, 10, 10, 255, 200, 200, 200, 255));
  EXPECT_EQ(decode(PictureFile("JPEG")).size(), 8u);
  EXPECT_EQ(width, 2);
  for (const std::string& file : {PictureFile("BMP"), PictureFile("JPEG").substr(0, 100)}) {
    EXPECT_THAT(decode(file), testing::IsEmpty());
    EXPECT_EQ(width, 0);
  }
}

TEST(ProjectLinks, TakesTheFirstRealPictureOfAReadme) {
  const std::string raw = "https://raw.code.invalid/me/demo/HEAD/";
  const std::pair<const char*, std::string> kCases[] = {
      {"![b](a.svg) ![x](./docs/a.png \"title\")", raw + "docs/a.png"},
      {"```\n![x](a.png)\n```\n![x](<../b.png>)", raw + "b.png"},
      {"<IMG width=32 src='a.png'><img data-src=c.png WIDTH=\"10%\" src = \"B.png\">",
       raw + "B.png"},
      {"![x](http://code.invalid/me/demo/blob/main/a.png)",
       "https://code.invalid/me/demo/raw/main/a.png"},
      {"![x](//proxy.code.invalid/a)", "https://proxy.code.invalid/a"},
      {"![x](https://other.invalid/a.png) ![x](https://badges.invalid/a.png)", ""},
      {"![x](https://code.invalid:1@other.invalid/a.png)", ""},
      {"![x](#top) ![x](data:image/png) ![x](/) ![x](a.png", ""},
  };
  for (const auto& [readme, url] : kCases) {
    EXPECT_EQ(RepoLinks(kRepo).FirstReadmeImage("", readme), url) << readme;
  }
}

// Only HTTPS is accepted here, so a script that serves files by address stands in for curl.
class ProjectsArt : public testing::Test {
 protected:
  ProjectsArt() {
    web_.Add("curl",
             "for url; do :; done; cd \"$(dirname \"$0\")\"\n"
             "echo \"$url\" >>requests; exec cat \"web/$(echo \"$url\" | tr / _)\"");
  }

  void Serve(const std::string& url, std::string_view body) {
    web_.Write("web/" + qor::ReplaceAll(url, "/", "_"), body);
  }
  bool FetchStale() {
    dir_.Write("projects/demo.src", fmt::format("old\n{}\n", std::time(nullptr) - 86400));
    return Fetch(dir_.path(), kRepo, addresses_);
  }

  test::TempDir dir_;
  const test::StandInPrograms web_;
  WebAddresses addresses_ = BuiltInAddresses();
  test::LogCapture log_;
  const std::string png_ = PictureFile("PNG");
};

TEST_F(ProjectsArt, EachSourceWinsOverTheOnesAfterIt) {
  Serve("https://cards.code.invalid/1/me/demo", png_);
  Serve("https://code.invalid/me/demo",
        "<meta name=a><meta property='og:image' content='p?a&amp;b'>");
  Serve("https://raw.code.invalid/me/demo/HEAD/README.md",
        "![](https://other.invalid/a.png) ![](https://badges.invalid/b.png)");
  EXPECT_TRUE(FetchStale());
  EXPECT_THAT(web_.Read("requests"), testing::Not(testing::HasSubstr("badges.invalid")));
  EXPECT_THAT(web_.Read("requests"), testing::Not(testing::HasSubstr("other.invalid")));
  Serve("https://raw.code.invalid/me/demo/HEAD/p?a&b", png_);
  EXPECT_TRUE(FetchStale());
  Serve("https://raw.code.invalid/me/demo/HEAD/README.md", "![](r.png)");
  Serve("https://raw.code.invalid/me/demo/HEAD/r.png", png_);
  EXPECT_TRUE(FetchStale());
  addresses_.project_artwork = {{"demo", "https://artwork.invalid/demo"}};
  Serve("https://artwork.invalid/demo", png_);
  EXPECT_TRUE(FetchStale());
  for (const char* kind : {"(GitHub card)", "(social preview)", "(README)", "(SteamGridDB)"}) {
    EXPECT_EQ(log_.Count(kind), 1) << kind;
  }
}

TEST_F(ProjectsArt, KeepsAFreshPictureUnaskedAndAStaleOneOverABadAnswer) {
  const std::string card = "https://cards.code.invalid/1/me/demo";
  Serve(card, png_);
  ASSERT_TRUE(Fetch(dir_.path(), kRepo));
  const std::string requests = web_.Read("requests");
  EXPECT_TRUE(Fetch(dir_.path(), kRepo));
  EXPECT_EQ(web_.Read("requests"), requests);

  for (const std::string& answer : {std::string("no picture"), png_ + std::string(12 << 20, 0)}) {
    Serve(card, answer);
    EXPECT_FALSE(FetchStale());
    EXPECT_EQ(qor::ReadTextFile(ArtFile(dir_.path(), "demo")), png_);
  }
}

}  // namespace
}  // namespace varnok::projects
