/*
 * Defines unregistered copies of the shared flags at their initial values; a refresh then looks
 * each one up in the registry by name and parses its text.
 */
#include "qor/graphics/flags/mirror/flag_mirror.h"

#include "qor/cvar/registry.h"
#include "qor/graphics/flags/flags.h"

#define QOR_GPU_DEFINE_MIRROR(kind, name, initial, ...) \
  constinit decltype(FLAGS_##name) FLAGS_##name{initial};
QOR_GPU_SHARED_FLAGS(QOR_GPU_DEFINE_MIRROR)

namespace qor::graphics {
namespace {

template <typename T>
void Refresh(cvar::Flag<T>& mirror, std::string_view name) {
  T value{};
  // When nothing can be parsed, the mirror keeps its last value.
  if (cvar::FromText(cvar::GetFlagByName(name), value)) mirror.Set(value);
}

}  // namespace

void RefreshMirroredFlags() {
#define QOR_GPU_REFRESH_MIRROR(kind, name, ...) Refresh(FLAGS_##name, #name);
  QOR_GPU_SHARED_FLAGS(QOR_GPU_REFRESH_MIRROR)
}

}  // namespace qor::graphics
