// Shares the list of pipelines that the renderer has built, so that the next update's shader list
// can cover them. An unchanged list is sent once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(vn_share_pipelines);
QOR_DECLARE_STRING(vn_pipelines_url);

namespace varnok {

// Remembers a level's name for the uploads of this run. Any thread.
void NotePlayedLevel(std::string_view name);

// Starts the thread that uploads now and then while the flags allow it. Once a process; a dedicated
// server never uploads.
void StartPipelineUploads(const std::filesystem::path& user_dir,
                          const std::filesystem::path& cache_dir);

// One pass of that thread, on the caller's.
void UploadOnce(const std::filesystem::path& user_dir, const std::filesystem::path& cache_dir,
                const std::string& url);

}  // namespace varnok
