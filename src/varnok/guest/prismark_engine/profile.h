/*
 * Gives the renderer's side access to the game's constant Prismark profile.
 */
#pragma once

#include "prismark/profile/profile.h"

namespace varnok {

const prismark::Profile& PrismarkProfile();

}  // namespace varnok
