#include "platform/FileIo.h"

#include "core/ConversionError.h"
#include "platform/IoErrorText.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <cerrno>

#ifdef Q_OS_WIN
#include "platform/win32/Files.h"
#else
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

SystemError platformError(long code)
{
#ifdef Q_OS_WIN
    return SystemError::windows(static_cast<unsigned long>(code));
#else
    return SystemError::posix(int(code));
#endif
}

namespace {

#ifdef Q_OS_WIN
// The Windows code of the same meaning as an errno value, 0 for none.
unsigned long windowsCodeFor(long errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return 2; // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        return 3; // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5; // ERROR_ACCESS_DENIED
    case EEXIST:
        return 80; // ERROR_FILE_EXISTS
    case ENOSPC:
    case EFBIG:
        return 112; // ERROR_DISK_FULL
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case EIO:
        return 1117; // ERROR_IO_DEVICE
    }
    return 0;
}
#endif

} // namespace

QString systemReason(SystemError error)
{
    QString cause;
#ifdef Q_OS_WIN
    unsigned long code = static_cast<unsigned long>(error.code);
    if (error.origin == SystemError::Origin::Posix)
        code = windowsCodeFor(error.code);
    if (code != 0)
        return QString::fromStdWString(win32::systemMessage(win32::Error(code)));
    cause = qt_error_string(int(error.code));
#else
    if (error.origin == SystemError::Origin::Windows)
        return ioErrorMessage(int(error.code));
    cause = qt_error_string(int(error.code));
#endif
    while (!cause.isEmpty() && (cause.back().isSpace() || cause.back() == u'.'))
        cause.chop(1);
    return cause;
}

QString openFailureMessage(const QString& path, SystemError error)
{
    return u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(QDir::toNativeSeparators(path),
                                                            systemReason(error));
}

namespace {
QString unknownIoError(int code)
{
    return QString::fromUtf16(io_error_text::kUnknownCodePrefix) + QString::number(code);
}
} // namespace

QString ioErrorMessage(int code)
{
    if (const char16_t* text = io_error_text::forCode(code))
        return QString::fromUtf16(text);
    return unknownIoError(code);
}

namespace {
// The platform's reader; *error is the system's code for a failure.
ReadStatus readBytes(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes,
                     SystemError* error);
} // namespace

ReadStatus tryReadFile(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes)
{
    SystemError error;
    return readBytes(path, bytes, sizeLimit, maxBytes, &error);
}

QByteArray readFile(const QString& path, qint64 maxBytes)
{
    QByteArray bytes;
    SystemError error;
    if (readBytes(path, &bytes, -1, maxBytes, &error) == ReadStatus::Ok)
        return bytes;
    throw ConversionError::fromSystem(openFailureMessage(path, error), error);
}

QString ioFailureMessage(SystemError error)
{
    if (error.origin == SystemError::Origin::Windows)
        return ioErrorMessage(int(error.code));
    switch (error.code) {
    // A writer meets these for a missing directory or a path through a file: Windows reports the
    // path not found (3) there, not the file (2).
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return ioErrorMessage(3);
    case EMFILE:
    case ENFILE:
        return ioErrorMessage(4);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ioErrorMessage(5);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: // past the size limit: as good as a full disk
        return ioErrorMessage(101);
    }
    // Any other errno stands as itself, not as the Windows code of the same number.
    return unknownIoError(int(error.code));
}

std::shared_ptr<const SourceBytes> SourceBytes::tryOpen(const QString& path)
{
    try {
        return open(path);
    } catch (const ConversionError&) {
        return nullptr;
    }
}

void writeFileAtomically(const QString& path, const std::function<bool(const ByteSink&)>& produce)
{
    AtomicFile file(path);
    const bool ok = file.open() &&
                    produce([&](QByteArrayView bytes) { return file.write(bytes); }) &&
                    file.commit();
    if (!ok)
        throw ConversionError::fromSystem(ioFailureMessage(file.error()), file.error());
}

