#pragma once

#include <cstdint>

namespace qor::memory {

struct Fault {
  uint8_t* address;
  bool is_write;
};

// Offered every host access violation, on the thread that caused it, while it is registered.
class FaultListener {
 public:
  // True when the cause is removed and the access can be repeated.
  virtual bool OnFault(const Fault& fault) = 0;

 protected:
  ~FaultListener() = default;
};

// Installs the process's handler of access violations; later calls do nothing. A fault that neither
// a listener nor a guarded copy explains goes to the handler that was there before.
void InstallFaultHandler();

// False when there are too many listeners. Installs the handler.
bool AddFaultListener(FaultListener* listener);
void RemoveFaultListener(FaultListener* listener);

}  // namespace qor::memory
