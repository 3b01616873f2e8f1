/*
 * Builds JSON error answers; invalid UTF-8 in the message is replaced, where dump() would by
 * default throw.
 */
#include "server/net/http_types.h"

#include <nlohmann/json.hpp>

namespace dominod {

HttpResponse errorResponse(int status, std::string_view message) {
    HttpResponse r;
    r.status = status;
    r.body = nlohmann::json{{"error", std::string(message)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

}  // namespace dominod