ChunkedOutput::ChunkedOutput(ByteSink sink) : m_sink(std::move(sink)) {}

bool ChunkedOutput::append(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    return flushWhenFull();
}

bool ChunkedOutput::flush()
{
    const bool ok = m_sink(m_buffer);
    m_buffer.resize(0); // keeps its room for the next MiB
    return ok;
}

AtomicFile::AtomicFile(QString path) : m_path(std::move(path)) {}

#ifdef Q_OS_WIN

namespace {

std::wstring wide(const QString& s)
{
    return QDir::toNativeSeparators(s).toStdWString();
}

ReadStatus readBytes(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes,
                     SystemError* error)
{
    win32::InputFile file(wide(path));
    std::int64_t size = 0;
    if (!file.isOpen() || !file.diskFileSize(&size, sizeLimit)) {
        *error = SystemError::windows(file.error());
        return file.missing() ? ReadStatus::Missing : ReadStatus::Unreadable;
    }
    bytes->resize(qsizetype(maxBytes >= 0 ? qMin(size, maxBytes) : size));
    qsizetype done = 0;
    while (done < bytes->size()) {
        std::size_t got = 0;
        if (!file.read(bytes->data() + done, std::size_t(bytes->size() - done), &got)) {
            *error = SystemError::windows(file.error());
            return ReadStatus::Unreadable;
        }
        if (got == 0)
            break;
        done += qsizetype(got);
    }
    bytes->truncate(done);
    return ReadStatus::Ok;
}

} // namespace

bool namesExistingFile(const QString& path)
{
    return win32::namesExistingFile(wide(path));
}

bool mayWriteIn(const QString& directory)
{
    QString native = QDir::toNativeSeparators(directory);
    if (!native.endsWith(u'\\'))
        native.append(u'\\');
    return win32::canCreateFileIn(native.toStdWString());
}

std::shared_ptr<const SourceBytes> SourceBytes::open(const QString& path)
{
    std::shared_ptr<SourceBytes> source(new SourceBytes);
    source->m_read = readFile(path);
    source->m_data = source->m_read.constData();
    source->m_size = source->m_read.size();
    return source;
}

SourceBytes::~SourceBytes() = default;

AtomicFile::~AtomicFile() = default;

bool AtomicFile::open()
{
    m_file = std::make_unique<win32::ReplacingFile>(wide(m_path));
    if (m_file->open())
        return true;
    m_error = SystemError::windows(m_file->error());
    return false;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (m_file->write(bytes.data(), std::size_t(bytes.size())))
        return true;
    m_error = SystemError::windows(m_file->error());
    return false;
}

bool AtomicFile::commit()
{
    if (m_file->commit())
        return true;
    m_error = SystemError::windows(m_file->error());
    return false;
}

#else

namespace {

bool encodePath(const QString& path, QByteArray* out)
{
    if (path.isEmpty() || path.contains(QChar(0))) {
        errno = ENOENT;
        return false;
    }
    *out = QFile::encodeName(path);
    return true;
}

ReadStatus readPosix(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes)
{
    QByteArray p;
    if (!encodePath(path, &p))
        return ReadStatus::Missing;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
    struct stat st;
    int refused = 0;
    if (fstat(fd, &st) != 0)
        refused = errno;
    else if (S_ISDIR(st.st_mode))
        refused = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refused = EINVAL;
    else if (sizeLimit >= 0 && st.st_size > sizeLimit)
        refused = EFBIG;
    if (refused) {
        ::close(fd);
        errno = refused;
        return ReadStatus::Unreadable;
    }
    const qint64 size = maxBytes >= 0 ? qMin<qint64>(st.st_size, maxBytes) : st.st_size;
    *bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes->size()) {
            if (maxBytes >= 0 && done >= maxBytes)
                break;
            // The file may have grown since fstat: read on until its real end.
            char probe;
            const ssize_t more = ::read(fd, &probe, 1);
            if (more <= 0 || (sizeLimit >= 0 && done >= sizeLimit))
                break;
            bytes->append(probe);
            ++done;
            qint64 grown = done + qMax<qsizetype>(4096, done / 2);
            if (maxBytes >= 0)
                grown = qMin(grown, maxBytes);
            bytes->resize(qsizetype(grown));
        }
        const ssize_t got = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            errno = e;
            return ReadStatus::Unreadable;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes->truncate(done);
    ::close(fd);
    return ReadStatus::Ok;
}

