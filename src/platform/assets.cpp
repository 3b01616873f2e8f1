/*
 * Looks for the data folder afresh on each call; only the installed candidate is checked to exist,
 * while the environment's path and the compiled-in one are returned as they stand.
 */
#include "platform/assets.h"

#include <cstdlib>
#include <system_error>

namespace domino {

namespace {
std::filesystem::path executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}
}  // namespace

std::filesystem::path assetsDir() {
    if (const char* env = std::getenv("DOMINO_ASSETS"); env && *env) return env;
    std::error_code ec;
    auto installed = executableDir() / ".." / "share" / "domino" / "assets";
    if (std::filesystem::is_directory(installed, ec)) return installed;
    return DOMINO_SOURCE_ASSETS_DIR;
}

}  // namespace domino
