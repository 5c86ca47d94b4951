# Shared by the scripts beside this folder; source it.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What is fetched and built once for all checkouts. cmake/Dependencies.cmake names the same folder.
cache=${VN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/varnok-ostrel-build}
newer_driver=$cache/newer-driver
# The validation layer that came with it, which the tests use on either driver.
newer_layer=$newer_driver/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json

say() { printf '%s\n' "$*" >&2; }

die() {
  say "error: $*"
  exit 1
}

# build PRESET [TARGET...]: sets the machine up, then configures and builds in build/PRESET.
build() {
  local preset=$1
  shift
  "$root/scripts/setup"
  [ -f "$root/build/$preset/build.ninja" ] || cmake -S "$root" --preset "$preset"
  cmake --build "$root/build/$preset" --target "${@:-all}"
}
