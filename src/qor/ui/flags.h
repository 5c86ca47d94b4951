/*
 * Declares the display flags for the code that reads them.
 */
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(fullscreen);
QOR_DECLARE_INT32(monitor);
QOR_DECLARE_INT32(window_width);
QOR_DECLARE_INT32(window_height);
QOR_DECLARE_STRING(window_start);
QOR_DECLARE_BOOL(present_letterbox);
