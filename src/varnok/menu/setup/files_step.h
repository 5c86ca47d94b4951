// What the game files step keeps. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "varnok/files/install/game_install.h"

namespace varnok::menu {

enum FilesCard { kPackageCard, kFolderCard };

struct FilesStep {
  // Shared with the thread that unpacks the package; null when none runs.
  std::shared_ptr<install::Progress> install_job;
  // Why the last choice or install failed; empty when none did.
  std::string files_message;
  int files_choice = kPackageCard;
  // The status tells where the files are found.
  bool files_help = false;
};

}  // namespace varnok::menu
