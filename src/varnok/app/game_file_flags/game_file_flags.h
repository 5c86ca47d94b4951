// The renderer's flags that name files which the player's game files give. UI thread, while the
// start-up settles the paths.
#pragma once

#include <filesystem>

namespace varnok {

// Once the game folder is settled, on a client: the HD texture pack when one has been imported into
// the user folder, and the plant file of the art extracted into the cache folder, whether or not it
// exists yet. They hold over the values saved in the settings file.
void SetGameFileFlags(const std::filesystem::path& user_dir);

}  // namespace varnok