ReadStatus readBytes(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes,
                     SystemError* error)
{
    const ReadStatus status = readPosix(path, bytes, sizeLimit, maxBytes);
    *error = SystemError::posix(errno);
    return status;
}

} // namespace

bool namesExistingFile(const QString& path)
{
    QByteArray p;
    if (!encodePath(path, &p))
        return false;
    struct stat st;
    if (lstat(p.constData(), &st) != 0)
        return false;
    if (!S_ISLNK(st.st_mode))
        return !S_ISDIR(st.st_mode);
    if (stat(p.constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool mayWriteIn(const QString& directory)
{
    QByteArray p;
    struct stat st;
    // As for a target: a directory without any write permission is refused even for root.
    return encodePath(directory, &p) && stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & 0222) != 0 && access(p.constData(), W_OK | X_OK) == 0;
}

std::shared_ptr<const SourceBytes> SourceBytes::open(const QString& path)
{
    std::shared_ptr<SourceBytes> source(new SourceBytes);
    QByteArray p;
    int fd = -1;
    struct stat st;
    if (encodePath(path, &p) &&
        (fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) >= 0 &&
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= std::numeric_limits<qsizetype>::max()) {
        // Every page is read anyway: mapped in one go rather than a fault at a time.
        void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            source->m_data = static_cast<const char*>(map);
            source->m_size = qsizetype(st.st_size);
            source->m_mapped = true;
            return source;
        }
    }
    if (fd >= 0)
        ::close(fd);
    // Everything else (an empty file, a refusal with its message) as readFile has it.
    source->m_read = readFile(path);
    source->m_data = source->m_read.constData();
    source->m_size = source->m_read.size();
    return source;
}

SourceBytes::~SourceBytes()
{
    if (m_mapped)
        munmap(const_cast<char*>(m_data), size_t(m_size));
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open()
{
    QByteArray target;
    if (!encodePath(m_path, &target)) {
        m_error = SystemError::posix(errno);
        return false;
    }
    // Replace what a symbolic link leads to, not the link.
    struct stat st;
    bool exists = lstat(target.constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(target.constData(), nullptr)) {
            m_path = QFile::decodeName(real);
            target = real;
            free(real);
        }
        exists = stat(target.constData(), &st) == 0;
    }
    // A read-only target stays as it is, as it would on Windows, where the read-only attribute
    // holds for every user: a file without any write permission is refused even for root.
    if (exists && !S_ISDIR(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || access(target.constData(), W_OK) != 0)) {
        m_error = SystemError::posix((st.st_mode & 0222) == 0 ? EACCES : errno);
        return false;
    }
    QByteArray temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = SystemError::posix(errno);
        return false;
    }
    m_fd = fd;
    m_tempPath = QFile::decodeName(temp);
    mode_t mode;
    if (exists && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        m_error = SystemError::posix(errno);
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(m_fd, p, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            m_error = SystemError::posix(errno);
            discard();
            return false;
        }
        p += done;
        left -= done;
    }
    return true;
}

bool AtomicFile::commit()
{
    const int fd = m_fd;
    m_fd = -1;
    if (fdatasync(fd) != 0) {
        m_error = SystemError::posix(errno);
        ::close(fd);
        discard();
        return false;
    }
    if (::close(fd) != 0) {
        m_error = SystemError::posix(errno);
        discard();
        return false;
    }
    if (rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) !=
        0) {
        m_error = SystemError::posix(errno);
        discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_fd != -1)
        ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.isEmpty())
        unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
}

#endif
