/*
 * Tests typed flags, the registry that finds them by name, and the sources that fill them: command
 * line, environment and configuration file. A text given by name is parsed by the flag's own type
 * and limits, or kept until a flag of that name registers. The flags defined here belong to the
 * whole process and carry their values from one test to the next, so a test must set or reset what
 * it depends on.
 */
#include "qor/cvar/flag.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include <cmath>
#include <thread>

#include "qor/cvar/registry.h"
#include "qor/cvar/sources.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_dir.h"

QOR_DEFINE_BOOL(test_switch, false, "Test", "A switch");
// The range here and the list of choices for test_mode give the tests values that parse well and
// must still be refused.
QOR_DEFINE_INT32(test_count, 3, "Test", "A count", {.minimum = 0, .maximum = 10});
QOR_DEFINE_DOUBLE(test_ratio, 0.5, "Test", "A ratio");
QOR_DEFINE_STRING(test_mode, "a", "Test", "A choice", {.allowed = {"a", "b"}});
QOR_DEFINE_STRING(test_text, "", "Test", "A text");

namespace qor::cvar {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The flags above are the process's own, and the cases that set them leave them so: a case that
// reads their defaults first puts them back.
void ResetTheTestFlags() {
  for (const char* name : {"test_switch", "test_count", "test_ratio", "test_mode", "test_text"}) {
    ASSERT_TRUE(SetFlagByName(name, GetFlagInfo(name)->default_text)) << name;
  }
}

TEST(Flag, TakesOrRefusesATextByName) {
  ResetTheTestFlags();
  // The outcome is the flag's text after the attempt, and the rows run in order: "11" is over the
  // maximum of 10, so test_count still reads the "10" set two rows above. An unknown name reads as
  // an empty text.
  const struct {
    const char *name, *text, *outcome;
    bool accepted;
  } kCases[] = {
      {"test_switch", "yes", "true", true},  {"test_switch", "TRUE", "false", true},
      {"test_count", "x", "3", false},       {"test_count", "10", "10", true},
      {"test_count", "11", "10", false},     {"test_count", "10.0", "10", true},
      {"test_ratio", "2", "2.000000", true}, {"test_ratio", "1x", "2.000000", false},
      {"test_mode", "b", "b", true},         {"test_mode", "B", "b", false},
      {"test_text", "", "", true},           {"test_unknown", "1", "", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SetFlagByName(c.name, c.text), c.accepted) << c.name << "=" << c.text;
    EXPECT_EQ(GetFlagByName(c.name), c.outcome) << c.name << "=" << c.text;
  }
  EXPECT_EQ(Query<int>("test_count"), 10);
  EXPECT_FALSE(Query<bool>("test_unknown"));
}

TEST(Flag, ANumberThatIsNoNumberOrInfiniteIsBoundedToItsRange) {
  const struct {
    const char* text;
    double bounded;
  } kCases[] = {{"nan", 1}, {"-nan", 1}, {"inf", 5}, {"-inf", 1}, {"3", 3}, {"0", 1}, {"9", 5}};
  // A NaN compares false with both bounds, so an ordinary clamp would hand it through; here it has
  // to become the lower bound, 1.
  for (const auto& c : kCases) {
    const test::ScopedFlag ratio("test_ratio", c.text);
    EXPECT_EQ(Bounded(FLAGS_test_ratio.Get(), 1, 5), c.bounded) << c.text;
  }
}

TEST(Flag, ANumberReadsWithSixDecimalsRoundedAsFormattingDoes) {
  // The values sit where a shortcut for six decimals would go wrong: signed zero, near-ties in the
  // seventh decimal, a small negative that rounds to zero but keeps its sign, and magnitudes
  // beyond a 64-bit integer.
  for (const double value : {0.0, -0.0, 0.1 + 0.2, 2.0000005, -1.5e-7, 1e20, 1.7976931348623157e308,
                             123456.0000005, std::nan(""), -double(INFINITY)}) {
    EXPECT_EQ(ToText(value), fmt::format("{:f}", value)) << value;
  }
}

TEST(Flag, AValueWaitsForAFlagThatRegistersLater) {
  const test::LogCapture log;
  // No flag has these names yet, so the texts are held back. On registration "7" replaces the
  // default of 1, while "seven" does not parse as a number, leaves the default and is logged.
  SetFlagByName("test_late", "7");
  SetFlagByName("test_late_bad", "seven");
  Flag<int32_t> late(1), bad(1), twin(1);
  {
    const FlagRegistrar first(late, "test_late", "Test", ""), second(bad, "test_late_bad", "", "");
    { const FlagRegistrar refused(twin, "test_late", "Test", ""); }
    EXPECT_EQ(GetFlagByName("test_late"), "7");
    EXPECT_EQ(GetFlagInfo("test_late")->default_text, "1");
  }
  EXPECT_FALSE(GetFlagInfo("test_late"));
  EXPECT_EQ(bad.Get(), 1);
  EXPECT_TRUE(log.Has("flag test_late_bad cannot take the value \"seven\""));
}

TEST(FlagReader, FollowsValuesRegistrationsAndRemovals) {
  FlagReader reader;
  // Asking before the flag exists matters: a reader that remembered the miss would not see the
  // later registration.
  EXPECT_EQ(reader.Get("test_reader_late"), "");
  SetFlagByName("test_count", "4");
  EXPECT_EQ(reader.Get("test_count"), "4");
  SetFlagByName("test_count", "5");
  EXPECT_EQ(reader.Get("test_count"), "5");
  {
    Flag<double> late(1.5);
    const FlagRegistrar registrar(late, "test_reader_late", "Test", "");
    ASSERT_TRUE(reader.Find("test_reader_late"));
    EXPECT_EQ(reader.Find("test_reader_late")->default_text, "1.500000");
    // This goes to the flag itself and not through the registry, and the reader still has to
    // notice it.
    late.Set(2);
    EXPECT_EQ(reader.Get("test_reader_late"), "2.000000");
  }
  EXPECT_FALSE(reader.Find("test_reader_late"));
  EXPECT_EQ(reader.Get("test_count"), "5");
}

TEST(FlagReader, SeesEveryWayOfSettingAValue) {
  FlagReader reader;
  FLAGS_test_text.Set("before");
  EXPECT_EQ(reader.Get("test_text"), "before");
  FLAGS_test_text.Set("after");
  EXPECT_EQ(reader.Get("test_text"), "after");

  // An entry whose value lives elsewhere changes only through the registry.
  auto value = std::make_shared<std::string>("x");
  // Both functions hold the shared string, which keeps it alive as long as either exists. The
  // comma expression stores the text and then reports it as accepted.
  ASSERT_TRUE(RegisterFlag({.name = "test_reader_own",
                            .parse = [value](std::string_view text) { return *value = text, true; },
                            .get = [value] { return *value; }}));
  EXPECT_EQ(reader.Get("test_reader_own"), "x");
  SetFlagByName("test_reader_own", "y");
  EXPECT_EQ(reader.Get("test_reader_own"), "y");
  UnregisterFlag("test_reader_own");
  EXPECT_EQ(reader.Get("test_reader_own"), "");
}

TEST(Flag, ATextIsReadWholeWhileAnotherThreadSetsIt) {
  // The two values differ in length and content, so a read torn between them would equal neither.
  const std::string values[] = {std::string(1000, 'a'), "b"};
  FLAGS_test_text.Set(values[0]);
  // Leaving the scope, also through a failed assertion, asks the writer to stop and joins it. It
  // is declared after `values` so that it ends before they are destroyed.
  const std::jthread writer([&](std::stop_token stop) {
    for (size_t i = 0; !stop.stop_requested(); ++i) SetFlagByName("test_text", values[i % 2]);
  });
  for (int i = 0; i < 20000; ++i) ASSERT_THAT(values, testing::Contains(FLAGS_test_text.Get()));
}

TEST(FlagSources, CommandLine) {
  // A bare bool flag takes no word, so "two" stays positional, while test_count takes the "4"
  // after it. Only the first equals sign splits, which leaves "a=b" as the text. After "--"
  // nothing is a flag, so "--help" is positional and asks for no help.
  const char* arguments[] = {
      "one", "--test_switch", "two", "--test_count", "4", "--test_text=a=b", "--test_ratio=x",
      "--",  "--help"};
  const CommandLine line = ApplyCommandLine(arguments);
  EXPECT_THAT(line.positional, ElementsAre("one", "two", "--help"));
  EXPECT_THAT(line.problems, ElementsAre(HasSubstr("test_ratio cannot take the value \"x\"")));
  EXPECT_FALSE(line.help);
  EXPECT_TRUE(FLAGS_test_switch.Get());
  EXPECT_EQ(FLAGS_test_count.Get(), 4);
  EXPECT_EQ(FLAGS_test_text.Get(), "a=b");
  EXPECT_THAT(ApplyCommandLine({{"--test_switch=on"}}).problems, ElementsAre(HasSubstr("\"on\"")));
}

TEST(FlagSources, TheCommandLineNamesItsUnknownFlagsAndTheNearestIsFound) {
  const char* arguments[] = {"--test_count=1", "--test-count=2", "--no-test_swich", "--tset_text",
                             "x"};
  // Unknown flags are listed without their dashes, value or "no-" prefix, and do not keep the
  // known flag before them from being set.
  EXPECT_THAT(ApplyCommandLine(arguments).unknown,
              ElementsAre("test-count", "test_swich", "tset_text"));
  EXPECT_EQ(FLAGS_test_count.Get(), 1);
  EXPECT_EQ(NearestFlagName("test-count"), "test_count");
  EXPECT_EQ(NearestFlagName("test_swich"), "test_switch");
}

// The plug-in registers its flags after the command line is read, and each takes what the command
// line gave it in any form.
TEST(FlagSources, AFlagThatRegistersLaterTakesItsValueInEveryForm) {
  // With no flag of that name registered, the reader cannot tell whether the next word is a value.
  // It has to keep the word for later_count, which takes 5, and drop it for later_on, a bool that
  // the bare form alone sets to true. later_flag is followed by another flag and later_last by
  // nothing.
  const char* arguments[] = {
      "--later_count", "5",           "--later_on", "word", "--later_text=a b", "--no-later_off",
      "--later_flag",  "--later_last"};
  const CommandLine line = ApplyCommandLine(arguments);
  EXPECT_THAT(line.unknown, ElementsAre("later_count", "later_on", "later_text", "later_off",
                                        "later_flag", "later_last"));
  EXPECT_THAT(line.problems, IsEmpty());
  Flag<int32_t> count{0};
  // Each default is the opposite of what the command line asks for, so a value that was never
  // applied shows.
  Flag<bool> on{false}, off{true}, flag{false}, last{false};
  // A text flag keeps its value for the whole process, as the program's flags are all static.
  static Flag<std::string> text{""};
  const FlagRegistrar registrars[] = {
      {count, "later_count", "Test", ""}, {on, "later_on", "Test", ""},
      {off, "later_off", "Test", ""},     {flag, "later_flag", "Test", ""},
      {last, "later_last", "Test", ""},   {text, "later_text", "Test", ""}};
  EXPECT_EQ(count.Get(), 5);
  EXPECT_TRUE(on.Get()) << "a bool takes no word";
  EXPECT_EQ(text.Get(), "a b");
  EXPECT_FALSE(off.Get());
  EXPECT_TRUE(flag.Get());
  EXPECT_TRUE(last.Get());
  // Other tests may leave unclaimed names of their own, so only this test's prefix is looked for.
  EXPECT_THAT(UnclaimedFlagNames(), testing::Each(testing::Not(testing::StartsWith("later_"))));
}

TEST(FlagSources, EnvironmentAndConfigurationFile) {
  const test::ScopedEnv variable("QOR_TEST_MODE", "b");
  EXPECT_THAT(ApplyEnvironment(), ElementsAre());
  EXPECT_TRUE(FLAGS_test_mode.Is("b"));

  const test::TempDir dir;
  // 99 is over the maximum and is refused, but reading goes on to the next entry. The table's name
  // is not part of the flag's name.
  const auto file = dir.Write("a.toml", "test_count = 99\n[group]\ntest_ratio = 1e-9\n");
  EXPECT_THAT(ApplyConfigFile(file),
              ElementsAre(HasSubstr("test_count cannot take the value \"99\"")));
  // The value keeps its full precision, although its text form has only six decimals.
  EXPECT_EQ(FLAGS_test_ratio.Get(), 1e-9);
  EXPECT_THAT(ApplyConfigFile(dir.Write("b.toml", "a = 1\nb =\n")),
              ElementsAre(HasSubstr("line 2")));
}

}  // namespace
}  // namespace qor::cvar
