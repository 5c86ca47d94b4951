// Fetches and caches one picture for each repository of the projects page.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "varnok/web/addresses.h"
#include "varnok/web/project_links.h"

namespace varnok::projects {

// The first call of a process starts the thread that fills the cache; later ones do nothing.
void StartArt(const std::filesystem::path& cache_dir, std::vector<Repo> repos);

// Where a repository's picture lies once it has been fetched. It is replaced in one step.
std::filesystem::path ArtFile(const std::filesystem::path& cache_dir, std::string_view name);

// That thread's work for one repository. True when a fresh picture is cached afterwards; an older
// one stays when no source answers.
bool Fetch(const std::filesystem::path& cache_dir, const Repo& repo,
           const WebAddresses& addresses = BuiltInAddresses());

}  // namespace varnok::projects
