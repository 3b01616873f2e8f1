/*
 * Chooses the per-user folder and does the file reading and writing on plain POSIX calls, turning
 * failures into filesystem_error. A write goes through a fixed order: create a temporary file, set
 * its mode, write, flush, close, rename, flush the folder. Until the rename the target is
 * untouched, and TempFile cleans up on whichever step throws. The override path is shared under a
 * mutex and the two write switches are atomics, so they may be changed from another thread.
 */
#include "platform/data_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <random>

namespace domino {

namespace {
std::mutex overrideMutex;
std::filesystem::path overrideDir;

std::filesystem::path envPath(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path{};
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(err, std::generic_category()));
}

// Closes the descriptor and removes the temporary file unless released.
struct TempFile {
    // -1 means there is no descriptor left to close.
    int fd = -1;
    std::filesystem::path path;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};
}  // namespace

void setDataDirOverride(const std::filesystem::path& dir) {
    std::lock_guard lock(overrideMutex);
    overrideDir = dir;
}

std::filesystem::path dataDir() {
    {
        std::lock_guard lock(overrideMutex);
        // The path is copied while the lock is held, as a path cannot be read safely during an
        // assignment.
        if (!overrideDir.empty()) return overrideDir;
    }
    if (auto dir = envPath("DOMINO_DATA_DIR"); !dir.empty()) return dir;
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (auto xdg = envPath("XDG_DATA_HOME"); !xdg.empty() && xdg.is_absolute())
        return xdg / "domino";
    if (auto home = envPath("HOME"); !home.empty()) return home / ".local" / "share" / "domino";
    return std::filesystem::path(".local") / "share" / "domino";
}

namespace {
std::atomic<bool> durableWrites{true};
std::atomic<bool> writesKept{true};
}  // namespace

void setDurableWrites(bool on) {
    durableWrites.store(on);
}

void setWritesKept(bool on) {
    writesKept.store(on);
}

void writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                         unsigned mode) {
    // Dropped writes look like success to the caller; not even the folder is created.
    if (!writesKept.load()) return;
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(folder);

    TempFile tmp;
    std::random_device rd;
    for (int attempt = 0; attempt < 16 && tmp.fd < 0; ++attempt) {
        // The name sits in the target's folder because rename cannot cross file systems. For
        // "a.json" and the number 123 it is ".a.json.tmp123".
        tmp.path = folder / ("." + path.filename().string() + ".tmp" + std::to_string(rd()));
        // O_EXCL refuses a name that already exists, so another writer's file is never opened;
        // EEXIST leads to a new number, for at most 16 tries.
        tmp.fd = ::open(tmp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (tmp.fd < 0 && errno != EEXIST) {
            const int err = errno;
            // Without this the destructor would unlink a file that this call did not create.
            tmp.path.clear();
            fail("cannot create temporary file", path, err);
        }
    }
    if (tmp.fd < 0) {
        tmp.path.clear();
        fail("cannot create temporary file", path, EEXIST);
    }
    // The umask may have taken bits away; the caller's mode is what counts.
    if (::fchmod(tmp.fd, mode) != 0) fail("cannot set file mode", tmp.path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(tmp.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write file", tmp.path, errno);
        }
        // write may take fewer bytes than asked, so the next round goes on from the first
        // unwritten one.
        done += std::size_t(n);
    }
    // Read once, so that a switch changed midway cannot flush the file but not the folder.
    const bool durable = durableWrites.load();
    // Must come before the rename, or a power cut could leave the new name pointing at incomplete
    // contents.
    if (durable && ::fsync(tmp.fd) != 0) fail("cannot flush file", tmp.path, errno);
    if (::close(tmp.fd) != 0) {
        // Linux releases the descriptor even when close reports an error; a second close could hit
        // one that another thread has just opened.
        tmp.fd = -1;
        fail("cannot close file", tmp.path, errno);
    }
    tmp.fd = -1;
    if (::rename(tmp.path.c_str(), path.c_str()) != 0) fail("cannot replace file", path, errno);
    // The temporary name no longer exists, so there is nothing to unlink.
    tmp.keep = true;
    // Make the rename itself durable.
    const int dirFd = durable ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    // The new file is already in place, so a folder that cannot be opened or flushed is not
    // reported as a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path,
                                                       std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail("cannot open file", path, errno);
    }
    TempFile guard;  // closes fd only
    guard.fd = fd;
    guard.keep = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail("cannot read file", path, errno);
    if (!S_ISREG(st.st_mode)) fail("not a regular file", path, EINVAL);
    if (std::size_t(st.st_size) > maxBytes) fail("file too large", path, EFBIG);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(st.st_size));
    std::uint8_t buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot read file", path, errno);
        }
        if (n == 0) break;
        // The file may grow after fstat: with a limit of 100, a size of 90 passes the first check,
        // but 120 bytes read are still refused here.
        if (bytes.size() + std::size_t(n) > maxBytes) fail("file too large", path, EFBIG);
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

}  // namespace domino
