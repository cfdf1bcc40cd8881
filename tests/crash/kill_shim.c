// Preloaded into the game by the crash sweep (tests/crash/kill_sweep.py): it counts the calls that
// change the store's files (zentrel.db and its -wal, -shm and -journal) and kills the process at
// one of them, so that a relaunch can be held to what was committed before the kill.
//
//   ZENTREL_SHIM_LOG=FILE   one line per counted call: "INDEX OP FILE OFFSET LENGTH"; after a sync
//                           that a snapshot followed, "snap INDEX"
//   ZENTREL_SHIM_KILL=N     at call N (from 0) kill the process with SIGKILL, ...
//   ZENTREL_SHIM_MODE=M     ... before the call ("before"), after it ("after"), or, for a write,
//                           after writing only its first half ("torn")
//   ZENTREL_SHIM_SNAPSHOTS=DIR  after every sync of the file or its WAL, copy both into
//                           DIR/<INDEX>/ (as "db" and "wal"): the states committed one by one
//   ZENTREL_SHIM_STORE=NAME the store's file name (default zentrel.db)
//
// SQLite's unix VFS here writes with pwrite64, syncs with fdatasync, trims with ftruncate64 and
// drops its side files with unlink; the rest is intercepted so that another build of it is
// covered too. Writes to the -shm index through its mapping cannot be seen, and need not be: it
// is rebuilt from the WAL after a crash.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { kNone, kDb, kWal, kShm, kJournal };
static const char* const kKindNames[] = {"-", "db", "wal", "shm", "journal"};

#define kMaxFds 4096
static unsigned char g_kind[kMaxFds];
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static long g_count;
static long g_killAt = -1;
static int g_mode;  // 0 before, 1 after, 2 torn
static int g_logFd = -1;
static char g_snapshots[PATH_MAX];
static char g_store[256] = "zentrel.db";
static int g_ready;

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void*, size_t, off64_t);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static ssize_t (*real_pwritev)(int, const struct iovec*, int, off_t);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_ftruncate)(int, off_t);
static int (*real_ftruncate64)(int, off64_t);
static int (*real_unlink)(const char*);
static int (*real_close)(int);
static int (*real_open)(const char*, int, ...);
static int (*real_open64)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_openat64)(int, const char*, int, ...);

