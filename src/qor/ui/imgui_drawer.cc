#include "qor/ui/imgui_drawer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "qor/ui/imgui_input.h"
#include "qor/ui/imgui_renderer.h"
#include "qor/ui/presenter.h"
#include "qor/ui/window.h"

namespace qor::ui {
namespace {

constexpr float kFirstFrameSeconds = 1.0f / 60;
// ImGui insists on time passing between frames.
constexpr float kShortestFrameSeconds = 1e-6f;

}  // namespace

ImGuiDrawer::ImGuiDrawer(Window* window, const std::function<void(ImFontAtlas*)>& configure_fonts)
    : window_(window), imgui_(ImGui::CreateContext()) {
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  input_ = std::make_unique<ImGuiInput>(window_);
  renderer_ = std::make_unique<ImGuiRenderer>();
  io.Fonts->AddFontDefault();
  if (configure_fonts) configure_fonts(io.Fonts);
  if (window_) window_->AddInputListener(input_.get(), kInputPriority);
}

ImGuiDrawer::~ImGuiDrawer() {
  owned_dialogs_.clear();
  dialogs_.ForEach([](ImGuiDialog& dialog) { dialog.drawer_ = nullptr; });
  if (window_) window_->RemoveInputListener(input_.get());
  SetPresenter(nullptr);
  renderer_.reset();
  // It is the context's platform backend, which must be gone first.
  input_.reset();
  ImGui::DestroyContext(imgui_);
}

void ImGuiDrawer::SetPresenter(Presenter* presenter) {
  if (presenter_) presenter_->SetUIDrawer(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetUIDrawer(this);
  if (immediate_drawer_) immediate_drawer_->SetPresenter(presenter_);
}

void ImGuiDrawer::SetImmediateDrawer(ImmediateDrawer* immediate_drawer) {
  if (immediate_drawer == immediate_drawer_) return;
  renderer_->DropTextures();
  if (immediate_drawer_) immediate_drawer_->SetPresenter(nullptr);
  immediate_drawer_ = immediate_drawer;
  if (immediate_drawer_) immediate_drawer_->SetPresenter(presenter_);
  if (window_) window_->RequestPaint();
}

void ImGuiDrawer::Draw(UIDrawContext& context) {
  if (!HasDialogs() || context.render_target_width() == 0 || context.render_target_height() == 0) {
    return;
  }
  StartFrame(context);
  const bool animated = DrawDialogs();
  ImGui::Render();
  const bool settling = input_->FinishFrame();
  renderer_->Render(*ImGui::GetDrawData(), immediate_drawer_, context);
  if (window_ && presenter_ && (animated || settling)) window_->RequestPaintAtNextRefresh();
}

bool ImGuiDrawer::HasQueuedInput() const { return !imgui_->InputEventsQueue.empty(); }

WindowInputListener& ImGuiDrawer::input() { return *input_; }

void ImGuiDrawer::AddDialog(ImGuiDialog* dialog) {
  dialogs_.Add(dialog);
  input_->SetEnabled(true);
  if (window_) window_->RequestPaint();
}

void ImGuiDrawer::RemoveDialog(ImGuiDialog* dialog) {
  dialogs_.Remove(dialog);
  input_->SetEnabled(HasDialogs());
  if (window_) window_->RequestPaint();
}

void ImGuiDrawer::StartFrame(const UIDrawContext& context) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {static_cast<float>(context.render_target_width()),
                    static_cast<float>(context.render_target_height())};
  const Clock::time_point now = FrameTime();
  io.DeltaTime =
      last_frame_ ? static_cast<float>(ToSeconds(now - *last_frame_)) : kFirstFrameSeconds;
  io.DeltaTime = std::max(io.DeltaTime, kShortestFrameSeconds);
  last_frame_ = now;
  input_->StartFrame();
  ImGui::NewFrame();
}

// Now, or, for a frame that takes input which came before, as during a slow frame, the time at
// which it came: the frames that take a slow frame's presses one after another then see them as
// far apart as they were made, and a second click a while after the first is no double click.
Clock::time_point ImGuiDrawer::FrameTime() const {
  const Clock::time_point now = Clock::now();
  const std::optional<Clock::time_point> came = input_->QueuedInputCameAt();
  const Clock::time_point time = came ? std::min(*came, now) : now;
  return last_frame_ ? std::max(time, *last_frame_) : time;
}

bool ImGuiDrawer::DrawDialogs() {
  bool animated = false;
  dialogs_.ForEach([&](ImGuiDialog& dialog) {
    if (!std::exchange(dialog.shown_, true)) dialog.OnShow();
    // Asked first, since a dialog may destroy itself while it draws.
    animated |= dialog.NeedsContinuousPaint();
    dialog.OnDraw(ImGui::GetIO());
  });
  return animated;
}

}  // namespace qor::ui
