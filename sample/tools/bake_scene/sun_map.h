#pragma once

#include <vector>

#include "sample/maths/maths.h"

namespace sample {

// The island as the sun sees it, for the shadows that are painted in.
class SunMap {
 public:
  SunMap();

  void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
  // The share of sunlight that arrives at the point.
  float Sunlight(Vec3 point) const;

 private:
  // Texels across and down, and metres towards the sun.
  Vec3 Project(Vec3 point) const;

  Vec3 right_, up_;
  std::vector<float> nearest_;
};

}  // namespace sample
