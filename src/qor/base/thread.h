#pragma once

#include <cstdint>
#include <string_view>

namespace qor::thread {

// The system keeps the first 15 bytes.
void set_current_thread_name(std::string_view name);

// At least 1.
uint32_t logical_processor_count();

}  // namespace qor::thread
