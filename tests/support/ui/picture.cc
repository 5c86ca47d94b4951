/*
 * Writes pictures as PNG files, dropping to three bytes a pixel on the way.
 */
#include "tests/support/ui/picture.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "qor/base/environment.h"
#include "qor/base/file.h"

namespace test {

bool Picture::SavePng(const std::filesystem::path& path) const {
  constexpr int kChannels = 3;
  std::vector<uint8_t> rgb;
  for (uint32_t pixel : pixels) {
    for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  // A picture without pixels gives false, not an empty file.
  return !rgb.empty() && stbi_write_png(path.c_str(), width, height, kChannels, rgb.data(), 0);
}

void Picture::SaveScreenshot(std::string_view name) const {
  const std::filesystem::path folder = qor::GetEnv("VN_SCREENSHOTS").value_or("");
  if (name.empty() || folder.empty()) return;
  // The slash binds before +=, so the suffix joins the file name: "a.b" becomes "a.b.png".
  EXPECT_TRUE(qor::CreateFolders(folder) && SavePng(folder / name += ".png"));
}

}  // namespace test
