#pragma once

#include <imgui.h>

#include <string_view>

namespace varnok::menu {

// A bold lead and a plain rest as one paragraph, wrapped at word ends; a word wider than the line
// stands on a line of its own. Only measures when `draw` is null. Gives the height.
float WordsWrapped(ImDrawList* draw, std::string_view lead, std::string_view rest, ImVec2 origin,
                   float wrap_width, float size, ImU32 lead_colour, ImU32 rest_colour);

}  // namespace varnok::menu
