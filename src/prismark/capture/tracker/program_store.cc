/*
 * Turns a shader load into a pointer to a stored program, copying the microcode only if no match
 * is found. The small `recent_` table is tried before the map, and both end up pointing at the
 * result. Programs live in a deque, where appending leaves existing elements in place, so pointers
 * already handed out stay good.
 */
#include "prismark/capture/tracker/program_store.h"

#include <xxhash.h>

#include <algorithm>

namespace prismark {

const GuestProgram* ProgramStore::Intern(const ShaderLoad& load, std::span<const uint8_t> microcode,
                                         Call call) {
  const uint64_t hash = XXH3_64bits(microcode.data(), microcode.size());
  const auto matches = [&](const GuestProgram* program) {
    return program && program->hash == hash && program->words.size() == load.word_count &&
           program->immediate == load.immediate;
  };
  const GuestProgram*& recent = recent_[hash % recent_.size()];
  if (matches(recent)) return recent;

  // A shader that is loaded both ways in turn must not be copied anew each time.
  const GuestProgram*& known = by_hash_[load.immediate ? ~hash : hash];
  // Null for a new key. If the hash agrees but the size doesn't, the new program takes over the
  // key and the old one stays in the deque.
  if (!matches(known)) {
    GuestProgram& program =
        programs_.emplace_back(GuestProgram{.address = load.address,
                                            .words = std::vector<uint32_t>(load.word_count),
                                            .hash = hash,
                                            .call_name = CallName(call),
                                            .packet = load.packet,
                                            .immediate = load.immediate});
    std::ranges::copy(microcode, reinterpret_cast<uint8_t*>(program.words.data()));
    known = &program;
  }
  return recent = known;
}

}  // namespace prismark