static void setup(void) {
    if (g_ready) return;
    real_write = dlsym(RTLD_NEXT, "write");
    real_pwrite = dlsym(RTLD_NEXT, "pwrite");
    real_pwrite64 = dlsym(RTLD_NEXT, "pwrite64");
    real_writev = dlsym(RTLD_NEXT, "writev");
    real_pwritev = dlsym(RTLD_NEXT, "pwritev");
    real_fsync = dlsym(RTLD_NEXT, "fsync");
    real_fdatasync = dlsym(RTLD_NEXT, "fdatasync");
    real_ftruncate = dlsym(RTLD_NEXT, "ftruncate");
    real_ftruncate64 = dlsym(RTLD_NEXT, "ftruncate64");
    real_unlink = dlsym(RTLD_NEXT, "unlink");
    real_close = dlsym(RTLD_NEXT, "close");
    real_open = dlsym(RTLD_NEXT, "open");
    real_open64 = dlsym(RTLD_NEXT, "open64");
    real_openat = dlsym(RTLD_NEXT, "openat");
    real_openat64 = dlsym(RTLD_NEXT, "openat64");
    const char* v;
    if ((v = getenv("ZENTREL_SHIM_STORE")) && *v) snprintf(g_store, sizeof g_store, "%s", v);
    if ((v = getenv("ZENTREL_SHIM_KILL")) && *v) g_killAt = atol(v);
    if ((v = getenv("ZENTREL_SHIM_MODE")))
        g_mode = !strcmp(v, "after") ? 1 : !strcmp(v, "torn") ? 2 : 0;
    if ((v = getenv("ZENTREL_SHIM_SNAPSHOTS")) && *v)
        snprintf(g_snapshots, sizeof g_snapshots, "%s", v);
    if ((v = getenv("ZENTREL_SHIM_LOG")) && *v)
        g_logFd =
            (int)syscall(SYS_openat, AT_FDCWD, v, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    g_ready = 1;
}

__attribute__((constructor)) static void init(void) {
    setup();
}

static enum Kind kindOfPath(const char* path) {
    if (!path) return kNone;
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const size_t n = strlen(g_store);
    if (strncmp(base, g_store, n) != 0) return kNone;
    const char* rest = base + n;
    if (!*rest) return kDb;
    if (!strcmp(rest, "-wal")) return kWal;
    if (!strcmp(rest, "-shm")) return kShm;
    if (!strcmp(rest, "-journal")) return kJournal;
    return kNone;
}

// A descriptor closed where this cannot see it (inside the C library) may come back as another
// file, so a tracked one is checked against what it names now.
static enum Kind kindOf(int fd) {
    if (fd < 0 || fd >= kMaxFds || !g_kind[fd]) return kNone;
    char self[64], path[PATH_MAX];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    long n = syscall(SYS_readlink, self, path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    if (kindOfPath(path) != (enum Kind)g_kind[fd]) g_kind[fd] = kNone;
    return (enum Kind)g_kind[fd];
}

// Only descriptors that can write count; the game's own reads of the file do not.
static void track(int fd, int flags, const char* path) {
    if (fd >= 0 && fd < kMaxFds)
        g_kind[fd] = (flags & O_ACCMODE) == O_RDONLY ? kNone : (unsigned char)kindOfPath(path);
}

static void logLine(const char* text) {
    if (g_logFd >= 0) syscall(SYS_write, g_logFd, text, strlen(text));
}

static void die(void) {
    syscall(SYS_kill, getpid(), SIGKILL);
    for (;;) pause();
}

// Copies `from` to `to` with plain system calls (nothing here may count itself).
static void copyFile(const char* from, const char* to) {
    int in = (int)syscall(SYS_openat, AT_FDCWD, from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    int out =
        (int)syscall(SYS_openat, AT_FDCWD, to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        char buf[65536];
        long n;
        while ((n = syscall(SYS_read, in, buf, sizeof buf)) > 0) syscall(SYS_write, out, buf, n);
        syscall(SYS_close, out);
    }
    syscall(SYS_close, in);
}

static void snapshot(int fd, long index) {
    char self[64], path[PATH_MAX], dir[PATH_MAX + 32], to[PATH_MAX + 64], from[PATH_MAX + 16];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    long n = syscall(SYS_readlink, self, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    if (kindOf(fd) == kWal) path[n - 4] = 0;  // the store's own name
    snprintf(dir, sizeof dir, "%s/%06ld", g_snapshots, index);
    syscall(SYS_mkdirat, AT_FDCWD, dir, 0755);
    snprintf(to, sizeof to, "%s/db", dir);
    copyFile(path, to);
    snprintf(from, sizeof from, "%s-wal", path);
    snprintf(to, sizeof to, "%s/wal", dir);
    copyFile(from, to);
    char line[64];
    snprintf(line, sizeof line, "snap %ld\n", index);
    logLine(line);
}

// Counts one call on a store file; returns its index, and kills the process when it is the one
// to die before.
static long begin(const char* op, enum Kind kind, long long offset, long long length) {
    pthread_mutex_lock(&g_lock);
    const long i = g_count++;
    char line[160];
    snprintf(line, sizeof line, "%ld %s %s %lld %lld\n", i, op, kKindNames[kind], offset, length);
    logLine(line);
    if (i == g_killAt && g_mode == 0) die();
    return i;
}

// After the call: kills when it was the one to die after; snapshots after a sync.
static void end(long i, int isSync, enum Kind kind, int fd) {
    if (isSync && g_snapshots[0] && (kind == kDb || kind == kWal)) snapshot(fd, i);
    if (i == g_killAt) die();
    pthread_mutex_unlock(&g_lock);
}

static int tornHere(long i) {
    return i == g_killAt && g_mode == 2;
}

ssize_t write(int fd, const void* buf, size_t n) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_write(fd, buf, n);
    long i = begin("write", k, -1, (long long)n);
    if (tornHere(i)) {
        real_write(fd, buf, n / 2);
        die();
    }
    ssize_t r = real_write(fd, buf, n);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

static ssize_t tornPwrite(int fd, const void* buf, size_t n, off64_t at) {
    return real_pwrite64(fd, buf, n / 2, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_pwrite64(fd, buf, n, at);
    long i = begin("pwrite", k, (long long)at, (long long)n);
    if (tornHere(i)) {
        tornPwrite(fd, buf, n, at);
        die();
    }
    ssize_t r = real_pwrite64(fd, buf, n, at);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_pwrite(fd, buf, n, at);
    long i = begin("pwrite", k, (long long)at, (long long)n);
    if (tornHere(i)) {
        tornPwrite(fd, buf, n, at);
        die();
    }
    ssize_t r = real_pwrite(fd, buf, n, at);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

static size_t total(const struct iovec* v, int n) {
    size_t t = 0;
    for (int j = 0; j < n; ++j) t += v[j].iov_len;
    return t;
}

// The first half of what the vector holds, written from `at` (or the file position when at < 0).
static void tornVector(int fd, const struct iovec* v, int n, off_t at) {
    size_t left = total(v, n) / 2;
    for (int j = 0; j < n && left > 0; ++j) {
        size_t part = v[j].iov_len < left ? v[j].iov_len : left;
        if (at < 0) {
            real_write(fd, v[j].iov_base, part);
        } else {
            real_pwrite64(fd, v[j].iov_base, part, at);
            at += (off_t)part;
        }
        left -= part;
    }
}

ssize_t writev(int fd, const struct iovec* v, int n) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_writev(fd, v, n);
    long i = begin("write", k, -1, (long long)total(v, n));
    if (tornHere(i)) {
        tornVector(fd, v, n, -1);
        die();
    }
    ssize_t r = real_writev(fd, v, n);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

ssize_t pwritev(int fd, const struct iovec* v, int n, off_t at) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_pwritev(fd, v, n, at);
    long i = begin("pwrite", k, (long long)at, (long long)total(v, n));
    if (tornHere(i)) {
        tornVector(fd, v, n, at);
        die();
    }
    ssize_t r = real_pwritev(fd, v, n, at);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

static int syncCall(int fd, int (*real)(int), const char* op) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real(fd);
    long i = begin(op, k, -1, -1);
    int r = real(fd);
    int e = errno;
    end(i, 1, k, fd);
    errno = e;
    return r;
}

int fsync(int fd) {
    setup();
    return syncCall(fd, real_fsync, "fsync");
}
int fdatasync(int fd) {
    setup();
    return syncCall(fd, real_fdatasync, "fdatasync");
}

int ftruncate64(int fd, off64_t length) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_ftruncate64(fd, length);
    long i = begin("ftruncate", k, (long long)length, -1);
    int r = real_ftruncate64(fd, length);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

int ftruncate(int fd, off_t length) {
    setup();
    enum Kind k = kindOf(fd);
    if (!k) return real_ftruncate(fd, length);
    long i = begin("ftruncate", k, (long long)length, -1);
    int r = real_ftruncate(fd, length);
    int e = errno;
    end(i, 0, k, fd);
    errno = e;
    return r;
}

int unlink(const char* path) {
    setup();
    enum Kind k = kindOfPath(path);
    if (!k) return real_unlink(path);
    long i = begin("unlink", k, -1, -1);
    int r = real_unlink(path);
    int e = errno;
    end(i, 0, k, -1);
    errno = e;
    return r;
}

int close(int fd) {
    setup();
    if (fd >= 0 && fd < kMaxFds) g_kind[fd] = kNone;
    return real_close(fd);
}

// open's mode is there only when a file may be created.
#define OPEN_BODY(call)                    \
    setup();                               \
    mode_t mode = 0;                       \
    if (flags & (O_CREAT | __O_TMPFILE)) { \
        va_list ap;                        \
        va_start(ap, flags);               \
        mode = (mode_t)va_arg(ap, int);    \
        va_end(ap);                        \
    }                                      \
    int fd = call;                         \
    if (fd >= 0) track(fd, flags, path);   \
    return fd;

int open(const char* path, int flags, ...) {
    OPEN_BODY(real_open(path, flags, mode))
}
int open64(const char* path, int flags, ...) {
    OPEN_BODY(real_open64(path, flags, mode))
}
int openat(int dir, const char* path, int flags, ...) {
    OPEN_BODY(real_openat(dir, path, flags, mode))
}
int openat64(int dir, const char* path, int flags, ...) {
    OPEN_BODY(real_openat64(dir, path, flags, mode))
}
