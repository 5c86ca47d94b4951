// Paths of the console, whose file systems ignore letter case, on one that does not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qor {

// An entry of exactly that name goes before one that differs in case.
std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& folder,
                                               const std::string& name);

// `folder / relative`, with each name spelt as the entry that is there, if one is.
std::filesystem::path JoinIgnoringCase(std::filesystem::path folder,
                                       const std::filesystem::path& relative);

}  // namespace qor
