#include "platform/FileIo.h"

#include "core/ConversionError.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

QString openFailureMessage(const QString& path, int osError)
{
    QString cause = qt_error_string(osError);
    while (!cause.isEmpty() && (cause.back().isSpace() || cause.back() == u'.'))
        cause.chop(1);
    return u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(QDir::toNativeSeparators(path), cause);
}

QString ioErrorMessage(int code)
{
    switch (code) {
    case 2:
        return u"Datei nicht gefunden"_s;
    case 3:
        return u"Ungültiger Dateiname"_s;
    case 4:
        return u"Zu viele geöffnete Dateien"_s;
    case 5:
        return u"Dateizugriff verweigert"_s;
    case 100:
        return u"Versuch hinter dem Dateiende zu lesen"_s;
    case 101:
        return u"Zu wenig Speicherplatz"_s;
    case 106:
        return u"Ungültige numerische Eingabe"_s;
    }
    return u"E/A-Fehler %1"_s.arg(code);
}

QByteArray readFile(const QString& path, qint64 maxBytes)
{
    QByteArray bytes;
    switch (tryReadFile(path, &bytes, -1, maxBytes)) {
    case ReadStatus::Ok:
        return bytes;
    case ReadStatus::Missing:
    case ReadStatus::Unreadable:
        break;
    }
#ifdef Q_OS_WIN
    const int error = int(GetLastError());
#else
    const int error = errno;
#endif
    throw ConversionError(openFailureMessage(path, error));
}

void writeFileAtomically(const QString& path, const std::function<bool(const ByteSink&)>& produce)
{
    AtomicFile file(path);
    const bool ok = file.open() &&
                    produce([&](QByteArrayView bytes) { return file.write(bytes); }) &&
                    file.commit();
    if (!ok)
        throw ConversionError(ioFailureMessage(file.error()));
}

AtomicFile::AtomicFile(QString path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

#ifdef Q_OS_WIN

namespace {
std::wstring wide(const QString& s)
{
    return QDir::toNativeSeparators(s).toStdWString();
}
} // namespace

ReadStatus tryReadFile(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes)
{
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadStatus::Missing
                                                                      : ReadStatus::Unreadable;
    }
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) ||
        (sizeLimit >= 0 && size.QuadPart > sizeLimit)) {
        CloseHandle(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return ReadStatus::Unreadable;
    }
    bytes->resize(qsizetype(maxBytes >= 0 ? qMin(size.QuadPart, maxBytes) : size.QuadPart));
    qsizetype done = 0;
    while (done < bytes->size()) {
        DWORD got = 0;
        const DWORD want = DWORD(qMin<qsizetype>(bytes->size() - done, 1 << 30));
        if (!ReadFile(h, bytes->data() + done, want, &got, nullptr)) {
            const DWORD e = GetLastError();
            CloseHandle(h);
            SetLastError(e);
            return ReadStatus::Unreadable;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes->truncate(done);
    CloseHandle(h);
    return ReadStatus::Ok;
}

bool namesExistingFile(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const std::wstring p = wide(path);
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
            return false;
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW(p.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        FindClose(h);
        return !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return true;
}

QString ioFailureMessage(int osError)
{
    return ioErrorMessage(osError);
}

bool AtomicFile::open()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempPath = m_path + u".tmp%1"_s.arg(GetTickCount() + attempt, 0, 16);
        HANDLE h = CreateFileW(wide(m_tempPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_handle = reinterpret_cast<qintptr>(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    m_error = int(GetLastError());
    m_tempPath.clear();
    return false;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    while (!bytes.isEmpty()) {
        DWORD done = 0;
        const DWORD want = DWORD(qMin<qsizetype>(bytes.size(), 1 << 30));
        if (!WriteFile(h, bytes.data(), want, &done, nullptr)) {
            m_error = int(GetLastError());
            discard();
            return false;
        }
        bytes = bytes.sliced(done);
    }
    return true;
}

bool AtomicFile::commit()
{
    HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    m_handle = -1;
    const bool flushed = FlushFileBuffers(h);
    const DWORD flushError = GetLastError();
    if (!CloseHandle(h) || !flushed) {
        m_error = int(flushed ? GetLastError() : flushError);
        discard();
        return false;
    }
    if (!MoveFileExW(wide(m_tempPath).c_str(), wide(m_path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = int(GetLastError());
        discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
    if (!m_tempPath.isEmpty())
        DeleteFileW(wide(m_tempPath).c_str());
    m_tempPath.clear();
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

} // namespace

ReadStatus tryReadFile(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes)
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

QString ioFailureMessage(int osError)
{
    switch (osError) {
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
    case EDQUOT:
    case EFBIG: // past the size limit: as good as a full disk
        return ioErrorMessage(101);
    }
    return u"E/A-Fehler %1"_s.arg(osError);
}

bool AtomicFile::open()
{
    QByteArray target;
    if (!encodePath(m_path, &target)) {
        m_error = errno;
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
        m_error = (st.st_mode & 0222) == 0 ? EACCES : errno;
        return false;
    }
    QByteArray temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    m_handle = fd;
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
        m_error = errno;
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
        const ssize_t done = ::write(int(m_handle), p, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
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
    const int fd = int(m_handle);
    m_handle = -1;
    if (fdatasync(fd) != 0) {
        m_error = errno;
        ::close(fd);
        discard();
        return false;
    }
    if (::close(fd) != 0) {
        m_error = errno;
        discard();
        return false;
    }
    if (rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) !=
        0) {
        m_error = errno;
        discard();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_handle != -1)
        ::close(int(m_handle));
    m_handle = -1;
    if (!m_tempPath.isEmpty())
        unlink(QFile::encodeName(m_tempPath).constData());
    m_tempPath.clear();
}

#endif
