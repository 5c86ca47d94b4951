// The drawing kit, which gives every screen of the front end its look.
//
// Everything goes into the caller's draw list, in screen pixels; `scale` turns the kit's fixed
// lengths from units of the 1280 x 720 stage into pixels. Text is UTF-8. UI thread only, inside an
// ImGui frame.
#pragma once

#include "varnok/kit/buttons.h"
#include "varnok/kit/decorations.h"
#include "varnok/kit/fonts.h"
#include "varnok/kit/images.h"
#include "varnok/kit/palette.h"
#include "varnok/kit/rect.h"
#include "varnok/kit/text.h"
#include "varnok/kit/turn.h"
