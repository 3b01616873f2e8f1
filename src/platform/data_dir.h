#pragma once
// Where the program keeps its per-user files, and how they are written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domino {

// The per-user data folder, chosen in this order: the folder given with
// setDataDirOverride (the --data-dir option), $DOMINO_DATA_DIR,
// $XDG_DATA_HOME/domino, ~/.local/share/domino. The folder is not created.
std::filesystem::path dataDir();

// Set by --data-dir; an empty path clears it.
void setDataDirOverride(const std::filesystem::path& dir);

// Writes the file whole or not at all: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target, so
// a crash mid-write leaves the previous file intact. `mode` is the new
// file's permission bits. Creates the folder if needed. Throws
// std::filesystem::filesystem_error on failure.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                         unsigned mode = 0644);

// Whether writeFileAtomically waits for the disk (on by default). A program
// writing only into a throwaway folder may turn it off: the write stays whole
// or absent for the program's readers, only a power cut may lose it.
void setDurableWrites(bool on);

// Whether writeFileAtomically writes at all (on by default). A program whose
// data folder is removed unread when it ends (the simulator's throwaway
// folders) may drop its writes: nothing in it reads them back.
void setWritesKept(bool on);

// Reads a whole file; nullopt when it does not exist. Throws
// std::filesystem::filesystem_error when it exists but cannot be read or is
// larger than maxBytes.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes);

}  // namespace domino
