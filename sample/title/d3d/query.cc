/*
 * Counts the samples that pass the depth test, using a record in physical memory that the GPU
 * fills in. QueryIssue writes the packets and notes a fence, and QueryGetData reads the count once
 * that fence has passed.
 */
#include "sample/title/base/fixed_address.h"
#include "sample/title/d3d/commands.h"

namespace sample::d3d {

Query CreateQuery(Device* device) {
  void* counts = AllocatePhysical(sizeof(xenos::SampleCounts));
  return {device, static_cast<xenos::SampleCounts*>(memset(counts, 0, sizeof(xenos::SampleCounts))),
          0};
}

ROUTINE_AT(0x82173830, void, QueryIssue)(Query* query, uint32_t flags) {
  constexpr uint32_t kDepthPassesDoneEvent = 21;
  Device* device = query->device;
  const uint32_t record = PhysicalAddress(query->counts);
  Reserve(device);
  SetRegister(device, regno::RB_SAMPLE_COUNT_ADDR, record);
  // The event uses the record's address, so the register has to be written before it.
  FlushRegisters(device);
  // The GPU sets the marker itself: it may not have reached the query's beginning yet.
  WriteCommand(device, pm4::Opcode::MEM_WRITE, record + offsetof(xenos::SampleCounts, z_pass),
               flags & kQueryEnd ? xenos::kQueryEndMarker : 0);
  WriteCommand(device, pm4::Opcode::EVENT_WRITE_ZPD, kDepthPassesDoneEvent);
  query->fence = NextFence();
}

ROUTINE_AT(0x82173AB8, bool, QueryGetData)
(Query* query, uint32_t* samples, uint32_t, uint32_t flags) {
  if (flags & kQueryWait) WaitForFence(query->device, query->fence);
  const uint32_t passed = query->counts->z_pass[0];
  // A passed fence is not enough: while the end marker is still in place, the count has not been
  // written.
  if (!HasPassed(query->fence) || passed == xenos::kQueryEndMarker) return false;
  *samples = __builtin_bswap32(passed);
  return true;
}

}  // namespace sample::d3d
