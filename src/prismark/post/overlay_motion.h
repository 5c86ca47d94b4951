#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "prismark/gfx/context.h"

namespace prismark {

// One 2D draw as the game's profile sees it. Positions are pairs of x and y.
struct OverlayDraw {
  uint64_t value;
  uint32_t count;
  const float* positions;
  float* last_positions;  // May be changed, and the motion with them.
  bool matched;
};
using OverlayMotionCallback = void (*)(OverlayDraw* draws, uint32_t count);

// Gives the game's 2D layer motion vectors of its own for frame generation, by matching each of
// its draws with the most similar one of the last frame. Positions run right and down over the 2D
// layer's size. Owned by the renderer core; renderer thread only.
class OverlayMotion {
 public:
  struct Counters {
    uint32_t added = 0;
    uint32_t matched = 0;
  };

  // `key` is the draw's identity from frame to frame, and `value` a tag for the callback. Ignores
  // all but whole triangle and quad lists, by the guest's primitive types.
  void Add(uint64_t key, uint64_t value, uint32_t type, const float* positions, uint32_t count);
  // Writes the frame's motion, and depth 0, wherever the layer draws, and starts the next frame
  // whatever the result. The callback may be null.
  bool Draw(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* motion,
            gfx::Texture* depth, uint32_t width, uint32_t height, OverlayMotionCallback callback);
  // Forgets both frames and the vertices.
  void Clear();

  // Since the last call.
  Counters TakeCounters() { return std::exchange(counters_, {}); }

 private:
  struct Recorded {
    uint64_t key, value;
    uint32_t type;
    uint32_t first;  // In the frame's positions.
    uint32_t count;
    float centre_x, centre_y;
    bool matched;
  };
  struct Frame {
    std::vector<Recorded> draws;
    std::vector<float> positions, last_positions;
    // Keys with their draws' indexes; sorted when the frame ends.
    std::vector<std::pair<uint64_t, uint32_t>> by_key;

    void Clear();
  };
  struct Vertex {
    float x, y, motion_x, motion_y;
  };

  const Recorded* FindInLastFrame(const Recorded& draw) const;
  void ShowToCallback(OverlayMotionCallback callback);
  void BuildVertices(float width, float height, const gfx::Texture& motion);
  bool CreatePipeline(gfx::RenderDevice* device);
  bool DrawVertices(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* motion,
                    gfx::Texture* depth);

  Frame current_, last_;
  std::vector<OverlayDraw> callback_draws_;
  std::vector<Vertex> vertices_;
  gfx::Ref<gfx::Pipeline> pipeline_;
  gfx::Ref<gfx::Binding> binding_;
  gfx::Ref<gfx::Buffer> vertex_buffer_;
  bool failed_ = false;
  Counters counters_;
};

}  // namespace prismark
