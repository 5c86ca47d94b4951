// All that a page draws with: the kit, and the pieces that the pages share.
#pragma once

#include "varnok/kit/kit.h"
#include "varnok/menu/widgets/cards.h"
#include "varnok/menu/widgets/chrome.h"
#include "varnok/menu/widgets/map_pictures.h"
#include "varnok/menu/widgets/prompts.h"
#include "varnok/menu/widgets/question.h"
