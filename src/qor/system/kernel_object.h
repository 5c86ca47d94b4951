#pragma once

namespace qor::system {

// Something that the guest holds a handle to. Shared between the object table and the calls that
// are using it.
class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  // The handle was closed or the title is being terminated: input and output that is under way must
  // end. May be called more than once.
  virtual void CancelIo() {}
};

}  // namespace qor::system
