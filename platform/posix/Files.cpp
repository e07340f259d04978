#include "platform/posix/Files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <memory>
#include <pthread.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace posix {

namespace {

// The file system refuses a path that is empty or holds a NUL as one it cannot find.
bool usable(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

int openForReading(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// strerror_r's two forms: the XSI one fills the buffer, the GNU one may return its own text.
[[maybe_unused]] const char* errorText(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* errorText(const char* result, const char*)
{
    return result;
}

} // namespace

InputFile::InputFile(const std::string& path)
{
    if (!usable(path)) {
        m_error = ENOENT;
        return;
    }
    m_fd = openForReading(path);
    if (m_fd < 0)
        m_error = errno;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::missing() const
{
    return m_fd < 0 && (m_error == ENOENT || m_error == ENOTDIR);
}

bool InputFile::diskFileSize(std::int64_t* size, std::int64_t limit)
{
    struct stat st;
    if (m_fd < 0)
        return false;
    if (fstat(m_fd, &st) != 0)
        m_error = errno;
    else if (S_ISDIR(st.st_mode))
        m_error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        m_error = EINVAL;
    else if (limit >= 0 && st.st_size > limit)
        m_error = EFBIG;
    else {
        *size = st.st_size;
        return true;
    }
    return false;
}

bool InputFile::read(char* data, std::size_t size, std::size_t* got)
{
    for (;;) {
        const ssize_t done = ::read(m_fd, data, size);
        if (done >= 0) {
            *got = std::size_t(done);
            return true;
        }
        if (errno != EINTR) {
            m_error = errno;
            return false;
        }
    }
}

const char* InputFile::map(std::size_t size)
{
    // Every page is read anyway: mapped in one go rather than a fault at a time.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, m_fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<const char*>(map);
}

void unmap(const char* data, std::size_t size)
{
    munmap(const_cast<char*>(data), size);
}

std::string currentDirectory()
{
    char* directory = getcwd(nullptr, 0);
    std::string name = directory ? directory : "";
    free(directory);
    return name;
}

PathKind pathKind(const std::string& path)
{
    struct stat st;
    if (!usable(path) || stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return usable(a) && usable(b) && stat(a.c_str(), &first) == 0 &&
           stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isStandardOutput(const std::string& path)
{
    struct stat file, out;
    return usable(path) && stat(path.c_str(), &file) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

bool namesExistingFile(const std::string& path)
{
    struct stat st;
    if (!usable(path) || lstat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISLNK(st.st_mode))
        return !S_ISDIR(st.st_mode);
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const int fd = openForReading(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// ---- What a signal may need: the temporaries under way and the watched mappings --------------

namespace {

// Slots a signal handler reads without locks: a slot's text is complete before it is marked used.
struct TempSlot {
    std::atomic<bool> used{false};  // claimed
    std::atomic<bool> ready{false}; // its paths complete
    char path[PATH_MAX];
    char directory[PATH_MAX]; // removed after the file when not empty
};
TempSlot g_temps[16];

struct MapSlot {
    std::atomic<bool> used{false};
    std::atomic<const char*> begin{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> cut{false};
};
MapSlot g_maps[64];

// SIGINT, SIGTERM and SIGHUP wait while one lives.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &m_previous);
    }
    ~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

int holdTemp(const std::string& path, const std::string& directory = {})
{
    if (path.size() >= PATH_MAX || directory.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < int(std::size(g_temps)); ++i) {
        bool expected = false;
        if (g_temps[i].used.load() || !g_temps[i].used.compare_exchange_strong(expected, true))
            continue;
        std::memcpy(g_temps[i].path, path.c_str(), path.size() + 1);
        std::memcpy(g_temps[i].directory, directory.c_str(), directory.size() + 1);
        g_temps[i].ready.store(true);
        return i;
    }
    return -1;
}

void releaseTemp(int slot)
{
    if (slot < 0)
        return;
    g_temps[slot].ready.store(false);
    g_temps[slot].used.store(false);
}

void removeTemps()
{
    for (TempSlot& slot : g_temps) {
        if (!slot.ready.load())
            continue;
        unlink(slot.path);
        if (slot.directory[0] != '\0')
            rmdir(slot.directory);
    }
}

std::atomic<bool> g_interruptDeferred{false};
std::atomic<bool> g_interruptCame{false};

void onEndingSignal(int signal)
{
    if (signal == SIGINT && g_interruptDeferred.load()) {
        g_interruptCame.store(true); // SA_RESETHAND: the next one ends the process
        return;
    }
    const int saved = errno;
    removeTemps();
    errno = saved;
    // SA_RESETHAND gave the signal its default action again: raised, it ends the process once
    // this handler returns.
    raise(signal);
}

void onBusError(int signal, siginfo_t* info, void*)
{
    const auto* address = static_cast<const char*>(info->si_addr);
    for (MapSlot& slot : g_maps) {
        const char* begin = slot.begin.load();
        if (!slot.used.load() || !begin || address < begin || address >= begin + slot.size.load())
            continue;
        // The page the file no longer has reads as zeros; the reader finishes, and the
        // conversion then refuses what it read.
        const long page = sysconf(_SC_PAGESIZE);
        void* at = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) &
                                           ~std::uintptr_t(page - 1));
        if (mmap(at, std::size_t(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) != MAP_FAILED) {
            slot.cut.store(true);
            return;
        }
    }
    removeTemps();
    ::signal(signal, SIG_DFL); // the fault comes again on return and ends the process
}

void install(int signal, void (*handler)(int))
{
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

// The directory part of a path ("." for a bare name).
std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool onProcFs(const std::string& directory)
{
    struct statfs fs;
    return statfs(directory.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Following the symbolic links from path: the first one that is a file descriptor's link in
// /proc (as /dev/stdout leads to /proc/self/fd/1), whose target is an open file and not a name to
// replace. *own is that descriptor when it is one of this process's, else -1.
bool leadsThroughDescriptor(std::string path, std::string* link, int* own)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return false;
        const std::string directory = directoryOf(path);
        if (onProcFs(directory)) {
            *link = path;
            *own = -1;
            char real[PATH_MAX];
            char self[64];
            std::snprintf(self, sizeof self, "/proc/%ld/fd", long(getpid()));
            const std::string name = path.substr(path.rfind('/') + 1);
            if (realpath(directory.c_str(), real) && std::strcmp(real, self) == 0 &&
                !name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
                *own = std::atoi(name.c_str());
            return true;
        }
        char target[PATH_MAX];
        const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
        if (size < 0)
            return false;
        target[size] = '\0';
        path = target[0] == '/' ? std::string(target) : directory + '/' + target;
    }
    return false;
}

// name.XXXXXX beside the target; where that would not fit, the name cut short by the suffix's
// length, so the temporary fits whenever the target does.
std::string temporaryTemplate(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t nameSize = target.size() - nameStart;
    constexpr std::size_t kSuffix = 7; // ".XXXXXX"
    if (nameSize + kSuffix <= NAME_MAX && target.size() + kSuffix < PATH_MAX)
        return target + ".XXXXXX";
    const std::size_t keep = nameSize > kSuffix ? nameSize - kSuffix : 1;
    return target.substr(0, nameStart + keep) + ".XXXXXX";
}

std::string userName(unsigned uid)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

} // namespace

void deferInterrupt(bool deferred)
{
    g_interruptDeferred.store(deferred);
}

bool interruptCame()
{
    return g_interruptCame.load();
}

void endAsInterrupted()
{
    removeTemps();
    ::signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    std::_Exit(130);
}

int unnamedFile(const std::string& folder, Error* error)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        *error = errno;
        return -1;
    }
    // A file system without O_TMPFILE: a name for as long as it takes to open it.
    std::string name = folder + "/tunerix-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    unlink(name.c_str());
    return fd;
}

int openStream(const std::string& path)
{
    struct stat st;
    if (!usable(path) || stat(path.c_str(), &st) != 0 ||
        !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return -1; // a device is no list, and may never end
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

CopyStatus copyAll(int from, int to, Error* error)
{
    static constexpr std::size_t kPiece = 1 << 20;
    std::unique_ptr<char[]> piece(new char[kPiece]);
    for (;;) {
        const ssize_t got = ::read(from, piece.get(), kPiece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = errno;
            return CopyStatus::ReadFailed;
        }
        if (got == 0)
            return CopyStatus::Done;
        for (ssize_t at = 0; at < got;) {
            const ssize_t put = ::write(to, piece.get() + at, std::size_t(got - at));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                *error = errno;
                return CopyStatus::WriteFailed;
            }
            at += put;
        }
    }
}

long descriptorsLeft()
{
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    long open = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds))
            open += entry->d_name[0] != '.';
        closedir(fds);
        --open; // the listing's own
    } else {
        for (int fd = 0; fd < int(limit.rlim_cur) && fd < 4096; ++fd)
            open += fcntl(fd, F_GETFD) != -1;
    }
    const long left = long(limit.rlim_cur) - open;
    return left > 0 ? left : 0;
}

void handleSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        install(signal, onEndingSignal);
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction bus = {};
    bus.sa_sigaction = onBusError;
    sigemptyset(&bus.sa_mask);
    bus.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &bus, nullptr);
}

int holdTemporary(const std::string& file, const std::string& directory)
{
    const EndingSignalsBlocked blocked;
    return holdTemp(file, directory);
}

void releaseTemporary(int slot)
{
    releaseTemp(slot);
}

int watchMapping(const char* data, std::size_t size)
{
    for (int i = 0; i < int(std::size(g_maps)); ++i) {
        bool expected = false;
        if (g_maps[i].used.load() || !g_maps[i].used.compare_exchange_strong(expected, true))
            continue;
        g_maps[i].cut.store(false);
        g_maps[i].size.store(size);
        g_maps[i].begin.store(data);
        return i;
    }
    return -1;
}

bool mappingCut(int slot)
{
    return slot >= 0 && g_maps[slot].cut.load();
}

void unwatchMapping(int slot)
{
    if (slot < 0)
        return;
    g_maps[slot].begin.store(nullptr);
    g_maps[slot].used.store(false);
}

// ---- Replacing --------------------------------------------------------------------------------

ReplacingFile::ReplacingFile(std::string target) : m_target(std::move(target)) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::fail(Error error)
{
    m_error = error;
    discard();
    return false;
}

std::string ReplacingFile::oldOwner() const
{
    return userName(m_oldUid);
}

std::string ReplacingFile::newOwner() const
{
    return userName(m_newUid);
}

bool ReplacingFile::openInPlace(const std::string& path, int ownDescriptor)
{
    // Our own descriptor keeps the shell's offset and append mode (">> log" stays an append).
    const int fd = ownDescriptor >= 0
                       ? fcntl(ownDescriptor, F_DUPFD_CLOEXEC, 0)
                       : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND);
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    m_inPlace = true;
    return true;
}

bool ReplacingFile::open()
{
    if (!usable(m_target))
        return fail(ENOENT);
    std::string descriptorLink;
    int own = -1;
    if (leadsThroughDescriptor(m_target, &descriptorLink, &own))
        return openInPlace(descriptorLink, own);
    struct stat st;
    bool exists = lstat(m_target.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(m_target.c_str(), nullptr)) {
            m_target = real;
            free(real);
        }
        exists = stat(m_target.c_str(), &st) == 0;
    }
    if (exists && !S_ISDIR(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || access(m_target.c_str(), W_OK) != 0))
        return fail((st.st_mode & 0222) == 0 ? EACCES : errno);
    // A device, a FIFO or a socket is written into; a rename would put a file in its place.
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return openInPlace(m_target, -1);
    std::string temp = temporaryTemplate(m_target);
    int fd;
    Error made;
    {
        // So that no signal finds the temporary made but not yet named for it.
        const EndingSignalsBlocked blocked;
        fd = mkostemp(temp.data(), O_CLOEXEC);
        made = errno;
        if (fd >= 0)
            m_tempSlot = holdTemp(temp);
    }
    if (fd < 0)
        return fail(made);
    m_fd = fd;
    m_temp = temp;
    if (exists && S_ISREG(st.st_mode)) {
        keepOwnership(fd, st);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        // A mode the file system cannot hold (FAT) is no failure.
        (void)fchmod(fd, 0666 & ~mask);
    }
    return true;
}

void ReplacingFile::keepOwnership(int fd, const struct stat& old)
{
    // Owner and group first: changing them may clear the set-ID bits the mode then sets.
    struct stat now;
    if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)fchown(fd, uid_t(-1), old.st_gid);
            if (fstat(fd, &now) == 0 && now.st_uid != old.st_uid) {
                m_ownerChanged = true;
                m_oldUid = unsigned(old.st_uid);
                m_newUid = unsigned(now.st_uid);
            }
        }
    }
    (void)fchmod(fd, old.st_mode & 07777);
    // The ACL travels as the extended attribute system.posix_acl_access.
    const ssize_t size = listxattr(m_target.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(std::size_t(size), '\0');
    const ssize_t got = listxattr(m_target.c_str(), names.data(), names.size());
    for (std::size_t at = 0; got > 0 && at < std::size_t(got);) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const ssize_t valueSize = getxattr(m_target.c_str(), name, nullptr, 0);
        if (valueSize < 0)
            continue;
        std::string value(std::size_t(valueSize), '\0');
        const ssize_t read = getxattr(m_target.c_str(), name, value.data(), value.size());
        if (read >= 0)
            (void)fsetxattr(fd, name, value.data(), std::size_t(read), 0);
    }
}

