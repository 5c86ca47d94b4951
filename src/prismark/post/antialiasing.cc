/*
 * Antialiases a finished picture with the mode chosen at `Initialize`, which builds that mode's
 * passes. `Apply` finds or makes a set of textures for the scene's size and format, copies the
 * scene into it, runs the mode's own passes and draws the output pass from the copy to the target.
 * `ParseMode` leaves its quality choice in process-wide variables, so it has to run before the
 * `Initialize` that should use a new SMAA preset.
 */
#include "prismark/post/antialiasing.h"

#include <fmt/format.h>

#include <algorithm>

#include "prismark/post/make_pass.h"
#include "prismark/post/shaders.h"
#include "qor/logging/log_limit.h"

namespace prismark {
namespace {

using Mode = Antialiasing::Mode;
using SmaaPreset = Antialiasing::SmaaPreset;

constexpr float kDefaultCmaaThreshold = 0.07f;
// A set of textures is released once the other has been asked for this often in a row.
constexpr uint64_t kIdleSetUses = 1200;

// Read only while passes are made, because the preset is compiled into the shaders. The CMAA
// threshold below is read at each `Apply` and so takes effect without a new `Initialize`.
SmaaPreset g_smaa_preset = SmaaPreset::kHigh;
float g_cmaa_threshold = kDefaultCmaaThreshold;
// The sets made in the whole process, by every object and every mode, share these messages.
qor::LogLimit g_set_messages{16};

constexpr std::pair<std::string_view, SmaaPreset> kSmaaNames[]{
    {"smaa", SmaaPreset::kHigh},          {"smaa_low", SmaaPreset::kLow},
    {"smaa_medium", SmaaPreset::kMedium}, {"smaa_high", SmaaPreset::kHigh},
    {"smaa_ultra", SmaaPreset::kUltra},
};
constexpr std::pair<std::string_view, float> kCmaaNames[]{
    {"cmaa_low", 0.15f}, {"cmaa_medium", 0.10f}, {"cmaa_ultra", 0.05f}};

template <typename Value, size_t N>
std::optional<Value> Named(const std::pair<std::string_view, Value> (&rows)[N],
                           std::string_view text) {
  for (const auto& [name, value] : rows) {
    if (name == text) return value;
  }
  return std::nullopt;
}

struct AAConstants {
  float texel_width, texel_height, width, height;
};

}  // namespace

Mode Antialiasing::ParseMode(std::string_view text) {
  if (text == "off") return Mode::kOff;
  if (text == "fxaa") return Mode::kFxaa;
  if (text.starts_with("cmaa")) {
    // Any text with this prefix selects CMAA without a warning. "cmaa_high" is not in the table
    // and gets the default 0.07.
    g_cmaa_threshold = Named(kCmaaNames, text).value_or(kDefaultCmaaThreshold);
    return Mode::kCmaa;
  }
  const std::optional<SmaaPreset> preset = Named(kSmaaNames, text);
  if (!preset) QOR_LOG_WARN("[prismark] antialiasing \"{}\" unknown: SMAA", text);
  g_smaa_preset = preset.value_or(SmaaPreset::kHigh);
  return Mode::kSmaa;
}

const char* Antialiasing::ModeName(Mode mode) {
  // Indexed by the value of `Mode`, so the order must follow the enum. A value outside it reads as
  // "off".
  constexpr std::array kNames{"off", "FXAA", "SMAA", "CMAA 2"};
  const size_t index = static_cast<size_t>(mode);
  return kNames[index < kNames.size() ? index : 0];
}

bool Antialiasing::Initialize(gfx::RenderDevice* device, Mode mode) {
  // Dropped first, so that a second call keeps nothing made by the former device or for the former
  // mode.
  passes_ = {};
  sets_ = {};
  device_ = device;
  mode_ = mode;
  if (mode == Mode::kOff) return true;
  if (!CreatePasses()) {
    QOR_LOG_ERROR("[prismark] antialiasing ({}) could not be set up: the image is not antialiased",
                  ModeName(mode));
    // With the mode off, `Apply` returns at once and never touches passes that were only partly
    // made.
    mode_ = Mode::kOff;
    return false;
  }
  QOR_LOG_INFO("[prismark] antialiasing: {}", ModeName(mode));
  return true;
}

bool Antialiasing::CreatePasses() {
  // Made before the passes, since `CreatePass` hands this buffer to each of them.
  passes_.constants =
      device_->CreateConstantBuffer("Prismark antialiasing constants", sizeof(AAConstants));
  if (!passes_.constants) return false;
  if (mode_ == Mode::kSmaa) return CreateSmaaPasses(g_smaa_preset);
  if (mode_ == Mode::kCmaa) return CreateCmaaPasses();
  return CreatePass(passes_.output, "Prismark FXAA", {kFxaaFrag},
                    {{"colorTex", gfx::kLinearClamp}});
}

bool Antialiasing::CreatePass(gfx::FullScreenPass& pass, const char* name,
                              std::vector<std::string_view> source,
                              std::vector<gfx::NamedSampler> samplers) {
  return MakePass(device_, pass,
                  {.name = name,
                   .source = std::move(source),
                   .constants = passes_.constants,
                   .samplers = std::move(samplers),
                   .vertex_shader_name = fmt::format("{} VS", name),
                   .pixel_shader_name = fmt::format("{} PS", name)});
}

bool Antialiasing::CreateTextures(Textures& set, uint32_t width, uint32_t height,
                                  gfx::Format format) {
  set = {};
  gfx::RenewPicture(
      device_, set.input,
      {"Prismark antialiasing input", width, height, format, gfx::Bind::kShaderResource});
  // All or nothing: `EnsureTextures` recognises a set by its input alone, so a half-made set would
  // later be taken for a complete one.
  if (!set.input || (mode_ == Mode::kSmaa && !CreateSmaaTextures(set)) ||
      (mode_ == Mode::kCmaa && !CreateCmaaTextures(set))) {
    set = {};
    return false;
  }
  ++counters_.texture_sets_made;
  if (g_set_messages.Take()) {
    QOR_LOG_INFO(
        "[prismark] antialiasing: textures made for {}x{} images, format {} (D141: two sizes kept)",
        width, height, format);
  }
  return true;
}

Antialiasing::Textures* Antialiasing::EnsureTextures(uint32_t width, uint32_t height,
                                                     gfx::Format format) {
  auto chosen = std::ranges::find_if(sets_, [&](const Textures& set) {
    return set.input && set.input->width() == width && set.input->height() == height &&
           set.input->format() == format;
  });
  if (chosen == sets_.end()) {
    // An empty set has a last use of 0 and is therefore filled before a set in use is replaced.
    chosen = std::ranges::min_element(sets_, {}, &Textures::last_use);
    if (!CreateTextures(*chosen, width, height, format)) return nullptr;
  }
  // Counting starts at 1, which keeps 0 for sets never used.
  chosen->last_use = ++uses_;
  for (Textures& set : sets_) {
    // A set last used at 5 goes at use 1206, when the difference is 1201. The chosen set has a
    // difference of 0 and always stays.
    if (set.input && uses_ - set.last_use > kIdleSetUses) set = {};
  }
  return &*chosen;
}

void Antialiasing::Apply(gfx::Context* context, gfx::Texture* scene, gfx::TextureView* target) {
  if (!target || !scene || mode_ == Mode::kOff) return;
  // Asked before any other work, so that no copy or pass is spent on a picture the output pass
  // cannot draw.
  if (!passes_.output.Prepare({.color = {target->format()}})) return;
  const Textures* set = EnsureTextures(scene->width(), scene->height(), scene->format());
  if (!set) return;

  const auto width = static_cast<float>(scene->width());
  const auto height = static_cast<float>(scene->height());
  if (!context->WriteBuffer(passes_.constants, AAConstants{1 / width, 1 / height, width, height})) {
    return;
  }
  // The target may be a view of the scene itself, and a pass must not sample the image it is
  // drawing to.
  context->CopyTexture(scene, set->input);
  if (mode_ == Mode::kSmaa && !ApplySmaa(context, *set)) return;
  if (mode_ == Mode::kCmaa && !ApplyCmaa(context, *set, g_cmaa_threshold)) return;
  // Adds the draw's result, so a failed draw is not counted as applied.
  counters_.applied += passes_.output.Draw(context, target, {{"colorTex", set->input}});
  context->SetRenderTargets({});
}

}  // namespace prismark
