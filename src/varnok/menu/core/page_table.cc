/*
 * Maps each menu page to the function that draws it and to the few traits in which pages differ,
 * such as whether a page takes typed text. The table is built at compile time and never changes;
 * other code reads it through Pages(), which gives a reference and no copy.
 */
#include "varnok/menu/core/page.h"
#include "varnok/menu/home/home.h"
#include "varnok/menu/online/online.h"
#include "varnok/menu/settings/settings_page.h"
#include "varnok/menu/setup/setup.h"

namespace varnok::menu {
namespace {

bool Always(GameMenu&) { return true; }

// An entry's place is its page number, counted from zero: HelpPage is 7, ControlsPage 8,
// CreditsPage 9. Inserting or moving an entry therefore renumbers the ones after it.
constexpr PageTable kPages{{
    {.draw = IntroPage},
    {.draw = StatsPage, .stamped = true},
    {.draw = AchievementsPage, .stamped = true},
    {.draw = LeaderboardsPage, .stamped = true},
    {.draw = FriendsPage, .stamped = true},
    {.draw = ScoreboardPage, .stamped = true},
    {.draw = PrivateMatchPage, .stamped = true, .takes_text = PrivateMatchTakesText},
    {.draw = HelpPage},
    {.draw = ControlsPage, .stamped = true},
    {.draw = CreditsPage, .stamped = true},
    {.draw = FilesPage},
    {.draw = AccountPage, .takes_text = Always},
    {.draw = ShadersPage},
    {.draw = MenuPage},
    {.draw = BrowserPage, .takes_text = BrowserTakesText, .card_top = kBrowserCardTop},
    {.draw = SettingsA1Page},
    {.draw = JoiningPage, .stamped = true},
    {.draw = PauseA1Page},
    {.draw = LeavingPage, .stamped = true},
    {.draw = SetupSettingsA1Page},
    {.draw = PromptsA1Page},
    {.draw = VoicePage},
    {.draw = ReadyPage},
    {.draw = MenuPage},
    {.draw = ProjectsPage},
    {.draw = ReportPage},
    {.draw = StartingPage},
    {.draw = UpdatePage},
}};

}  // namespace

const PageTable& Pages() { return kPages; }

}  // namespace varnok::menu
