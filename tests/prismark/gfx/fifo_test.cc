#include "prismark/gfx/vulkan/fifo.h"

#include <gmock/gmock.h>

#include <deque>
#include <random>

namespace prismark::gfx {
namespace {

// Wrapping round, growing while wrapped and pushing at the front keep the order of a deque.
TEST(Fifo, KeepsTheOrderOfADequeThroughWrapsAndGrowth) {
  Fifo<int> fifo;
  std::deque<int> model;
  std::mt19937 random(3);
  for (int i = 0; i < 5000; ++i) {
    // Drifts from empty to about a hundred and back, so that every capacity is crossed.
    const bool filling = (i / 700) % 2 == 0;
    const uint32_t pick = random() % 8;
    if (!model.empty() && pick < (filling ? 3u : 5u)) {
      ASSERT_EQ(fifo.front(), model.front());
      fifo.PopFront();
      model.pop_front();
    } else if (pick == 7) {
      fifo.PushFront(i);
      model.push_front(i);
    } else {
      fifo.PushBack(i);
      model.push_back(i);
    }
    ASSERT_EQ(fifo.size(), model.size());
    ASSERT_EQ(fifo.empty(), model.empty());
    for (size_t n = 0; n < model.size(); n += 7) ASSERT_EQ(fifo[n], model[n]) << i;
  }
}

}  // namespace
}  // namespace prismark::gfx
