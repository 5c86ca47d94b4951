// With the flag `server`, these hooks play the map rotation and start the hosting service.
#include <mutex>
#include <thread>

#include "qor/app/flags.h"
#include "qor/base/file.h"
#include "qor/base/thread.h"
#include "qor/memory/memory.h"
#include "qor/ppc/guest_call.h"
#include "qor/ppc/guest_memory.h"
#include "qor/ppc/hook.h"
#include "qor/system/kernel_state.h"
#include "varnok/app/info/mode.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/online/hosting/flags.h"
#include "varnok/online/hosting/service.h"
#include "varnok/online/private_match/private_match.h"
#include "varnok/online/server/rotation.h"
#include "varnok/online/server/tick_stats.h"

QOR_DEFINE_STRING(vn_map_rotation, "", "VARNOK",
                  "A dedicated server's maps in turn, separated by commas: wake, guadalcanal, iwo, "
                  "coral (or level paths). Empty: the -level of the command line only");
QOR_DEFINE_DOUBLE(
    vn_round_end_delay, 45, "VARNOK",
    "Seconds between a round's end and the next map of vn_map_rotation (the end of round screen)");

// The game's level change. It takes the record below in r3.
QOR_PPC_FUNC(__imp__sub_823F7168) __attribute__((weak));

namespace varnok {
namespace {

using qor::ppc::GuestCallScope;
using qor::ppc::GuestObject;
using qor::ppc::GuestPointerField;

// The record describes its text by three guest addresses: the first character, one past the last,
// and the end of the storage.
constexpr GuestPointerField kNameBegin{0};
constexpr GuestPointerField kNameEnd{4};
constexpr GuestPointerField kNameStorageEnd{8};

// Never destroyed: the hosting service outlives `main`.
Rotation& TheRotation() {
  // The flag is read once, on the first use from any thread; a later change to it has no effect.
  static Rotation& rotation = *new Rotation(FLAGS_vn_map_rotation.Get());
  return rotation;
}

// The record in which the rotation names its levels to the game.
class LevelNameString {
 public:
  // False when the guest's heap has no room for it yet.
  bool Reserve() {
    std::lock_guard lock(mutex_);
    // One block is allocated, kept and reused for every change. A failed allocation leaves 0, so
    // the next call tries again.
    if (!block_)
      block_ = qor::system::kernel_state()->memory()->SystemHeapAlloc(kBlockSize, /*alignment=*/32);
    return block_ != 0;
  }

  // Needs an earlier Reserve that returned true. Every call overwrites the one record, and a path
  // beyond 100 characters is cut. For "Levels/Coral_sea", 16 characters long, the text begins at
  // block + 16, ends at block + 32, and its storage ends at block + 33.
  uint32_t Fill(uint8_t* base, std::string_view level) const {
    const GuestObject record(base, block_);
    const uint32_t text = block_ + kTextOffset;
    std::fill_n(base + block_, kBlockSize, 0);
    const uint32_t length = level.copy(reinterpret_cast<char*>(base + text), kLongestText);
    record.Set(kNameBegin, text);
    record.Set(kNameEnd, text + length);
    record.Set(kNameStorageEnd, text + length + 1);
    return block_;
  }

 private:
  // The text may fill bytes 16 to 115, which leaves at least 12 of the zeroed bytes behind it as a
  // terminator.
  static constexpr uint32_t kBlockSize = 128, kTextOffset = 16, kLongestText = 100;

