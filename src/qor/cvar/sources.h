// Where flag values come from at start-up. Each source sets what it can and returns one message
// for every value that it could not.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qor::cvar {

using Problems = std::vector<std::string>;

struct CommandLine {
  std::vector<std::string> positional;
  bool help = false;
  Problems problems;
  // The names that no flag had when they were read, in their order; the plug-in's flags register
  // later.
  std::vector<std::string> unknown;
};

// Takes `--name=value`, `--name value` for a registered flag that is no bool, `--name` and
// `--no-name` for a bool, and `--` before arguments that are all positional. For a name that no
// flag has yet, `--name word` keeps the word for a flag that registers later, unless that one is a
// bool. `arguments` leaves out the program's name.
CommandLine ApplyCommandLine(std::span<const char* const> arguments);

// Each registered flag takes the variable named QOR_ and its name in capitals.
Problems ApplyEnvironment();

// A TOML file of `name = value` lines; tables only group them.
Problems ApplyConfigFile(const std::filesystem::path& path);

// The registered flags by category, with their defaults and descriptions.
std::string HelpText();

}  // namespace qor::cvar
