#pragma once

#include <string>

namespace test {

// The root of the checkout.
std::string SourceDir();
// Where the build puts programs and shared libraries.
std::string BinaryDir();
// The interpreter that sees Debian's python3-* packages.
std::string Python();
// The cmake that made the build, which also installs it.
std::string CMake();
// The AppImage that the target appimage makes, with the release's checksum list beside it.
std::string AppImage();

}  // namespace test
