/*
 * Records the 2D draws of a frame, pairs each with a draw of the frame before, and renders their
 * triangles into the motion and depth textures. Add does the pairing at once, storing this frame's
 * and the last frame's positions side by side in current_. Draw offers them to the callback,
 * expands them to vertices, renders those, and makes current_ the new last_. Draw therefore has to
 * come once a frame, after all of its Adds.
 */
#include "prismark/post/overlay_motion.h"

#include <algorithm>

#include "prismark/gfx/pass.h"
#include "prismark/post/motion_vectors.h"
#include "prismark/post/shaders.h"
#include "qor/graphics/guest/xenos.h"
#include "qor/logging/log.h"

namespace prismark {
namespace {

using qor::graphics::xenos::PrimitiveType;

// A draw whose centre has moved this far is taken for another.
constexpr float kMatchDistance = 64;
constexpr uint64_t kSmallestBuffer = 64 << 10;

struct Primitive {
  uint32_t vertices;
  std::span<const uint32_t> triangle_corners;
};

// Gives the vertices per primitive and the corners of the triangles that cover it. A quad 0 1 2 3
// becomes the triangles 0 1 2 and 0 2 3, which share the diagonal from 0 to 2. Other types give
// nothing.
std::optional<Primitive> PrimitiveOf(uint32_t type) {
  static constexpr std::array<uint32_t, 6> kCorners{0, 1, 2, 0, 2, 3};
  switch (static_cast<PrimitiveType>(type)) {
    case PrimitiveType::kTriangleList:
      return Primitive{3, std::span(kCorners).first(3)};
    case PrimitiveType::kQuadList:
      return Primitive{4, kCorners};
    default:
      return std::nullopt;
  }
}

}  // namespace

void OverlayMotion::Frame::Clear() {
  draws.clear();
  positions.clear();
  last_positions.clear();
  by_key.clear();
}

// Keeps the pipeline, the buffer and failed_, so a pipeline that could not be made is not tried
// again.
void OverlayMotion::Clear() {
  current_.Clear();
  last_.Clear();
  vertices_.clear();
}

// Relies on last_.by_key being sorted, which Draw sees to. Of the draws with the same key, type
// and count it takes the one with the nearest centre, and on a tie the one drawn first. A centre
// that moved by 30 and 40 is 50 away and matches; one exactly 64 away does not. Several draws may
// match the same earlier one.
const OverlayMotion::Recorded* OverlayMotion::FindInLastFrame(const Recorded& draw) const {
  const Recorded* nearest = nullptr;
  float nearest_squared = kMatchDistance * kMatchDistance;
  for (const auto& [key, index] : std::ranges::equal_range(last_.by_key, draw.key, {},
                                                           &std::pair<uint64_t, uint32_t>::first)) {
    const Recorded& other = last_.draws[index];
    const float dx = other.centre_x - draw.centre_x, dy = other.centre_y - draw.centre_y;
    const float squared = dx * dx + dy * dy;
    if (other.count == draw.count && other.type == draw.type && squared < nearest_squared) {
      nearest = &other;
      nearest_squared = squared;
    }
  }
  return nearest;
}

void OverlayMotion::Add(uint64_t key, uint64_t value, uint32_t type, const float* positions,
                        uint32_t count) {
  const std::optional<Primitive> primitive = PrimitiveOf(type);
  // BuildVertices depends on this: it takes the primitive without a check and steps by whole
  // primitives. A count of zero would also divide by zero in the centre below.
  if (!primitive || count == 0 || count % primitive->vertices != 0) return;
  // `first` counts floats and `count` counts vertices, so vertex v of the draw starts at first + 2
  // * v.
  Recorded draw{key, value, type, static_cast<uint32_t>(current_.positions.size()), count};
  for (uint32_t i = 0; i < count; ++i) {
    draw.centre_x += positions[2 * i];
    draw.centre_y += positions[2 * i + 1];
  }
  draw.centre_x /= static_cast<float>(count);
  draw.centre_y /= static_cast<float>(count);

  const Recorded* match = FindInLastFrame(draw);
  draw.matched = match != nullptr;
  // Without a match the draw is its own past, which gives it zero motion. With one, the equal
  // counts ensure that 2 * count floats can be read from the last frame.
  const float* last = match ? &last_.positions[match->first] : positions;
  current_.positions.insert(current_.positions.end(), positions, positions + 2 * count);
  current_.last_positions.insert(current_.last_positions.end(), last, last + 2 * count);
  // The size before the push below is the index that the draw is about to get.
  current_.by_key.emplace_back(key, current_.draws.size());
  current_.draws.push_back(draw);
  ++counters_.added;
  counters_.matched += draw.matched;
}

// The pointers lead into current_ and hold only until Draw swaps the frames. What the callback
// writes to last_positions takes effect because BuildVertices runs afterwards.
void OverlayMotion::ShowToCallback(OverlayMotionCallback callback) {
  callback_draws_.clear();
  for (const Recorded& draw : current_.draws) {
    callback_draws_.push_back({draw.value, draw.count, &current_.positions[draw.first],
                               &current_.last_positions[draw.first], draw.matched});
  }
  callback(callback_draws_.data(), callback_draws_.size());
}

void OverlayMotion::BuildVertices(float width, float height, const gfx::Texture& motion) {
  const float scale_x = static_cast<float>(motion.width()) / width;
  const float scale_y = static_cast<float>(motion.height()) / height;
  vertices_.clear();
  for (const Recorded& draw : current_.draws) {
    const Primitive primitive = *PrimitiveOf(draw.type);
    for (uint32_t first = 0; first < draw.count; first += primitive.vertices) {
      for (const uint32_t corner : primitive.triangle_corners) {
        const size_t at = draw.first + 2 * (first + corner);
        const float* now = &current_.positions[at];
        const float* last = &current_.last_positions[at];
        // On a layer 1280 wide, x 320 becomes -0.5 in device space; y is flipped because the layer
        // runs down. Motion is in texels of the motion texture: at 1920 wide, a move from 100 to
        // 110 gives (100 - 110) * 1.5 = -15.
        vertices_.push_back({now[0] / width * 2 - 1, 1 - now[1] / height * 2,
                             (last[0] - now[0]) * scale_x, (last[1] - now[1]) * scale_y});
      }
    }
  }
}

bool OverlayMotion::CreatePipeline(gfx::RenderDevice* device) {
  const gfx::GraphicsPipelineDesc desc{
      .name = "Prismark overlay motion",
      .vertex_shader = gfx::CompileShader(device, "Prismark overlay motion VS",
                                          gfx::ShaderStage::kVertex, {kOverlayMotionVert}),
      .pixel_shader = gfx::CompileShader(device, "Prismark overlay motion PS",
                                         gfx::ShaderStage::kPixel, {kOverlayMotionFrag}),
      .targets = {.color = {kMotionFormat, gfx::Format::R32_FLOAT}},
      .vertex_layout = {gfx::VertexAttribute::kFloat2, gfx::VertexAttribute::kFloat2}};
  if (desc.vertex_shader && desc.pixel_shader) pipeline_ = device->CreateGraphicsPipeline(desc);
  if (pipeline_) binding_ = pipeline_->CreateBinding();
  return pipeline_ != nullptr;
}

bool OverlayMotion::DrawVertices(gfx::RenderDevice* device, gfx::Context* context,
                                 gfx::Texture* motion, gfx::Texture* depth) {
  // Made at the first draw that needs it. A failure sets failed_, and Draw then skips rendering
  // for good, while a failed buffer is tried again next frame.
  if (!pipeline_ && !CreatePipeline(device)) {
    failed_ = true;
    QOR_LOG_ERROR(
        "[prismark] frame generation: the 2D layer's motion pass could not be set up (D124)");
    return false;
  }
  const std::span<const uint8_t> bytes = gfx::AsBytes(vertices_);
  // Twice the need leaves room to grow without a new buffer each time: 5000 vertices of 16 bytes
  // take 80,000 bytes and get 160,000.
  if (!vertex_buffer_ || vertex_buffer_->size() < bytes.size()) {
    vertex_buffer_ = device->CreateBuffer({"Prismark overlay motion vertices",
                                           std::max(2 * bytes.size(), kSmallestBuffer),
                                           gfx::Bind::kVertexBuffer, gfx::Usage::kDynamic});
    if (!vertex_buffer_) return false;
  }
  const std::span<uint8_t> memory = context->MapBuffer(vertex_buffer_);
  if (memory.empty()) return false;
  std::ranges::copy(bytes, memory.begin());

  // The order follows the pipeline's formats, motion first. The depth is bound as a second colour
  // target, not as a depth buffer.
  context->SetRenderTargets(std::array{motion->target_view(), depth->target_view()});
  context->SetPipelineState(pipeline_);
  context->CommitShaderResources(binding_);
  context->SetVertexBuffer(vertex_buffer_);
  const bool drawn = context->Draw(vertices_.size());
  context->SetRenderTargets({});
  return drawn;
}

bool OverlayMotion::Draw(gfx::RenderDevice* device, gfx::Context* context, gfx::Texture* motion,
                         gfx::Texture* depth, uint32_t width, uint32_t height,
                         OverlayMotionCallback callback) {
  const bool any = !current_.draws.empty();
  if (any && callback) ShowToCallback(callback);
  bool drawn = false;
  if (any && width != 0 && height != 0 && motion && depth && !failed_) {
    BuildVertices(static_cast<float>(width), static_cast<float>(height), *motion);
    drawn = DrawVertices(device, context, motion, depth);
  }
  // Done even when nothing was drawn, so that the next frame is matched with this one and not with
  // an older one. Sorting waits until here because Add appends keys in draw order.
  std::swap(current_, last_);
  std::ranges::sort(last_.by_key);
  current_.Clear();
  vertices_.clear();
  return drawn;
}

}  // namespace prismark
