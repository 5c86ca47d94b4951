/*
 * Shows SDL's file dialog and passes the picked path, or an empty one, to the caller's answer.
 */
#include "varnok/menu/settings/file_picker.h"

#include <SDL3/SDL_dialog.h>

#include <memory>

#include "qor/ui/window.h"

namespace varnok::menu {
namespace {

// SDL may still read the filters after the call has returned, so they need static storage.
constexpr SDL_DialogFileFilter kFilters[] = {{"HD texture pack", "vnhd"}, {"All files", "*"}};

void SDLCALL OnClosed(void* context, const char* const* files, int /*filter*/) {
  // Takes back the copy that PickHdPackFile allocated and frees it after the call.
  const std::unique_ptr<PickerAnswer> answer(static_cast<PickerAnswer*>(context));
  (*answer)(files && files[0] ? files[0] : "");
}

}  // namespace

void PickHdPackFile(qor::ui::Window* window, PickerAnswer answer) {
  SDL_ShowOpenFileDialog(OnClosed, new PickerAnswer(std::move(answer)),
                         window ? window->sdl_window() : nullptr, kFilters, std::size(kFilters),
                         /*default_location=*/nullptr, /*allow_many=*/false);
}

}  // namespace varnok::menu
