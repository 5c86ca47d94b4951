#pragma once

#include <memory>

namespace qor::ui {

class ImmediateDrawer;
class Presenter;

// A host GPU, as far as code that knows no graphics API needs it. It outlives what it creates.
class GraphicsProvider {
 public:
  virtual ~GraphicsProvider() = default;

  // Both give null on failure.
  virtual std::unique_ptr<Presenter> CreatePresenter() = 0;
  // Draws into the frames of this provider's presenters.
  virtual std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() = 0;
};

}  // namespace qor::ui
