// Cases that need the newer software Vulkan driver. That driver runs under a dynamic loader and
// libraries of its own (scripts/with-newer-driver), so a process cannot switch to it once started.
#pragma once

#include <string>

namespace test {

// scripts/with-newer-driver, which runs the program named after it on the newer driver.
std::string NewerDriverLauncher();
// Whether the newer driver is installed.
bool HasTheNewerDriver();
// Whether this process was started on the newer driver, through that driver's own loader.
bool OnTheNewerDriver();

// Called first in the body of a case that needs the newer driver. On that driver it returns true
// and the case goes on here. Elsewhere it runs the same case in a child on the newer driver and
// returns false, and the case returns: the child's verdict is the case's, a failure failing it
// with the child's output, and a skip, or the driver's absence, skipping it.
bool RunHereOnTheNewerDriver();

}  // namespace test
