// Requests to the backend's registry: one connection, one line out and one line back. They block
// for at most 10 s, on any thread.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "qor/cvar/flag.h"
#include "varnok/online/net/json_line.h"

QOR_DECLARE_STRING(vn_online_host);
QOR_DECLARE_STRING(vn_backend_registry);

namespace varnok {

// The address of the registry on a host.
std::string RegistryAt(std::string_view host);

// The version and the platform, which close the requests that concern servers.
JsonLine ClientFields();

// Appends what arrives to `answer`, and is true once that holds a line feed. An empty address means
// the flags' registry.
bool RegistryRequest(const JsonLine& request, std::string& answer, std::string_view address = {},
                     std::stop_token stop = {});

}  // namespace varnok
