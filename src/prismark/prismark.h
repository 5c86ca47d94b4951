// The renderer's public interface. Each question has a neutral answer while the renderer does not
// run, and notes are taken all the same, so callers need no test of their own. Any thread, but for
// `Initialize`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// With NoteScopeView, NoteGameMenu, NightLamps, NightModels and their readers.
#include "prismark/core/notes/game_notes.h"

namespace qor::system {
class IGraphicsSystem;
}
namespace qor::ui {
class Window;
}

namespace prismark {

struct Profile;

// Starts the renderer and its diagnostics, and turns the Direct3D hooks on. Once, on the UI thread,
// before the game runs; defined in the library prismark_core. False leaves the window to the
// graphics system. The profile must last as long as the process.
bool Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                qor::ui::Window* window, const std::filesystem::path& cache_root);
// For an orderly end: on the UI thread once the game has ended, while the graphics system, the
// window and guest memory still exist. A process that just exits need not call it.
void Shutdown();

bool Renders();

// What this renderer is, in one line.
const char* Describe();

// How much wider than the game's own the cameras must see; 1 without the renderer.
double AspectFactor();

// Of the pipelines of earlier runs. Any pointer may be null; `loading` and `finished` are 0 or 1.
void StorageProgress(uint32_t* queued, uint32_t* done, uint32_t* loading, uint32_t* finished);

// The benchmark runs once, during the following presents. Its result is the time of a fixed load in
// milliseconds, or -1 when that could not be measured; false until it has finished.
void GpuBenchmarkStart();
bool GpuBenchmarkResult(double* milliseconds);

// Both are false, and write nothing, while the answer is not known. Any pointer may be null.
bool NisSupport(bool* runs, std::string* gpu_name);
bool TemporalSupport(bool* fsr4, bool* fsr31, bool* xess, bool* dlss);

// For a game that marks its frame itself, in order with its Direct3D calls. The box keeps the draws
// up to the present at the game's own aspect. A view-projection (16 floats) opens the main 3D view
// and null closes it; the end of its geometry is where it is upscaled.
void SetGameAspectBox(bool on);
void BeginView(const float* view_projection);
void EndViewGeometry();

// The notes below are made in order with the game's Direct3D calls. A running renderer takes each
// for the draws of the frame that made it and of the next one, however far it runs behind the game.

// A marker that stands over a point of the world is drawn at this place, in pixels of the 1280 x
// 720 layout. It is also kept for 200 ms for `NearHudMarker`; a place that is not finite is left
// out.
void NoteHudMarker(float x, float y);

// Leaves out the crosshair.
void HideCrosshair();

// The first-person weapon, drawn with this vertical field of view, moves by the matrix (4 x 4,
// row-major) in view space. Null ends that.
void SetWeaponLayerMove(const float* move, float field_of_view_degrees);

// For each frame whose camera is smoothed between ticks, so that the models at the camera move with
// it: the smoothed camera's position (3 floats), the move from the tick's camera to that one (4 x
// 4, row-major, for column vectors) and the followed object's position at the tick (3 floats).
void SetAttachedCameraMove(const float* position, const float* move, const float* followed);

}  // namespace prismark
