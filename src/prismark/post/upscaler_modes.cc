// The names of the temporal modes, for the settings and for the log.

#include <algorithm>

#include "prismark/post/upscaler.h"

namespace prismark {
namespace {

using Mode = Upscaler::Mode;
using Provider = Upscaler::Provider;

// The values of the flag are a family's `native`, or its prefix and one of these.
constexpr std::array<std::string_view, 4> kReducedModes{"quality", "balanced", "performance",
                                                        "ultra_performance"};

// Ties a provider's flag values to its display names. FSR has two records with the same provider,
// told apart by `fsr_generation`; the 3 in the DLSS and XeSS records only travels into the
// `Choice`.
struct Family {
  Provider provider;
  int32_t fsr_generation;
  std::string_view native, prefix;
  std::array<const char*, 6> names;  // For each mode, then the family's own.
};

constexpr Family kDlss{Provider::kDlss,
                       3,
                       "dlaa",
                       "dlss_",
                       {"DLAA", "DLSS Quality", "DLSS Balanced", "DLSS Performance",
                        "DLSS Ultra Performance", "DLSS"}};
// The prefixes `fsr4_` and `fsr_` differ in their fourth character, so no text can match both FSR
// families and their order in `ParseChoice` does not matter.
constexpr Family kFsr4{Provider::kFsr,
                       4,
                       "fsr4_native",
                       "fsr4_",
                       {"FSR 4 Native AA", "FSR 4 Quality", "FSR 4 Balanced", "FSR 4 Performance",
                        "FSR 4 Ultra Performance", "FSR 4"}};
constexpr Family kFsr3{Provider::kFsr,
                       3,
                       "fsr_native",
                       "fsr_",
                       {"FSR 3.1 Native AA", "FSR 3.1 Quality", "FSR 3.1 Balanced",
                        "FSR 3.1 Performance", "FSR 3.1 Ultra Performance", "FSR 3.1"}};
constexpr Family kXess{Provider::kXess,
                       3,
                       "xess_native",
                       "xess_",
                       {"XeSS Native AA", "XeSS Quality", "XeSS Balanced", "XeSS Performance",
                        "XeSS Ultra Performance", "XeSS"}};

// TAA has no record and would end up at `kDlss`, so callers must settle it first. For FSR the
// answer follows the static `fsr_generation` at the time of the call.
const Family& FamilyOf(Provider provider) {
  if (provider == Provider::kFsr) return Upscaler::fsr_generation >= 4 ? kFsr4 : kFsr3;
  return provider == Provider::kXess ? kXess : kDlss;
}

std::optional<Mode> ModeIn(const Family& family, std::string_view text) {
  // Must precede the prefix test: `dlaa` does not begin with `dlss_`, and the `native` in
  // `fsr4_native` is not among the reduced modes.
  if (text == family.native) return Mode::kNativeAa;
  if (!text.starts_with(family.prefix)) return std::nullopt;
  const auto found = std::ranges::find(kReducedModes, text.substr(family.prefix.size()));
  if (found == kReducedModes.end()) return std::nullopt;
  // Relies on `kReducedModes` keeping the order of `Mode`, whose value 0 is native.
  // `dlss_balanced` leaves `balanced` at index 1, which gives 2, `kBalanced`.
  return static_cast<Mode>(1 + (found - kReducedModes.begin()));
}

}  // namespace

std::optional<Upscaler::Choice> Upscaler::ParseChoice(std::string_view text) {
  if (text == "taa") return Choice{Mode::kNativeAa, Provider::kTaa, 3};
  for (const Family* family : {&kDlss, &kFsr4, &kFsr3, &kXess}) {
    if (const auto mode = ModeIn(*family, text)) {
      return Choice{*mode, family->provider, family->fsr_generation};
    }
  }
  return std::nullopt;
}

const char* Upscaler::ModeName(Provider provider, Mode mode) {
  if (provider == Provider::kTaa) return "TAA";
  const auto& names = FamilyOf(provider).names;
  // A mode past the last one gets index 5, the family's own name, instead of reading beyond the
  // array.
  return names[std::min(static_cast<size_t>(mode), names.size() - 1)];
}

const char* Upscaler::ProviderName(Provider provider) {
  return provider == Provider::kTaa ? "TAA" : FamilyOf(provider).names.back();
}

}  // namespace prismark
