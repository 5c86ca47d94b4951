// Which picture stands for a button of the game in a style of prompts, and the pictures read from
// their files, once each. Under the patcher's lock.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace varnok {

// Pixels R, G, B, A by rows from the top; none for a file that is missing or did not decode.
struct PromptPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

struct Choice {
  std::string style;
  std::string picture;
  // Quarter turns clockwise.
  int rotation = 0;
};

// The style's folder from the settings: "xbox_series", "ps2", "ps5", "steam_deck", "keyboard", or
// empty for the game's own pictures.
std::string StyleSet();

class PromptPictures {
 public:
  // `folder` holds a folder of PNG files for each style.
  explicit PromptPictures(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Null when the picture cannot be had.
  const PromptPicture* Load(const std::string& style, const std::string& name);
  // The picture for the game's button in the style; false for none.
  bool Choose(const std::string& style, const std::string& button, bool seated, Choice& out);

 private:
  bool ChooseKey(const std::string& button, bool seated, Choice& out);

  std::filesystem::path folder_;
  std::map<std::string, PromptPicture> pictures_;
};

}  // namespace varnok