bool ReplacingFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(m_fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += done;
        size -= std::size_t(done);
        m_written += std::uint64_t(done);
    }
    // The disk starts on what is written while the rest is made, so that the flush at the end
    // waits for little more than the last piece. A hint: where it is refused, the flush does it.
    constexpr std::uint64_t kWriteBehind = std::uint64_t(8) << 20;
    if (m_written - m_startedTo >= kWriteBehind) {
        sync_file_range(m_fd, off64_t(m_startedTo), off64_t(m_written - m_startedTo),
                        SYNC_FILE_RANGE_WRITE);
        m_startedTo = m_written;
    }
    return true;
}

bool ReplacingFile::commit()
{
    const int fd = m_fd;
    m_fd = -1;
    struct stat st;
    // A pipe, a terminal or a device has nothing to flush to a disk.
    const bool disk = !m_inPlace || (fstat(fd, &st) == 0 && S_ISREG(st.st_mode));
    if (disk && fdatasync(fd) != 0 && !(m_inPlace && errno == EINVAL)) {
        const Error error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0 && !m_inPlace)
        return fail(errno);
    if (m_inPlace)
        return true;
    // The temporary's name is the target's once renamed: no signal may remove it then.
    const EndingSignalsBlocked blocked;
    if (rename(m_temp.c_str(), m_target.c_str()) != 0)
        return fail(errno);
    releaseTemp(m_tempSlot);
    m_tempSlot = -1;
    m_temp.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (m_fd != -1)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        unlink(m_temp.c_str());
    releaseTemp(m_tempSlot);
    m_tempSlot = -1;
    m_temp.clear();
}

bool canCreateFileIn(const std::string& directory)
{
    struct stat st;
    return usable(directory) && stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & 0222) != 0 && access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string systemMessage(Error code)
{
    char buffer[256] = {};
    const char* text = errorText(strerror_r(code, buffer, sizeof buffer), buffer);
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == ' ' || message.back() == '.' ||
                                message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

} // namespace posix
