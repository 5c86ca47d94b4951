/*
 * Gives the guest its threads, events, waits, handle management and performance counter, by
 * forwarding to the kernel state and the system objects. Calls on a handle look the object up by
 * type and report kInvalidHandle when that finds nothing. New threads and events reach the guest
 * through Publish, which stores their handle. ObReferenceObjectByHandle turns a handle into an
 * object reference, which KeSetEvent accepts and ObDereferenceObject gives back.
 */
#include <chrono>
#include <thread>

#include "qor/kernel/abi/exports.h"
#include "qor/kernel/handles.h"
#include "qor/system/function_dispatcher.h"
#include "qor/system/guest_clock.h"
#include "qor/system/guest_thread.h"
#include "qor/system/waitable.h"

namespace qor::kernel::exports {
namespace {

using system::Event;
using system::GuestThread;
using system::kernel_state;

// A null object, left by a failed lookup or cast, yields kInvalidHandle and the operation is not
// called.
template <typename T>
Status Apply(const std::shared_ptr<T>& object, void (T::*operation)()) {
  if (!object) return Status::kInvalidHandle;
  ((*object).*operation)();
  return Status::kSuccess;
}

}  // namespace

uint32_t KeGetCurrentProcessType() { return kProcessTypeTitle; }

void KeQueryPerformanceCounter(Ptr<Be<uint64_t>> ticks) {
  Store(ticks, chrono::Clock::QueryGuestTickCount());
}

uint32_t KeQueryPerformanceFrequency() { return chrono::Clock::kGuestTicksPerSecond; }

Status ExCreateThread(Ptr<Be<Handle>> thread, uint32_t stack_size, Ptr<ThreadRoutine> routine,
                      Ptr<void> argument, uint32_t flags) {
  PPCFunc* function = kernel_state()->function_dispatcher()->GetFunction(routine.address());
  const bool suspended = flags & kCreateSuspended;
  // Nobody could resume a thread without a handle.
  if (!function || (suspended && !thread)) return Status::kInvalidParameter;
  // The new thread does not run until Resume below. That leaves time to store its handle first, so
  // the guest routine cannot start before its creator's handle variable is filled.
  const auto created = kernel_state()->CreateThread(
      {.function = function, .argument = argument.address(), .stack_size = stack_size});
  if (!created) return Status::kNoMemory;

  const Status status = thread ? Publish(created, thread) : Status::kSuccess;
  if (status != Status::kSuccess) {
    // The handle could not be delivered, so the thread is ended without having been resumed.
    created->Terminate();
  } else if (!suspended) {
    created->Resume();
  }
  return status;
}

Status NtResumeThread(Handle thread) {
  return Apply(Lookup<GuestThread>(thread), &GuestThread::Resume);
}

void KeDelayExecutionThread(uint32_t microseconds) {
  if (microseconds == 0) return std::this_thread::yield();
  // Nobody else can reach this local event to set it, so the wait works as a sleep, but one that
  // also takes the kernel's termination object, which sleep_for could not.
  Event never(Event::Reset::kManual);
  never.Wait(std::chrono::microseconds(microseconds), kernel_state()->termination());
}

Status NtCreateEvent(Ptr<Be<Handle>> event, EventReset reset, uint32_t signalled) {
  auto created = std::make_shared<Event>(reset == EventReset::kManual ? Event::Reset::kManual
                                                                      : Event::Reset::kAutomatic);
  // Set before the handle is published, so that no other thread can find the event still
  // unsignalled.
  if (signalled) created->Set();
  return Publish(std::move(created), event);
}

Status NtSetEvent(Handle event) { return Apply(Lookup<Event>(event), &Event::Set); }

Status NtClearEvent(Handle event) { return Apply(Lookup<Event>(event), &Event::Clear); }

Status NtWaitForSingleObject(Handle object, uint32_t milliseconds) {
  const auto waitable = Lookup<system::Waitable>(object);
  if (!waitable) return Status::kInvalidHandle;
  // Left at its default for kWaitForever. Zero milliseconds is an ordinary timeout of no length,
  // not an endless wait.
  system::Timeout timeout;
  if (milliseconds != kWaitForever) timeout = std::chrono::milliseconds(milliseconds);
  return waitable->Wait(timeout, kernel_state()->termination()) ? Status::kSuccess
                                                                : Status::kTimeout;
}

Status NtClose(Handle object) {
  return kernel_state()->objects().Close(object) ? Status::kSuccess : Status::kInvalidHandle;
}

Status ObReferenceObjectByHandle(Handle handle, Ptr<Ptr<ReferencedObject>> object) {
  system::ObjectTable& objects = kernel_state()->objects();
  const auto reference = objects.AddReference(handle);
  if (!reference) return Status::kInvalidHandle;
  if (Store(object, Ptr<ReferencedObject>(*reference))) return Status::kSuccess;
  // The guest never received the reference and so could not release it; without this the object
  // would stay referenced.
  objects.ReleaseReference(*reference);
  return Status::kAccessViolation;
}

Status ObDereferenceObject(Ptr<ReferencedObject> object) {
  return kernel_state()->objects().ReleaseReference(object.address()) ? Status::kSuccess
                                                                      : Status::kInvalidHandle;
}

Status KeSetEvent(Ptr<ReferencedObject> event) {
  const auto object = kernel_state()->objects().LookupReference(event.address());
  // A reference can belong to an object of another kind. The cast then gives null, which Apply
  // reports as kInvalidHandle.
  return Apply(std::dynamic_pointer_cast<Event>(object), &Event::Set);
}

}  // namespace qor::kernel::exports
