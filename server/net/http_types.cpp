#include "server/net/http_types.h"

#include <nlohmann/json.hpp>

namespace dominod {

HttpResponse errorResponse(int status, std::string_view message) {
    HttpResponse r;
    r.status = status;
    r.body = nlohmann::json{{"error", std::string(message)}}.dump();
    return r;
}

}  // namespace dominod
