#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qor/base/clock.h"
#include "qor/ui/imgui_dialog.h"
#include "qor/ui/observer_list.h"
#include "qor/ui/ui_drawer.h"

struct ImFontAtlas;
struct ImGuiContext;

namespace qor::ui {

class ImGuiInput;
class ImGuiRenderer;
class ImmediateDrawer;
class Window;
class WindowInputListener;

// Owns the process's Dear ImGui context: feeds it a window's input, runs the dialogs' frames and
// hands their triangles to an immediate drawer. ImGui's units are physical pixels. UI thread only.
//
// Frames come from a presenter (`SetPresenter`) or from whoever calls `Draw`. The window, the
// presenter and the immediate drawer outlive their use here.
class ImGuiDrawer final : public UIDrawer {
 public:
  // Below the application's own listeners and above the keyboard pad. A text field keeps key
  // presses from lower listeners, and an ImGui window under the pointer keeps clicks.
  static constexpr int kInputPriority = 64;

  // `configure_fonts` runs at once, with ImGui's default font already first in the atlas. Without a
  // window, input comes through `input()` alone.
  explicit ImGuiDrawer(Window* window,
                       const std::function<void(ImFontAtlas*)>& configure_fonts = {});
  ~ImGuiDrawer() override;

  // Either may be null. Textures are made anew on another immediate drawer.
  void SetPresenter(Presenter* presenter);
  void SetImmediateDrawer(ImmediateDrawer* immediate_drawer);

  // Makes a dialog that the drawer owns; its constructor takes the drawer and then `args`.
  template <typename Dialog, typename... Args>
  Dialog& EmplaceDialog(Args&&... args) {
    auto dialog = std::make_unique<Dialog>(this, std::forward<Args>(args)...);
    return static_cast<Dialog&>(*owned_dialogs_.emplace_back(std::move(dialog)));
  }

  bool HasDialogs() const { return !dialogs_.empty(); }
  // Input that the context was given and that no frame has taken yet: a frame takes a press and
  // its release apart, one in each.
  bool HasQueuedInput() const;
  // One ImGui frame of the context's size. Nothing without dialogs or without an area.
  void Draw(UIDrawContext& context) override;

  WindowInputListener& input();

 private:
  friend class ImGuiDialog;

  void AddDialog(ImGuiDialog* dialog);
  void RemoveDialog(ImGuiDialog* dialog);
  void StartFrame(const UIDrawContext& context);
  Clock::time_point FrameTime() const;
  // Whether any of them needs continuous painting.
  bool DrawDialogs();

  Window* const window_;
  ImGuiContext* const imgui_;
  std::unique_ptr<ImGuiInput> input_;
  std::unique_ptr<ImGuiRenderer> renderer_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  ObserverList<ImGuiDialog> dialogs_;
  std::vector<std::unique_ptr<ImGuiDialog>> owned_dialogs_;
  std::optional<Clock::time_point> last_frame_;
};

}  // namespace qor::ui
