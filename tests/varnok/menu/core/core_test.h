#pragma once

#include <functional>

#include "tests/support/menu/menu_test.h"

namespace varnok::menu {

// The menu with one probe in place of every page.
class CoreTest : public test::MenuTest {
 protected:
  using Key = qor::ui::VirtualKey;

  struct Probe {
    std::function<void(Frame&)> draw;
    // The names of the controls that reached the page, each followed by a blank.
    std::string presses;
  };

  void Start(Page page, std::string_view settings_text = {}) {
    Create(settings_text);
    for (PageInfo& info : menu->pages) info.draw = DrawProbe;
    Show(page);
  }

  Probe& probe() { return menu->State<Probe>(); }
  std::string TakePresses() { return std::exchange(probe().presses, {}); }
  void Wait(double seconds) { ui.RunFor(std::chrono::milliseconds(std::lround(seconds * 1000))); }

 private:
  static void DrawProbe(Frame& frame) {
    Probe& probe = frame.menu.State<Probe>();
    if (probe.draw) probe.draw(frame);
    for (const Control& control : kControls) {
      if (frame.input.*control.field) probe.presses.append(control.name) += ' ';
    }
  }
};

}  // namespace varnok::menu
