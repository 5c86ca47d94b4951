/*
 * Turns simple solids into triangles of a mesh. A pen carries a transform and a colour, and
 * derived pens are copies that still write to the same mesh, which must outlive them. Boxes become
 * lofts, and lofts and lumps become flat polygons with vertices of their own, while rods become
 * lathes, which share vertices around the axis to look smooth. AddVertex is where shapes leave the
 * pen's space for the mesh's.
 */
#include "sample/tools/bake_scene/mesh.h"

#include <algorithm>
#include <array>

#include "sample/maths/noise.h"

namespace sample {
namespace {

constexpr float kGrainSize = 3;

// Counter-clockwise as seen from behind.
std::array<Vec3, 8> Outline(const Pen::Section& section) {
  const auto [z, half, bottom, top, bevel] = section;
  // A half width of 1 from 0 to 2 with a bevel of 0.5 gives an inner of 0.5 and a cut of 0.5. With
  // a bevel of 0, neighbouring corners coincide in pairs.
  const float inner = half * (1 - bevel), cut = (top - bottom) / 2 * bevel;
  return {{{half, bottom + cut, z},
           {half, top - cut, z},
           {inner, top, z},
           {-inner, top, z},
           {-half, top - cut, z},
           {-half, bottom + cut, z},
           {-inner, bottom, z},
           {inner, bottom, z}}};
}

Vec3 Around(uint32_t step, uint32_t sides) {
  // The remainder makes the last step land exactly on the first, so a closed shape has no gap from
  // rounding.
  const float angle = 2 * kPi * (step % sides) / sides;
  return {Sin(angle), 0, Cos(angle)};
}

}  // namespace

Pen Pen::At(const Transform& transform) const {
  Pen pen = *this;
  // The new transform applies first, so it is given in this pen's space and not in the mesh's.
  pen.transform_ = transform_ * transform;
  return pen;
}

Pen Pen::In(Vec3 color) const {
  Pen pen = *this;
  pen.color_ = color;
  return pen;
}

uint32_t Pen::AddVertex(Vec3 position, Vec3 normal) const {
  const auto [right, up, back, origin] = transform_;
  // Cross products of the axes keep normals perpendicular under uneven scaling. With z scaled by
  // 0.65, the normal (1, 0, 1) becomes (0.65, 0, 1) before it is normalized.
  const Vec3 turned =
      Cross(up, back) * normal.x + Cross(back, right) * normal.y + Cross(right, up) * normal.z;
  const Vec3 offset = transform_.Turn(position) * (1 / kGrainSize);
  mesh_->vertices.push_back({transform_.Apply(position), Normalize(turned), color_,
                             offset.x + 0.6f * offset.z, offset.y + 0.7f * offset.z});
  return mesh_->vertices.size() - 1;
}

void Pen::Polygon(std::span<const Vec3> corners) const {
  Vec3 normal;
  for (size_t i = 2; i < corners.size(); ++i) {
    normal = normal + Cross(corners[i - 1] - corners[0], corners[i] - corners[0]);
  }
  // Drops polygons without area, which Loft produces for unbevelled corners and Lump at its poles.
  if (Length(normal) < 1e-9f) return;
  const uint32_t first = mesh_->vertices.size();
  for (const Vec3 corner : corners) {
    const uint32_t last = AddVertex(corner, normal);
    // A fan around the first corner: four corners give 0, 1, 2 and 0, 2, 3.
    if (last >= first + 2) mesh_->indexes.insert(mesh_->indexes.end(), {first, last - 1, last});
  }
}

void Pen::Leaf(Vec3 a, Vec3 b, Vec3 c) const {
  Vec3 normal = Normalize(Cross(b - a, c - a));
  normal = (normal.y < 0 ? -normal : normal) + Vec3{0, 0.6f, 0};
  const uint32_t i = AddVertex(a, normal), j = AddVertex(b, normal), k = AddVertex(c, normal);
  // The same three vertices in both windings, so both sides share the upward normal.
  mesh_->indexes.insert(mesh_->indexes.end(), {i, j, k, i, k, j});
}

void Pen::Box(Vec3 low, Vec3 high) const {
  const float half = (high.x - low.x) / 2;
  // A section is centred on x = 0, so the pen moves instead: x from 1 to 5 becomes a half width of
  // 2 around 3.
  Moved({low.x + half, 0, 0}).Loft({{low.z, half, low.y, high.y}, {high.z, half, low.y, high.y}});
}

void Pen::Loft(std::initializer_list<Section> sections) const {
  const auto cap = [this](const Section& section, bool is_front) {
    std::vector<Vec3> corners;
    const auto outline = Outline(section);
    for (size_t i = 0; i < outline.size(); i += section.bevel == 0 ? 2 : 1) {
      corners.push_back(outline[i]);
    }
    // Outline runs counter-clockwise from behind, so the front cap has to run the other way to
    // face outwards.
    if (is_front) std::ranges::reverse(corners);
    Polygon(corners);
  };
  cap(*sections.begin(), true);
  for (const Section* section = sections.begin() + 1; section != sections.end(); ++section) {
    const auto front = Outline(section[-1]), rear = Outline(*section);
    for (size_t i = 0; i < front.size(); ++i) {
      const size_t next = (i + 1) % front.size();
      Polygon({front[i], front[next], rear[next], rear[i]});
    }
  }
  cap(sections.end()[-1], false);
}

void Pen::Lathe(std::initializer_list<Ring> rings, uint32_t sides) const {
  // A ring of radius 0 at each end closes the body. Where the shape already ends in a point, the
  // extra band has no size and is skipped below.
  std::vector<Ring> closed{{rings.begin()->y, 0}};
  closed.insert(closed.end(), rings);
  closed.push_back({closed.back().y, 0});
  for (size_t i = 1; i < closed.size(); ++i) {
    const Ring low = closed[i - 1], high = closed[i];
    if (low.radius == 0 && high.radius == 0) continue;
    const uint32_t first = mesh_->vertices.size();
    for (uint32_t step = 0; step < sides; ++step) {
      const Vec3 out = Around(step, sides);
      // Perpendicular to the slope of the band: from radius 1 to 0 over a height of 1, it leans
      // equally outwards and up. Bands do not share vertices, so the edges between them stay
      // sharp.
      const Vec3 normal = out * (high.y - low.y) + Vec3{0, low.radius - high.radius, 0};
      const uint32_t at = AddVertex(out * low.radius + Vec3{0, low.y, 0}, normal);
      AddVertex(out * high.radius + Vec3{0, high.y, 0}, normal);
      const uint32_t next = first + 2 * ((step + 1) % sides);
      if (low.radius > 0) mesh_->indexes.insert(mesh_->indexes.end(), {at, next, next + 1});
      if (high.radius > 0) mesh_->indexes.insert(mesh_->indexes.end(), {at, next + 1, at + 1});
    }
  }
}

void Pen::Rod(Vec3 from, Vec3 to, float radius, uint32_t sides) const {
  const Vec3 along = Normalize(to - from);
  // The helper axis must not be parallel to the rod, or the cross product would vanish; steep rods
  // therefore use z. The two ends must differ.
  const Vec3 across = Normalize(Cross(along, Abs(along.y) > 0.9f ? Vec3{0, 0, 1} : Vec3{0, 1, 0}));
  At({across, along, Cross(across, along), from})
      .Lathe({{0, radius}, {Length(to - from), radius}}, sides);
}

void Pen::Lump(uint32_t seed, float roughness, uint32_t rings) const {
  const uint32_t sides = 2 * rings - 1;
  const auto point = [&](uint32_t ring, uint32_t step) {
    const float latitude = kPi * ring / rings;
    // Each ring is turned by half a side against the one below, and a pole is one place for all
    // steps. Neighbouring triangles thus ask for the same random radius and leave no cracks.
    const uint32_t place = ring % rings == 0 ? 0 : 2 * (step % sides) + ring;
    const float radius = 1 + roughness * (2 * Random(seed, 64 * ring + place) - 1);
    return (Around(place, 2 * sides) * Sin(latitude) + Vec3{0, -Cos(latitude), 0}) * radius;
  };
  for (uint32_t ring = 0; ring < rings; ++ring) {
    const Pen pen = In(color_ * Mix(0.72f, 1.08f, (ring + 0.5f) / rings));
    for (uint32_t step = 0; step < sides; ++step) {
      pen.Polygon({point(ring, step), point(ring, step + 1), point(ring + 1, step)});
      pen.Polygon({point(ring, step + 1), point(ring + 1, step + 1), point(ring + 1, step)});
    }
  }
}

}  // namespace sample
