// Cases that need the newer software Vulkan driver, and the newest validation layer, which came
// with it. Both run under a dynamic loader and libraries of their own (scripts/with-newer-driver),
// so a process cannot switch to them once started.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace test {

// scripts/with-newer-driver, which runs the program named after it on the newer driver.
std::string NewerDriverLauncher();
// Whether the newer driver is installed.
bool HasTheNewerDriver();
// Whether this process runs under the newer driver's loader and libraries, on either driver.
bool UnderTheNewerLoader();
// Whether this process was started on the newer driver, through that driver's own loader.
bool OnTheNewerDriver();
// This program's file. Under the newer loader the process's executable is that loader.
std::string OwnProgram();

// The drivers that a program may be started on: the system's own, which a player without a GPU
// has, and the newer one.
enum class Driver { kSystem, kNewer };
void PrintTo(Driver driver, std::ostream* out);
// What starts a program on `driver` under the newest validation layer that setup installed,
// ahead of the program's path. The program's folder is the test's own: the newer loader is copied
// into it, so that the program finds its files beside its executable as it does when it starts
// by itself.
std::vector<std::string> NewestLayerLauncher(Driver driver);

// Called first in the body of a case that needs the newer driver. On that driver it returns true
// and the case goes on here. Elsewhere it runs the same case in a child on the newer driver and
// returns false, and the case returns: the child's verdict is the case's, a failure failing it
// with the child's output, and a skip, or the driver's absence, skipping it.
bool RunHereOnTheNewerDriver();

// Starts this program anew, with its arguments, under the newer loader and libraries on the
// system's driver, so that the newest validation layer checks what it does there too. Called
// before main by the supports whose devices run under validation. Returns where the process
// already runs under that loader, and where setup could not fetch the newer layer, which the
// system's own layer then stands in for.
void RestartUnderTheNewestLayer();

}  // namespace test
