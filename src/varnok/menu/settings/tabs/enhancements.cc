/*
 * Builds the page for additions to the original game, so far a single switch for the flag letters;
 * RowList collects the rows under one group and Take hands them over.
 */
#include "varnok/menu/settings/tabs/tabs.h"

namespace varnok::menu {

SettingRows EnhancementRows(GameMenu& menu) {
  RowList rows(menu);
  rows.Group("Enhancements");
  rows.Toggle("Lettered flags",
              "A letter inside every capture point's flag: in the row under the ticket bars, on "
              "the markers in the world, on the minimap, the deploy screen's map and the pause "
              "menu's map. The same point has the same letter in every match. Off: the game's own "
              "plain flags.",
              "vn_flag_letters");
  return rows.Take();
}

}  // namespace varnok::menu
