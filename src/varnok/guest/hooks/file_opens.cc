// Tells the level watcher of every file that the game opens.

#include "qor/kernel/abi/core.h"
#include "qor/kernel/guest_access.h"
#include "qor/ppc/hook.h"
#include "varnok/files/level/level_watcher.h"

namespace varnok {
namespace {

using qor::kernel::ObjectAttributes;
using qor::kernel::Ptr;

constexpr uint16_t kLongestPath = 400;

template <typename T>
bool IsPlausible(Ptr<T> pointer) {
  return pointer.address() >= 0x10000 && pointer.address() < 0xF0000000;
}

template <typename T>
auto LoadIfPlausible(Ptr<T> pointer) {
  return IsPlausible(pointer) ? qor::kernel::Load(pointer) : std::nullopt;
}

// Both calls take the file's attributes as their third argument.
void NoteOpen(const PPCContext& ctx) {
  const auto attributes = LoadIfPlausible(Ptr<const ObjectAttributes>(ctx.r5.u32));
  const auto name = attributes ? LoadIfPlausible(attributes->name) : std::nullopt;
  if (!name || name->length > kLongestPath || !IsPlausible(name->text)) return;
  if (const auto path = qor::kernel::LoadText(name->text, name->length)) NoteOpenedFile(*path);
}

}  // namespace
}  // namespace varnok

QOR_DEFINE_IMPORT(NtCreateFile) {
  varnok::NoteOpen(ctx);
  QOR_RUNTIME_IMPORT(NtCreateFile)(ctx, base);
}

QOR_DEFINE_IMPORT(NtOpenFile) {
  varnok::NoteOpen(ctx);
  QOR_RUNTIME_IMPORT(NtOpenFile)(ctx, base);
}
