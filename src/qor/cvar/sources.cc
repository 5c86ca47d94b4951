/*
 * Sets flags from the command line, the environment and a TOML file, and lists them for help.
 * Values go by name through Assign, which reports those that a registered flag refuses; the
 * registry keeps those for unknown names. A later source overwrites an earlier one, so the order
 * of the calls decides which wins.
 */
#include "qor/cvar/sources.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <map>

#include "qor/base/environment.h"
#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/cvar/registry.h"

namespace qor::cvar {
namespace {

// SetFlagByName returns false both for a refused value and for an unknown name, so the look-up
// tells them apart. A bool flag accepts any text as far as its parser goes, so its text is tested
// again: "maybe" sets it to false and is still reported.
void Assign(std::string_view name, std::string_view value, std::string_view source,
            Problems& problems) {
  const bool accepted = SetFlagByName(name, value);
  const auto flag = GetFlagInfo(name);
  // An unknown name may yet be registered by the plug-in.
  if (!flag) return;
  bool truth = false;
  if (accepted && (flag->type != FlagType::kBool || FromText(value, truth))) return;
  problems.push_back(fmt::format("{}: flag {} cannot take the value \"{}\"", source, name, value));
}

// False for an unknown name too, which sends it to the "true" branch of ApplyCommandLine.
bool NeedsValue(std::string_view name) {
  const auto flag = GetFlagInfo(name);
  return flag && flag->type != FlagType::kBool;
}

std::optional<std::string> ValueText(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  if (const auto* truth = node.as_boolean()) return ToText(truth->get());
  if (const auto* integer = node.as_integer()) return fmt::to_string(integer->get());
  if (const auto* number = node.as_floating_point()) return fmt::to_string(number->get());
  return std::nullopt;
}

// The key of a group is dropped, so vn_max_fps under a [video] table sets the same flag as at the
// top level. Arrays and dates have no text form and are reported.
void ApplyTable(const toml::table& table, const std::string& source, Problems& problems) {
  for (const auto& [key, node] : table) {
    if (const toml::table* group = node.as_table()) {
      ApplyTable(*group, source, problems);
    } else if (const std::optional<std::string> value = ValueText(node)) {
      Assign(key.str(), *value, source, problems);
    } else {
      problems.push_back(
          fmt::format("{}: flag {} needs a text, a number, true or false", source, key.str()));
    }
  }
}

}  // namespace

CommandLine ApplyCommandLine(std::span<const char* const> arguments) {
  constexpr std::string_view kSource = "command line";
  CommandLine result;
  const auto assign = [&](std::string_view name, std::string_view value) {
    Assign(name, value, kSource, result.problems);
    if (!GetFlagInfo(name)) result.unknown.emplace_back(name);
  };
  // By the time an argument is examined, next is already past it; a branch that takes a value
  // advances it once more.
  for (auto next = arguments.begin(); next != arguments.end();) {
    const std::string_view argument = *next++;
    if (argument == "--") {
      result.positional.insert(result.positional.end(), next, arguments.end());
      break;
    }
    // Parsing goes on after this, so later flags are still set.
    if (argument == "--help" || argument == "-h") {
      result.help = true;
      continue;
    }
    // Arguments with a single dash, such as "-x", also land here.
    if (!argument.starts_with("--")) {
      result.positional.emplace_back(argument);
      continue;
    }
    const std::string_view option = argument.substr(2);
    // Splits at the first equals sign: "--a=b=c" gives a the value "b=c". This form is tested
    // first, so it alone reaches a flag whose own name starts with "no-".
    if (const size_t equals = option.find('='); equals != std::string_view::npos) {
      assign(option.substr(0, equals), option.substr(equals + 1));
    } else if (option.starts_with("no-")) {
      assign(option.substr(3), "false");
    } else if (!GetFlagInfo(option) && next != arguments.end() &&
               !std::string_view(*next).starts_with("--")) {
      // A flag that the plug-in registers later may take the word after it as its value.
      SetUnclaimedFlagOrWord(option, *next++);
      // The word is used up even if the flag turns out to be a bool, and does not appear among the
      // positional arguments.
      result.unknown.emplace_back(option);
    } else if (!NeedsValue(option)) {
      // Also reached by an unknown name that ends the line or precedes another option.
      assign(option, "true");
    } else if (next != arguments.end()) {
      // Takes the next argument whatever it looks like, so "--vn_max_fps -1" works, but a
      // following "--help" becomes the value.
      assign(option, *next++);
    } else {
      result.problems.push_back(fmt::format("{}: flag {} needs a value", kSource, option));
    }
  }
  return result;
}

Problems ApplyEnvironment() {
  Problems problems;
  // The list is a copy made under the registry's lock, which is free again when Assign needs it.
  // For vn_max_fps the variable is QOR_VN_MAX_FPS.
  for (const auto& flag : ListFlags()) {
    const std::string variable = "QOR_" + ToUpper(flag->name);
    if (const auto value = GetEnv(variable)) Assign(flag->name, *value, variable, problems);
  }
  return problems;
}

Problems ApplyConfigFile(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadTextFile(path);
  if (!text) return {fmt::format("{}: the file cannot be read", path.string())};
  Problems problems;
  try {
    // The whole text is parsed before any flag is set, so a syntax error leaves all flags
    // unchanged.
    ApplyTable(toml::parse(*text), path.string(), problems);
  } catch (const toml::parse_error& error) {
    problems.push_back(fmt::format("{}, line {}: {}", path.string(), error.source().begin.line,
                                   error.description()));
  }
  return problems;
}

std::string HelpText() {
  // The map sorts the categories; within each, flags keep the name order of ListFlags.
  std::map<std::string, std::string> categories;
  for (const auto& flag : ListFlags()) {
    categories[flag->category] +=
        fmt::format("  --{}={}\n      {}\n", flag->name, flag->default_text, flag->description);
  }
  std::string text;
  for (const auto& [category, flags] : categories) text += fmt::format("\n{}\n{}", category, flags);
  return text;
}

}  // namespace qor::cvar
