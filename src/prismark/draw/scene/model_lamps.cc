/*
 * Recognises draws of the listed models by their index count and reports the world matrix of those
 * that pass the orthonormality test, read straight from the vertex constants.
 */
#include "prismark/draw/scene/model_lamps.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "qor/base/environment.h"
#include "qor/graphics/guest/register_file.h"
#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

namespace prismark {
namespace {

using Rows = std::array<Float4, 3>;

bool IsOrthonormal(const Rows& rows) {
  constexpr double kTolerance = 0.02;
  for (size_t a = 0; a < rows.size(); ++a) {
    for (size_t b = a; b < rows.size(); ++b) {
      // The diagonal must be 1 and the rest 0, within 0.02: a scale of 1.05 gives 1.1025 and
      // fails. Written as a negated `<=` so that NaN fails too.
      if (!(std::abs(Dot3(rows[a], rows[b]) - (a == b)) <= kTolerance)) return false;
    }
  }
  return true;
}

void Dump(uint32_t index_count, const VertexConstants& constants) {
  // The variable is read at the first call only.
  static qor::LogLimit dumps(qor::GetEnv("PMX_MODEL_LAMP_DUMP") ? 2 : 0);
  if (!dumps.Take()) return;
  std::string registers, values;
  for (uint32_t i = 0; i < constants.size(); ++i) {
    registers += fmt::format(" {}", constants.registers[i]);
    values +=
        fmt::format(" c{} {:.3f};", constants.registers[i], fmt::join(constants.values[i], " "));
  }
  QOR_LOG_INFO("[prismark] model lamps test: {} indices, VS registers used:{}; constants:{}",
               index_count, registers, values);
}

}  // namespace

void ModelLampWatch::Offer(uint32_t index_count, const qor::graphics::RegisterFile& regs,
                           const VertexConstants& constants) const {
  // The matrix takes three registers, so a later start would read past the stage's constants.
  constexpr uint32_t kLastFirstRow = qor::graphics::xenos::kFloatConstantsPerStage - 3;
  const auto model = std::ranges::find(models, index_count, &NightModelKey::index_count);
  if (model == models.end() || model->world_register > kLastFirstRow) return;
  Dump(index_count, constants);
  const auto rows = regs.Get<Rows>(qor::graphics::regno::FloatConstant(model->world_register));
  // An empty `report` would throw here, so callers must check `on` first.
  if (IsOrthonormal(rows)) report(index_count, AffineFromRows(rows));
}

}  // namespace prismark
