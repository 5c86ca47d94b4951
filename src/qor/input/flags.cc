/*
 * Defines the switches and the sensitivity for playing by keyboard and mouse; changes take effect
 * at the next read.
 */
#include "qor/input/flags.h"

QOR_DEFINE_BOOL(mnk_mode, true, "Input",
                "Keyboard and mouse act as the first controller, and play holds the mouse");
QOR_DEFINE_BOOL(mnk_mouse, true, "Input", "The mouse turns the camera");
QOR_DEFINE_DOUBLE(mnk_sensitivity, 1.0, "Input", "How far mouse motion pushes the right stick",
                  {.minimum = 0});
