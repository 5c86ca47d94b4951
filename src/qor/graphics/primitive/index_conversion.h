// Turns guest indexes into indexes that a host can draw. Unless asked otherwise, values keep the
// guest's byte order, which vertex shaders undo anyway.
#pragma once

#include <cstdint>

#include "qor/graphics/draw/guest_indexes.h"
#include "qor/graphics/guest/xenos.h"

namespace qor::graphics {

enum class TopologyChange : uint8_t { kNone, kFanToList, kLoopToStrip, kQuadsToList };

// The host indexes that stand for `count` guest indexes without a reset among them.
uint32_t GetConvertedIndexCount(TopologyChange change, uint32_t count);

// Everything but the guest's memory that the outcome of a conversion depends on.
struct IndexConversionKey : GuestIndexes {
  TopologyChange change = TopologyChange::kNone;
  // The host takes only 24 bits of a 32-bit index, and so needs them in its own byte order.
  bool to_host_order = false;

  bool operator==(const IndexConversionKey&) const = default;
};

struct IndexConversionPlan {
  // False when the host can read the guest's indexes as they are.
  bool needs_copy = false;
  // The host's indexes hold its reset index, which is all ones.
  bool host_reset = false;
  xenos::IndexFormat host_format = {};
  uint32_t host_count = 0;
  // The guest's indexes hold its reset index.
  bool guest_reset = false;
};

// `guest` points to the key's indexes, aligned to their size.
IndexConversionPlan PlanIndexConversion(const IndexConversionKey& key, const void* guest);

// Writes exactly the plan's number of indexes, even when the guest has changed its own since.
void ConvertIndexes(const IndexConversionKey& key, const IndexConversionPlan& plan,
                    const void* guest, void* host);

}  // namespace qor::graphics
