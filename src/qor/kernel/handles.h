// Between the guest's handles and the kernel's objects.
#pragma once

#include <memory>

#include "qor/kernel/abi/types.h"
#include "qor/kernel/guest_access.h"
#include "qor/system/kernel_state.h"

namespace qor::kernel {

// Null when the handle is not open or names another kind of object.
template <typename T>
std::shared_ptr<T> Lookup(Handle handle) {
  return std::dynamic_pointer_cast<T>(system::kernel_state()->objects().Lookup(handle));
}

// Opens a handle to the object and stores it for the guest.
inline Status Publish(std::shared_ptr<system::KernelObject> object, Ptr<Be<Handle>> output) {
  system::ObjectTable& objects = system::kernel_state()->objects();
  const Handle handle = objects.Add(std::move(object));
  if (Store(output, handle)) return Status::kSuccess;
  objects.Close(handle);
  return Status::kAccessViolation;
}

}  // namespace qor::kernel
