#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "prismark/draw/vertex_constants.h"

namespace qor::graphics {
class RegisterFile;
}

namespace prismark {

// A model that carries lamps is known by its number of indexes.
struct NightModelKey {
  uint32_t index_count = 0;
  // The first of the three vertex constants that hold its world matrix.
  uint32_t world_register = 0;
};

struct ModelLampWatch {
  std::span<const NightModelKey> models;
  std::function<void(uint32_t index_count, const Mat4d& world)> report;

  bool on() const { return report && !models.empty(); }
  // Reports an indexed draw that is one of the models and has a rigid world matrix. `constants`
  // serve PMX_MODEL_LAMP_DUMP.
  void Offer(uint32_t index_count, const qor::graphics::RegisterFile& regs,
             const VertexConstants& constants) const;
};

}  // namespace prismark
