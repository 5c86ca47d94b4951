/*
 * Takes the start-up cards and the logo music out of one archive, then makes an intro track and a
 * studio card from them. ExtractStartupArt walks the archive once through TakeCardsAndMusic, which
 * writes files and keeps some cards in memory. MakeIntroMusic reads the written music back from
 * the folder, while MakeZarnCard works on the kept cards, so both must come after that walk.
 * HasStartupArt judges by the files alone whether the result is there.
 */
#include <algorithm>
#include <array>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "varnok/files/art/card_paper.h"
#include "varnok/files/art/intro_music.h"
#include "varnok/files/art/steps.h"
#include "varnok/files/audio/oru_audio.h"
#include "varnok/files/formats/texture.h"
#include "varnok/files/stopwatch.h"

namespace varnok::art {
namespace {

namespace fs = std::filesystem;

// Compared with entry names that have been lowered, so it must be in lower case itself.
constexpr char kLogoMusicEntry[] = "bsfx_ui_logos_01_wave.res";
constexpr int kWidestCard = 1280;

struct Card {
  // A part of the entry's name in lower case.
  const char* entry;
  const char* file;
  // Its place among the cards that share one paper.
  std::optional<size_t> paper_slot;
};

// A slot is an index into Taken::paper_cards and must stay below kPaperCardCount. Cards without
// one are written as files but give nothing to the paper.
constexpr std::array kCards{
    Card{"startupsplash/esrbnotice.res", "esrb.png"},
    Card{"startupsplash/islands_splash1.res", "card1.png", 0},
    Card{"startupsplash/islands_splash2.res", "card2.png", 1},
    Card{"startupsplash/islands_splash3.res", "card3.png", 2},
    Card{"startupsplash/islands_splash4.res", "card4.png", 3},
    Card{"startupsplash/islands_splash5.res", "card5.png"},
};

// What has been taken from the archive.
struct Taken {
  // Counts only the files that were really written.
  int cards_written = 0;
  bool has_music = false;
  std::array<Picture, kPaperCardCount> paper_cards;
};

// Only cards of the size of the first one kept make up the paper.
bool PaperTakes(std::span<const Picture> kept, const Picture& card) {
  // The search goes by slot, not by arrival. As each kept card had to match those before it, all
  // have one size, and any filled slot would serve for the comparison.
  const auto first = std::ranges::find_if(kept, [](const Picture& p) { return !p.pixels.empty(); });
  return first == kept.end() || (first->width == card.width && first->height == card.height);
}

void TakeCard(const Card& card, std::span<const uint8_t> resource, const fs::path& folder,
              Taken& taken) {
  // A texture that cannot be decoded costs only its own card.
  const std::optional<Picture> decoded = DecodeXenonTexture(resource);
  if (!decoded) return;
  Picture picture = ShrinkRgb(*decoded, kWidestCard);
  // The file is written before the picture is moved away below. The bool adds 1 for a success and
  // 0 for a failure, and a failed write does not keep the card from the paper.
  taken.cards_written += WritePicture(picture, folder / card.file, Channels::kRgb);
  if (card.paper_slot && PaperTakes(taken.paper_cards, picture)) {
    taken.paper_cards[*card.paper_slot] = std::move(picture);
  }
}

Taken TakeCardsAndMusic(const Archive& archive, const fs::path& folder) {
  Taken taken;
  for (const Archive::Entry& entry : archive.entries()) {
    const auto bytes = archive.BytesOf(entry);
    if (!bytes) continue;
    const std::string name = qor::ToLower(entry.name);
    // A part of the name is enough, so an entry may have any folders in front. The first match in
    // the table's order wins.
    const auto card = std::ranges::find_if(
        kCards, [&](const Card& candidate) { return qor::Contains(name, candidate.entry); });
    if (qor::Contains(name, kLogoMusicEntry)) {
      // The second part is empty, so a container whose blocks lie elsewhere yields no music.
      taken.has_music = OruAudioToWav(*bytes, {}, folder / "logos.wav", /*volume=*/1);
    } else if (card != kCards.end()) {
      TakeCard(*card, *bytes, folder, taken);
    }
  }
  return taken;
}

bool MakeIntroMusic(const fs::path& folder) {
  const auto file = qor::ReadFile(folder / "logos.wav");
  // Each step runs only if the one before gave something, so a missing file, an unusable format
  // and music that cannot be extended all end in the same false.
  const auto logo_music = file ? ParseWav(*file) : std::nullopt;
  const auto intro = logo_music ? WithRepeatedBar(*logo_music) : std::nullopt;
  if (!intro || !qor::WriteFileAtomic(folder / "intro.wav", SerializeWav(*intro))) return false;
  QOR_LOG_INFO("VN game art: the logo music with bar 3 played twice ({:.3f} s)", intro->seconds());
  return true;
}

bool MakeZarnCard(std::span<const Picture> cards, const fs::path& studio_picture,
                  const fs::path& folder) {
  const std::optional<CardPaper> paper = PaperFromCards(cards);
  const std::optional<Picture> print = ReadPicture(studio_picture);
  // The order matters: the paper and the print are dereferenced only once both are known to exist.
  if (!paper || !print ||
      !WritePicture(PrintOnPaper(*paper, *print), folder / "zarn.png", Channels::kRgb)) {
    return false;
  }
  QOR_LOG_INFO(
      "VN game art: the ZARN Studios card ({}x{}) on the player's own card paper ({} specks "
      "filled)",
      print->width, print->height, paper->filled);
  return true;
}

}  // namespace

bool HasStartupArt(const Folders& folders, const fs::path& studio_picture) {
  const auto has = [&](const char* name) { return qor::IsFile(folders.output / "startup" / name); };
  // The studio card is asked for only while its source picture exists; otherwise the art is
  // complete without it.
  return has("logos.wav") && has("card5.png") && has("intro.wav") &&
         (!qor::IsFile(studio_picture) || has("zarn.png"));
}

void ExtractStartupArt(const Folders& folders, const fs::path& studio_picture) {
  const Stopwatch stopwatch;
  const auto archive = LoadArchive(GameDataPath(folders.game, "build_overlay-00.plbk"));
  if (!archive) {
    QOR_LOG_WARN("VN game art: the startup cards' archive could not be read");
    return;
  }
  const fs::path folder = folders.output / "startup";
  qor::CreateFolders(folder);
  const Taken taken = TakeCardsAndMusic(*archive, folder);
  QOR_LOG_INFO("VN game art: {} startup cards and {} their music in {} ms", taken.cards_written,
               taken.has_music ? "with" : "without", stopwatch.milliseconds());

  if (taken.has_music && !MakeIntroMusic(folder)) {
    QOR_LOG_WARN(
        "VN game art: the logo music's extra bar was not made (the intro plays the game's five "
        "cards)");
  }
  // Does not depend on the music: the card is tried even when the archive held none.
  if (qor::IsFile(studio_picture) && !MakeZarnCard(taken.paper_cards, studio_picture, folder)) {
    QOR_LOG_WARN("VN game art: the ZARN Studios card was not made");
  }
}

}  // namespace varnok::art
