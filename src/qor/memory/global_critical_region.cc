/*
 * Holds the process-wide lock, constant-initialised so that static constructors can already take
 * it.
 */
#include "qor/memory/global_critical_region.h"

namespace qor::thread {
namespace {

constinit std::recursive_mutex g_mutex;

}  // namespace

std::recursive_mutex& global_critical_region::mutex() { return g_mutex; }

}  // namespace qor::thread
