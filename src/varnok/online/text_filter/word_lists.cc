// The words that the filter looks for. They are here so that other players need not read them.
#include "varnok/online/text_filter/matcher.h"

namespace varnok::text_filter::detail {
namespace {

// These match a whole folded word only, so "ass" leaves "class" alone, but each inflection needs
// an entry of its own. Entries in all the lists must be plain lower-case letters, because that is
// all that folding leaves to compare with.
constexpr std::string_view kWords[] = {
    "anal",     "anus",    "arse",     "arses",   "ass",     "arsed",    "asshat",  "asswipe",
    "ballsack", "bellend", "bumhole",  "boob",    "boobs",   "bugger",   "chink",   "chinks",
    "choad",    "clit",    "cock",     "cocks",   "coon",    "coons",    "crap",    "cum",
    "cumming",  "darkie",  "dick",     "dicks",   "dickwad", "douche",   "dumbass", "dyke",
    "dykes",    "fag",     "fags",     "fap",     "fck",     "fcking",   "fuk",     "fuking",
    "gook",     "gooks",   "homo",     "honky",   "horny",   "jackass",  "jap",     "japs",
    "kike",     "kikes",   "kys",      "milf",    "minge",   "nonce",    "paki",    "pakis",
    "pedo",     "piss",    "pissed",   "pissing", "poon",    "prick",    "pricks",  "pussy",
    "pussies",  "rape",    "knobhead", "fukker",  "retard",  "retarded", "retards", "skank",
    "spaz",     "spic",    "spics",    "tits",    "titties", "tosser",   "twat",    "twats"};

// Blanked out before kAnywhere and kHateTerms are searched. Runs explain the less obvious ones:
// the double p of "trappist" covers the single one of "rapist", and "snazzier" would hold "nazi".
// They are matched letter by letter, so a stretched spelling is not excused.
constexpr std::string_view kInnocent[] = {
    "scunthorpe", "shiitake", "shitake", "therapist", "niggard", "snigger", "mishit", "swank",
    "trappist",
    // Words of an English dictionary that hold a stem of the lists.
    "ashkenazi", "snazz", "whittle", "wankel", "shiite"};

// A stem such as "masturbat" covers all its endings. An ordinary word that holds a new entry
// belongs in kInnocent.
constexpr std::string_view kAnywhere[] = {
    "arsehole", "asshole",  "bastard",   "beaner",   "bitch",    "blowjob",   "bollock",
    "bukkake",  "buttplug", "cameltoe",  "clitoris", "cocksuck", "cumshot",   "cunt",
    "dickface", "dickhead", "dildo",     "faggot",   "fellatio", "fuck",      "gangbang",
    "handjob",  "hentai",   "jerkoff",   "jigaboo",  "jizz",     "masturbat", "molester",
    "nigga",    "nigger",   "paedophil", "pedophil", "penis",    "phuck",     "porn",
    "raghead",  "rapist",   "rimjob",    "shemale",  "shit",     "slut",      "towelhead",
    "tranny",   "wank",     "wetback",   "whore"};

// "kkk" is a single run of three, so two in a row do not match.
constexpr std::string_view kHateTerms[] = {"hitler", "nazi", "siegheil", "kkk"};

// The order must follow the fields of WordLists: the four lists have one type, and a swap would
// compile.
constexpr WordLists kLists{kWords, kInnocent, kAnywhere, kHateTerms, /*hate_number=*/"1488"};

}  // namespace

const WordLists& ShippedWordLists() { return kLists; }

}  // namespace varnok::text_filter::detail
