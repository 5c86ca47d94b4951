#pragma once

#include <string>

#include "prismark/gfx/pass.h"
#include "qor/logging/log.h"

namespace prismark {

inline void LogNoPipeline(std::string_view pass) {
  QOR_LOG_ERROR("[prismark] {}: no pipeline", pass);
}

// Both make the pass, and log under its name when it gets no pipeline, now or for a later format.
inline bool MakePass(gfx::RenderDevice* device, gfx::FullScreenPass& pass, gfx::PassDesc desc) {
  desc.on_no_pipeline = [name = desc.name](const gfx::TargetFormats&) { LogNoPipeline(name); };
  return pass.Initialize(device, desc);
}

inline bool MakePass(gfx::RenderDevice* device, gfx::ComputePass& pass, const gfx::PassDesc& desc) {
  if (!pass.Initialize(device, desc)) LogNoPipeline(desc.name);
  return static_cast<bool>(pass);
}

}  // namespace prismark
