#include "platform/posix/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

bool ReplacingFile::open()
{
    if (!usable(m_target))
        return fail(ENOENT);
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
    std::string temp = m_target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    m_temp = temp;
    mode_t mode;
    if (exists && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0)
        return fail(errno);
    return true;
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
    }
    return true;
}

bool ReplacingFile::commit()
{
    const int fd = m_fd;
    m_fd = -1;
    if (fdatasync(fd) != 0) {
        const Error error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (rename(m_temp.c_str(), m_target.c_str()) != 0)
        return fail(errno);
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