  std::mutex mutex_;
  uint32_t block_ = 0;
};

// Initialized at compile time, so it is ready before any hook can run.
constinit LevelNameString g_level_name;

// Empty when the record holds no plausible text.
std::string ReadLevelName(const GuestObject& record) {
  constexpr uint32_t kLongestName = 199;
  const uint32_t begin = record.Follow(kNameBegin).address();
  const uint32_t length = record.Follow(kNameEnd).address() - begin;
  // The subtraction is unsigned: an end before the beginning wraps to a huge length, and the same
  // test refuses it.
  if (begin == 0 || length > kLongestName) return {};
  // Copies the text, so that the name stays valid when the record is written again.
  return {reinterpret_cast<const char*>(record.base() + begin), length};
}

// Without a user data folder it does nothing at all. A failed write is ignored.
void WriteCurrent(std::string_view level) {
  const std::filesystem::path folder = FLAGS_user_data_root.Get();
  if (folder.empty()) return;
  // It is only for an operator's scripts.
  std::ignore =
      qor::WriteFileAtomic(folder / "current_map.txt", fmt::format("{}\n", TitleOf(level)));
  QOR_LOG_INFO("VN rotation: now {}", TitleOf(level));
}

// Handed to hosting::Serve as a callback, so it has to work away from the game's thread.
hosting::GameInfo DescribeGame() {
  const Rotation& rotation = TheRotation();
  return {rotation.RotationTitles(), rotation.CurrentMapTitle(), rotation.NextMapTitle(),
          TickRate()};
}

void GmHostStart() {
  // An empty backend means no hosting. The decision falls on the first server tick and is not
  // repeated.
  if (FLAGS_vn_gm_backend.Is("")) return;
  QOR_LOG_INFO("VN GM host: starting (backend {}, players reach {}, {})", FLAGS_vn_gm_backend.Get(),
               FLAGS_vn_gm_listen.Get(), FLAGS_vn_gm_listed.Get() ? "listed" : "not listed");
  StartLanBackend();
  std::thread([] {
    qor::thread::set_current_thread_name("GM host");
    // Nothing joins this thread, so whatever the callback uses has to live until the process ends.
    hosting::Serve(DescribeGame);
  }).detach();
}

void ChangeLevelIfDue(PPCContext& ctx, uint8_t* base) {
  const auto now = qor::Clock::now();
  // The block is reserved before Advance, because Advance cannot be undone. If the guest's heap is
  // full, the change stays due and the next tick tries again.
  if (!TheRotation().IsChangeDue(now) || !g_level_name.Reserve()) return;
  const std::optional<std::string> next = TheRotation().Advance(now);
  if (!next) return;
  // Calls the game's function itself rather than the hook, so Judge does not rule on our own
  // change.
  GuestCallScope(ctx, base).Call(__imp__sub_823F7168, g_level_name.Fill(base, *next), 1);
  NoteLevelChange();
  QOR_LOG_INFO("VN rotation: changing level to {} ({}), the pause between rounds over",
               TitleOf(*next), *next);
  WriteCurrent(*next);
}

void ReplaceLevelChange(PPCContext& ctx, uint8_t* base, std::string_view level) {
  // The tick hook may have made the change meanwhile.
  const std::optional<std::string> next = TheRotation().Advance(qor::Clock::now());
  // The change has then been made elsewhere, and the game's request is dropped without a call.
  if (!next) return;
  QOR_LOG_INFO(
      "VN rotation: the game restarts {} after the round's end (lr {:08X}): {} ({}) instead",
      TitleOrUnknown(level), static_cast<uint32_t>(ctx.lr), TitleOf(*next), *next);
  const uint32_t result =
      GuestCallScope(ctx, base).Call(__imp__sub_823F7168, g_level_name.Fill(base, *next));
  // The game's code waits for a result in r3, so the replacement's is passed on, sign-extended:
  // 0xFFFFFFFF becomes -1.
  ctx.r3.s64 = static_cast<int32_t>(result);
  NoteLevelChange();
  WriteCurrent(*next);
}

}  // namespace

// The end of a round.
QOR_HOOK(sub_82413900) {
  __imp__sub_82413900(ctx, base);
  // Runs after the game's own handling, so the pause is counted from there. With the default, the
  // next map is due 45 s later.
  if (FLAGS_server.Get()) TheRotation().EndRound(FLAGS_vn_round_end_delay.Get(), qor::Clock::now());
}

// Each change that the game starts is judged before it happens. The link register tells where the
// call came from, which is how Judge knows the automatic restart. Ignoring means returning without
// calling the game's function.
QOR_HOOK(sub_823F7168) {
  if (!FLAGS_server.Get()) return __imp__sub_823F7168(ctx, base);
  const std::string level = ReadLevelName({base, ctx.r3.u32});
  const uint32_t return_address = ctx.lr;
  const Rotation::Verdict verdict = TheRotation().Judge(level, return_address, qor::Clock::now());
  if (verdict == Rotation::Verdict::kIgnore) return;
  // Without room for the name, the game's own change goes ahead below. The rotation has not
  // advanced, so its change is still due at the next tick.
  if (verdict == Rotation::Verdict::kReplace && g_level_name.Reserve())
    return ReplaceLevelChange(ctx, base, level);
  QOR_LOG_INFO("VN rotation: the game changes the level to {} (lr {:08X})",
               level.empty() ? "its own" : level, return_address);
  __imp__sub_823F7168(ctx, base);
}

// The game server's tick.
QOR_HOOK(sub_824123F0) {
  const auto start = qor::Clock::now();
  __imp__sub_824123F0(ctx, base);
  if (!FLAGS_server.Get()) return;
  static TickStats stats;
  // Taken before the rest of this hook, so that the statistics cover the game's tick alone.
  const auto end = qor::Clock::now();
  stats.NoteServerTick(end - start, end);
  ModernModeTick(base);
  static std::once_flag hosting_decided;
  std::call_once(hosting_decided, GmHostStart);
  // Only the first tick with a rotation gets a level here. It is recorded as running and written
  // to the file, but no level change is made. It comes before ChangeLevelIfDue, which would
  // otherwise write a later map first.
  if (const std::optional<std::string> first = TheRotation().Start()) WriteCurrent(*first);
  ChangeLevelIfDue(ctx, base);
}

}  // namespace varnok
