/*
 * Returns paths that the build sets as macros when it compiles this code.
 */
#include "tests/support/paths.h"

namespace test {

std::string SourceDir() { return VN_SOURCE_DIR; }
std::string BinaryDir() { return VN_BINARY_DIR; }
std::string Python() { return VN_PYTHON; }
std::string CMake() { return VN_CMAKE; }
std::string AppImage() { return VN_APPIMAGE; }

}  // namespace test
