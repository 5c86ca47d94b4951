/*
 * Tells the Vulkan loader where the built layer lies and to switch it on.
 */
#include "tests/support/older_driver/older_driver.h"
#include "tests/support/paths.h"

namespace test {

std::vector<std::string> OlderDriverEnvironment() {
  return {"VK_LAYER_PATH=" + BinaryDir() + "/older_driver",
          "VK_INSTANCE_LAYERS=VK_LAYER_VN_older_driver"};
}

}  // namespace test
