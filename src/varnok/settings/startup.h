// What the application takes from the settings file while it starts. UI thread only.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnok {

// The flags whose changes take effect when the game starts.
inline constexpr auto kStartCvars = std::to_array<std::string_view>(
    {"prismark_alpha_to_coverage", "vn_temporal", "vn_temporal_mode", "prismark_frame_generation",
     "prismark_shadow_scale", "prismark_sharpness", "prismark_scaling", "vn_upscaler_mode",
     "user_language", "prismark_fill_screen", "vn_render_scale", "prismark_hd_textures"});
// The plain keys that only a new process applies.
inline constexpr auto kStartKeys =
    std::to_array<std::string_view>({"vsync", "monitor", "window_width", "window_height"});

inline std::string StartupGpuPlugin(const std::filesystem::path& user_dir) { return "vnnative"; }

// Brings the file up to date and sets the flags from it. Before the plug-in loads and the window
// opens; the registry keeps the values of flags that the plug-in has yet to register.
void ApplyStartupDisplaySettings(const std::filesystem::path& user_dir);

// The game folder that the setup stored, if any.
std::filesystem::path SavedGameDir(const std::filesystem::path& user_dir);

// Settles the two answers below, which are false until then. Any thread may ask for them.
void CheckShadersAfterUpdate(const std::filesystem::path& user_dir,
                             const std::filesystem::path& cache_dir);
// The shaders were prepared for another version.
bool ShadersAfterUpdate();
// They were prepared for this one, and the renderer's pipelines are still there.
bool ShadersPreparedAtStart();

}  // namespace varnok
