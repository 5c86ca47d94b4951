#include "recompiler/input/config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>

namespace recompiler {
namespace {

constexpr uint32_t kMaxUnits = 4096;

class ConfigReader {
 public:
  explicit ConfigReader(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  Config Read(const toml::table& table) {
    Config config;
    for (const auto& [key, node] : table) {
      if (key == "units") {
        config.units = Number(node);
        // A value that is no number arrives here as 0 and is reported a second time. Without the
        // key, the default in Config stays.
        if (config.units == 0 || config.units > kMaxUnits) Reject(node, "1 to 4096 units");
      } else if (key == "code") {
        config.code = Range(node);
      } else if (key == "functions") {
        config.functions = List(node, &ConfigReader::Range);
      } else if (key == "imports") {
        config.imports = Names(node);
      } else if (key == "millicode") {
        config.millicode = Names(node);
      } else if (key == "setjmp") {
        config.set_jump = Number(node);
      } else if (key == "longjmp") {
        config.long_jump = Number(node);
      } else if (key == "device_accesses") {
        config.device_accesses = List(node, &ConfigReader::Number);
      } else {
        diagnostics_.Error("line {}: unknown key {}", node.source().begin.line, key.str());
      }
    }
    // An absent key never reaches the loop, so the one required key is checked here.
    if (!table.contains("code")) diagnostics_.Error("the key code is missing");
    return config;
  }

 private:
  void Reject(const toml::node& node, std::string_view expected) {
    diagnostics_.Error("line {}: expected {}", node.source().begin.line, expected);
  }

  uint32_t Number(const toml::node& node) {
    // Only a TOML integer passes; a float such as 1.0 or a string is not converted.
    const std::optional<int64_t> value = node.value_exact<int64_t>();
    // TOML integers are signed and 64 bits wide, so both ends are checked before narrowing:
    // 4294967296 is refused instead of becoming 0.
    if (value && *value >= 0 && *value <= UINT32_MAX) return static_cast<uint32_t>(*value);
    Reject(node, "an unsigned 32-bit number");
    return 0;
  }

  AddressRange Range(const toml::node& node) {
    const toml::array* pair = node.as_array();
    if (pair != nullptr && pair->size() == 2) return {Number((*pair)[0]), Number((*pair)[1])};
    Reject(node, "[address, size]");
    return {};
  }

  // The element reader is passed as a member pointer, so each bad item is reported at its own line
  // and the list keeps its length.
  template <typename T>
  std::vector<T> List(const toml::node& node, T (ConfigReader::*read)(const toml::node&)) {
    std::vector<T> items;
    if (const toml::array* array = node.as_array()) {
      for (const toml::node& item : *array) items.push_back((this->*read)(item));
    } else {
      Reject(node, "a list");
    }
    return items;
  }

  // The names end up in C++ source, so they must be parts of identifiers.
  std::map<std::string, uint32_t> Names(const toml::node& node) {
    std::map<std::string, uint32_t> addresses;
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      Reject(node, "a table of names and addresses");
      return addresses;
    }
    // The parameter is unsigned because std::isalnum is undefined for negative char values, which
    // bytes of non-ASCII names could be.
    const auto is_word = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    for (const auto& [name, address] : *table) {
      if (name.empty() || !std::ranges::all_of(name.str(), is_word)) {
        Reject(address, "a name of letters, digits and underscores");
      }
      addresses.emplace(name.str(), Number(address));
    }
    return addresses;
  }

  Diagnostics& diagnostics_;
};

}  // namespace

std::optional<Config> ParseConfig(std::string_view toml_text, Diagnostics& diagnostics) {
  toml::table table;
  try {
    table = toml::parse(toml_text);
  } catch (const toml::parse_error& error) {
    diagnostics.Error("line {}: {}", error.source().begin.line, error.description());
    return std::nullopt;
  }
  Config config = ConfigReader(diagnostics).Read(table);
  // This also fails when the caller's Diagnostics already held an error.
  if (diagnostics.failed()) return std::nullopt;
  return config;
}

}  // namespace recompiler
