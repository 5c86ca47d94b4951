/*
 * Hands the renderer the paths of the HD pack and the plant file through flags, leaving the pack's
 * flag alone when there is no such file.
 */
#include "varnok/app/game_file_flags/game_file_flags.h"

#include "prismark/draw/hd/hd_pack.h"
#include "prismark/scene/grass_map/grass_map.h"
#include "qor/base/file.h"
#include "varnok/app/info/folders.h"
#include "varnok/files/art/extraction.h"

namespace varnok {

void SetGameFileFlags(const std::filesystem::path& user_dir) {
  if (const std::filesystem::path pack = HdPackPath(user_dir); qor::IsFile(pack)) {
    FLAGS_prismark_hd_pack.Set(pack.native());
  }
  // The path is built on the cache folder, so SetCacheDir must have run; with an empty one it
  // would be relative to the working directory.
  FLAGS_native_grass_textures.Set((ExtractedDir() / kPlantFileName).native());
}

}  // namespace varnok
