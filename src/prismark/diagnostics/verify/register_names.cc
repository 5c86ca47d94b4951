#include "prismark/diagnostics/verify/register_names.h"

#include <fmt/format.h>

#include <unordered_map>
#include <vector>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/guest/register_numbers.h"

namespace prismark::observer {
namespace {

using qor::graphics::RegisterFile;

std::vector<RegisterNameRow> MakeRows() {
  std::vector<RegisterNameRow> rows;
  for (uint32_t index = 0; index < qor::graphics::regno::kRegisterCount; ++index) {
    if (std::string name = RegisterFile::GetRegisterName(index); !name.empty()) {
      rows.push_back({index, std::move(name)});
    }
  }
  return rows;
}

// The report names registers while it holds the verification's lock, and the comparison on the
// command processor's thread names every register that differs: both look the name up here.
const std::unordered_map<uint32_t, std::string>& Lookup() {
  static const auto* const lookup = [] {
    auto* names = new std::unordered_map<uint32_t, std::string>;
    for (const RegisterNameRow& row : RegisterNameRows()) names->emplace(row.index, row.name);
    return names;
  }();
  return *lookup;
}

}  // namespace

std::span<const RegisterNameRow> RegisterNameRows() {
  static const auto* const rows = new std::vector<RegisterNameRow>(MakeRows());
  return *rows;
}

std::string RegisterName(uint32_t index) {
  const auto& lookup = Lookup();
  const auto found = lookup.find(index);
  return found == lookup.end() ? fmt::format("{:04X}", index)
                               : fmt::format("{}({:04X})", found->second, index);
}

}  // namespace prismark::observer
