#include "engine/data_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "engine/store.h"

namespace engine {
namespace fs = std::filesystem;

DataLock::DataLock(DataLock&& other) noexcept
    : state_(std::exchange(other.state_, State::Unlocked)),
      fd_(std::exchange(other.fd_, -1)),
      why_(std::move(other.why_)) {}

DataLock& DataLock::operator=(DataLock&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::exchange(other.state_, State::Unlocked);
        fd_ = std::exchange(other.fd_, -1);
        why_ = std::move(other.why_);
    }
    return *this;
}

DataLock::~DataLock() {
    release();
}

fs::path dataLockFileIn(const fs::path& dir) {
    return dir / "zentrel.lock";
}

#ifdef __EMSCRIPTEN__

// The page took (or failed to take) the Web Lock before main; it holds it for the page's life.
void DataLock::release() {
    state_ = State::Unlocked;
}

DataLock lockDataFolder(const fs::path&) {
    DataLock lock;
    if (std::getenv(kDataInUseVariable)) {
        lock.state_ = DataLock::State::InUse;
        lock.why_ = "another tab holds the lock";
    } else {
        lock.state_ = DataLock::State::Held;
    }
    return lock;
}

#else

void DataLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the flock
    fd_ = -1;
    state_ = State::Unlocked;
}

DataLock lockDataFolder(const fs::path& dir) {
    DataLock lock;
    if (dir.empty()) {
        lock.why_ = "no data folder";
        return lock;
    }
    // Only our own folder, under a base that exists, as the store makes it.
    if (const std::string why = makeStoreDirectory(dir); !why.empty()) {
        lock.why_ = dir.string() + ": " + why;
        return lock;
    }
    const fs::path file = dataLockFileIn(dir);
    // Close-on-exec: a browser that a link starts must not carry our lock on after we end.
    // No symlinks: the lock file is never a way to create or open a file elsewhere.
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | common, 0644);
    // A read-only folder or file: a lock taken through a reading descriptor holds the same.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | common);
    if (fd < 0) {
        lock.why_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return lock;
    }
    lock.fd_ = fd;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.state_ = DataLock::State::Held;
        return lock;
    }
    const int err = errno;
    ::close(fd);
    lock.fd_ = -1;
    if (err == EWOULDBLOCK) {
        lock.state_ = DataLock::State::InUse;
        lock.why_ = "another running game holds " + file.string();
    } else {
        lock.why_ = "cannot lock " + file.string() + ": " + std::strerror(err);
    }
    return lock;
}

#endif

}  // namespace engine
