#pragma once
#include <filesystem>

namespace domino {

// The folder holding the program's data files (dictionaries, scene
// descriptions): $DOMINO_ASSETS when set, else an installed share/domino/assets
// beside the executable, else the source tree's assets/.
std::filesystem::path assetsDir();

}  // namespace domino
