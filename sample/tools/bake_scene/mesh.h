#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "sample/scene_pack/scene_pack.h"
#include "sample/tools/texture/image.h"

namespace sample {

// Triangles whose fronts are counter-clockwise.
struct Mesh {
  struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec3 color;
    float u, v;
    float sunlight = 1;
  };

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indexes;
};

// Adds shapes to a mesh, in a space and a colour that derived pens change:
//   pen.Moved({0, 2, 0}).In(0xC04020).Box({-1, 0, -1}, {1, 1, 1});
class Pen {
 public:
  explicit Pen(Mesh& mesh) : mesh_(&mesh) {}

  Pen At(const Transform& transform) const;
  Pen Moved(Vec3 position) const { return At(Pose(position)); }
  Pen In(Vec3 color) const;
  Pen In(uint32_t code) const { return In(Rgb(code)); }

  // Flat and convex.
  void Polygon(std::span<const Vec3> corners) const;
  void Polygon(std::initializer_list<Vec3> corners) const { Polygon(std::span(corners)); }
  // Seen from both sides, and lit as if it lay flat.
  void Leaf(Vec3 a, Vec3 b, Vec3 c) const;

  void Box(Vec3 low, Vec3 high) const;

  // A cut across the z axis: a rectangle whose corners are taken off by `bevel`, from 0 to 1.
  struct Section {
    float z, half_width, bottom, top, bevel = 0;
  };
  // A closed body through sections of rising z.
  void Loft(std::initializer_list<Section> sections) const;

  struct Ring {
    float y, radius;
  };
  // A closed body around the y axis through rings of rising y, smooth around it.
  void Lathe(std::initializer_list<Ring> rings, uint32_t sides = 12) const;
  void Rod(Vec3 from, Vec3 to, float radius, uint32_t sides = 8) const;

  // A faceted ball of radius 1, dented by `roughness` and darker below.
  void Lump(uint32_t seed, float roughness, uint32_t rings = 4) const;

 private:
  uint32_t AddVertex(Vec3 position, Vec3 normal) const;

  Mesh* mesh_;
  Transform transform_;
  Vec3 color_{1, 1, 1};
};

}  // namespace sample
