/*
 * Checks how blank paper is won from several printed cards, and the blur by itself on planes whose
 * result is easy to foresee.
 */
#include <gmock/gmock.h>

#include "varnok/files/art/card_paper.h"

namespace varnok::art {
namespace {

// A white card with a black square whose corner moves from card to card.
Picture Card(int number) {
  Picture card = Picture::Blank(64, 48);
  // The squares step 12 across and 8 down, so no two overlap: card 0 covers columns 6 to 15 and
  // rows 4 to 11, card 1 columns 18 to 27 and rows 12 to 19. Each pixel is thus white on at least
  // three of the four cards.
  for (int y = 4 + 8 * number; y < 12 + 8 * number; ++y) {
    for (int x = 6 + 12 * number; x < 16 + 12 * number; ++x) {
      std::fill_n(card.At(x, y), 3, 0);
    }
  }
  return card;
}

TEST(CardPaper, TakesThePrintOffAndTintsThePaper) {
  const std::vector<Picture> cards{Card(0), Card(1), Card(2), Card(3)};
  EXPECT_FALSE(PaperFromCards(std::span(cards).first(3)));
  const std::optional<CardPaper> paper = PaperFromCards(cards);
  ASSERT_TRUE(paper);
  const Picture sheet = BlankPaper(*paper);
  ASSERT_EQ(sheet.width, 64);
  ASSERT_EQ(sheet.height, 48);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      ASSERT_THAT(std::vector(sheet.At(x, y), sheet.At(x, y) + 4),
                  ::testing::ElementsAre(255, 253, 246, 255))
          << x << ", " << y;
    }
  }

  // A darker sheet shows that the tint scales with brightness: blue loses 9 at 255 but 7 at 200.
  CardPaper grey{.width = 2,
                 .height = 1,
                 .planes = {std::vector<float>(2, 200.0f), std::vector<float>(2, 200.0f),
                            std::vector<float>(2, 200.0f)}};
  const Picture grey_sheet = BlankPaper(grey);
  EXPECT_THAT(std::vector(grey_sheet.pixels.begin(), grey_sheet.pixels.begin() + 4),
              ::testing::ElementsAre(200, 199, 193, 255));
}

TEST(CardPaper, BlurKeepsAnEvenPlaneAndItsMeanAtAnyRadius) {
  constexpr int kWidth = 97, kHeight = 61;
  for (const int radius : {2, 24}) {
    EXPECT_THAT(BlurPlane(std::vector<float>(kWidth * kHeight, 80.0f), kWidth, kHeight, radius),
                ::testing::Each(::testing::FloatNear(80.0f, 0.01f)))
        << radius;
    std::vector<float> spike(kWidth * kHeight, 0.0f);
    // Row 30, column 48 is the exact middle of the plane, so a blur that drifts sideways moves the
    // peak off it.
    spike[30 * kWidth + 48] = 1000.0f;
    const std::vector<float> blurred = BlurPlane(spike, kWidth, kHeight, radius);
    // The limit tightens with the radius: 250 for 2, about 1.7 for 24.
    EXPECT_LT(*std::ranges::max_element(blurred), 1000.0f / (radius * radius)) << radius;
    EXPECT_NEAR(blurred[30 * kWidth + 48], *std::ranges::max_element(blurred), 1e-3) << radius;
  }
}

}  // namespace
}  // namespace varnok::art
