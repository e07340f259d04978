/*
 * Reads files whole or maps them into memory, writes them through a temporary that takes the
 * target's place on commit, and turns system error codes into messages; the native layer beneath
 * is chosen at compile time. Paths travel as QString and take their native form just before a
 * native call. A failure travels as a code with its origin, because errno and Windows numbers
 * overlap, until it is worded for a ConversionError. Writing goes open, write as often as needed,
 * commit, and commit first asks the process-wide list of mapped sources whether one was cut short.
 * Copies of streams are entered in a second process-wide table, which gives their paths a readable
 * name.
 */
#include "platform/FileIo.h"

#include "core/ConversionError.h"
#include "core/Wtf8.h"
#include "platform/IoErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include "platform/win32/Files.h"
namespace native = win32;
#else
#include "platform/posix/Files.h"

#include <unistd.h>
namespace native = posix;
#endif

using namespace Qt::StringLiterals;

// Keeps a path that is not valid UTF-8 reversible: a byte that does not decode becomes a lone low
// surrogate, which valid UTF-8 can never produce, and pathToBytes turns it back. The bytes 61 FF
// become "a" and U+DCFF.
QString pathFromBytes(QByteArrayView bytes)
{
    QString path;
    while (!bytes.isEmpty()) {
        const qsizetype valid = validUtf8Prefix(bytes);
        path += fromUtf8KeepingMark(bytes.first(valid));
        if (valid == bytes.size())
            break;
        // The cast matters where char is signed: FF would otherwise count as -1 and give U+DBFF, a
        // high surrogate that pathToBytes does not recognise.
        path += QChar(char16_t(0xDC00 + (unsigned char)bytes[valid]));
        // Only the one offending byte is skipped, so valid text right behind it is decoded
        // normally again.
        bytes = bytes.sliced(valid + 1);
    }
    return path;
}

// The inverse of pathFromBytes. Ordinary text is converted in runs between the escaped bytes; run
// marks where the text not yet written begins.
QByteArray pathToBytes(QStringView path)
{
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate behind a high one is half of a real character, even when it lies in the
        // escape range, and stays in the run for toUtf8.
        if (c < 0xDC80 || c > 0xDCFF || (i > 0 && path[i - 1].isHighSurrogate()))
            continue;
        bytes += path.sliced(run, i - run).toUtf8();
        bytes += char(c - 0xDC00);
        run = i + 1;
    }
    return bytes + path.sliced(run).toUtf8();
}

QString currentDirectory()
{
#ifdef Q_OS_WIN
    return QDir::currentPath();
#else
    // Goes through pathFromBytes so that a directory whose name is not UTF-8 can still be opened
    // by the path returned.
    return pathFromBytes(QByteArray::fromStdString(posix::currentDirectory()));
#endif
}

// Marks a raw code with the system it came from. Code 5, for one, is access denied on Windows but
// an input/output error as an errno on Linux.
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

// Words a code in the system's own terms, whichever system it came from. On Windows an errno is
// translated first, and one without a counterpart becomes 0 and falls through to Qt's text.
QString systemReason(SystemError error)
{
#ifdef Q_OS_WIN
    unsigned long code = static_cast<unsigned long>(error.code);
    if (error.origin == SystemError::Origin::Posix)
        code = windowsCodeFor(error.code);
    if (code != 0)
        return QString::fromStdWString(win32::systemMessage(win32::Error(code)));
    QString cause = qt_error_string(int(error.code));
    // Full stops and white space at the end go in whatever order they come, so that the text fits
    // inside a longer message, such as the brackets StreamCopy puts round it.
    while (!cause.isEmpty() && (cause.back().isSpace() || cause.back() == u'.'))
        cause.chop(1);
    return cause;
#else
    // The C library would take a Windows number for an errno, so these codes get their text from
    // the built-in table.
    if (error.origin == SystemError::Origin::Windows)
        return ioErrorMessage(int(error.code));
    return QString::fromLocal8Bit(posix::systemMessage(int(error.code)));
#endif
}

QString openFailureMessage(const QString& path, SystemError error)
{
    // Both values go into one arg call: a path that itself contains "%2" is then not filled in a
    // second time.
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

// For callers that need only the status: the system's code is dropped. A negative sizeLimit or
// maxBytes means no bound.
ReadStatus tryReadFile(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes)
{
    SystemError error;
    return readBytes(path, bytes, sizeLimit, maxBytes, &error);
}

// Throws for a missing file as for an unreadable one. Reaching maxBytes is no error: the caller
// gets the beginning of the file.
QByteArray readFile(const QString& path, qint64 maxBytes)
{
    QByteArray bytes;
    SystemError error;
    if (readBytes(path, &bytes, -1, maxBytes, &error) == ReadStatus::Ok)
        return bytes;
    throw ConversionError::fromSystem(openFailureMessage(path, error), error);
}

// Words a failure through the code table rather than the system's text, so an errno is first
// brought to the table's number: EACCES gives 5, ENOSPC gives 101.
QString ioFailureMessage(SystemError error)
{
    if (error.origin == SystemError::Origin::Windows) {
        // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL: the full disk the code table calls 101.
        if (error.code == 39 || error.code == 112)
            return ioErrorMessage(101);
        return ioErrorMessage(int(error.code));
    }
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
    // Not every platform defines this code, hence the condition; a used-up quota reads as a full
    // disk.
    case EDQUOT:
#endif
    case EFBIG: // past the size limit: as good as a full disk
        return ioErrorMessage(101);
    }
    // Any other errno stands as itself, not as the Windows code of the same number.
    return unknownIoError(int(error.code));
}

// The same as open, with null in place of a ConversionError; other exceptions still pass through.
std::shared_ptr<const SourceBytes> SourceBytes::tryOpen(const QString& path)
{
    try {
        return open(path);
    } catch (const ConversionError&) {
        return nullptr;
    }
}

void writeFileAtomically(const QString& path, const std::function<bool(const ByteSink&)>& produce,
                         Report* notes)
{
    AtomicFile file(path);
    // The chain stops at the first step that fails, so commit is reached only when produce
    // returned true. If produce throws, the file is likewise destroyed without a commit.
    const bool ok = file.open() &&
                    produce([&](QByteArrayView bytes) { return file.write(bytes); }) &&
                    file.commit(notes);
    if (!ok)
        throw ConversionError::fromSystem(ioFailureMessage(file.error()), file.error());
}

ChunkedOutput::ChunkedOutput(ByteSink sink) : m_sink(std::move(sink)) {}

// Gathers small pieces so that the sink sees few large ones. What has not filled the buffer stays
// there until flush is called.
bool ChunkedOutput::append(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    return flushWhenFull();
}

bool ChunkedOutput::flush()
{
    // The sink must be done with the view when it returns, because the buffer is reused at once.
    // The buffer is emptied after a failure too, so a refused piece is not offered again.
    const bool ok = m_sink(m_buffer);
    m_buffer.resize(0); // keeps its room for the next MiB
    return ok;
}

// ---- The platform's layer ---------------------------------------------------------------------

namespace {

#ifdef Q_OS_WIN
std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
#else
std::string nativePath(const QString& path)
{
    // Restores the bytes that pathFromBytes escaped; a plain toUtf8 would name a different file.
    return pathToBytes(path).toStdString();
}
#endif

SystemError systemError(native::Error code)
{
    return platformError(long(code));
}

// The size the system reports is only a first guess: reading goes on until the file ends, and the
// buffer is then cut to what came. That covers a file that shrinks or grows meanwhile. After a
// status other than Ok the contents of *bytes mean nothing.
ReadStatus readBytes(const QString& path, QByteArray* bytes, qint64 sizeLimit, qint64 maxBytes,
                     SystemError* error)
{
    native::InputFile file(nativePath(path));
    std::int64_t size = 0;
    if (!file.isOpen() || !file.diskFileSize(&size, sizeLimit)) {
        *error = systemError(file.error());
        return file.missing() ? ReadStatus::Missing : ReadStatus::Unreadable;
    }
    *bytes = QByteArray(qsizetype(maxBytes >= 0 ? qMin(size, maxBytes) : size), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        // The buffer is full, or the reported size was 0. With 100 bytes reported and 150 present,
        // the probe fetches byte 101, the buffer grows to 101 + 4096 = 4197, the next read brings
        // 49, and the one after it brings 0.
        if (done == bytes->size()) {
            if (maxBytes >= 0 && done >= maxBytes)
                break;
            // The file may have grown since its size was taken: read on until its real end.
            char probe;
            std::size_t more = 0;
            // Once sizeLimit is reached the probed byte is dropped and the result ends where it
            // is.
            if (!file.read(&probe, 1, &more) || more == 0 || (sizeLimit >= 0 && done >= sizeLimit))
                break;
            bytes->append(probe);
            ++done;
            // Growing by half, and by at least 4096 bytes, keeps the number of reallocations low
            // for a file that goes on growing.
            qint64 grown = done + qMax<qsizetype>(4096, done / 2);
            if (maxBytes >= 0)
                grown = qMin(grown, maxBytes);
            bytes->resize(qsizetype(grown));
        }
        std::size_t got = 0;
        if (!file.read(bytes->data() + done, std::size_t(bytes->size() - done), &got)) {
            *error = systemError(file.error());
            return ReadStatus::Unreadable;
        }
        if (got == 0)
            break;
        done += qsizetype(got);
    }
    // Cuts off the tail that was allocated but never filled; it is uninitialized memory.
    bytes->truncate(done);
    return ReadStatus::Ok;
}

} // namespace

PathKind pathKind(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    return info.isDir() ? PathKind::Directory
                        : (info.isFile() ? PathKind::RegularFile : PathKind::Other);
#else
    switch (posix::pathKind(nativePath(path))) {
    case posix::PathKind::Missing:
        return PathKind::Missing;
    case posix::PathKind::Directory:
        return PathKind::Directory;
    case posix::PathKind::RegularFile:
        return PathKind::RegularFile;
    // Listed without a default, so that a compiler can warn when the enumeration gains a value.
    case posix::PathKind::Other:
        break;
    }
    return PathKind::Other;
#endif
}

// Opens the file to ask for its size, so -1 also stands for a file that exists but cannot be
// opened.
qint64 fileSize(const QString& path)
{
    native::InputFile file(nativePath(path));
    std::int64_t size = 0;
    return file.isOpen() && file.diskFileSize(&size) ? qint64(size) : -1;
}

bool sameFile(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    const QString first = QFileInfo(a).canonicalFilePath();
    // Qt gives an empty canonical path for a file that does not exist; without this test two
    // missing files would count as the same one.
    return !first.isEmpty() &&
           first.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    return posix::sameFile(nativePath(a), nativePath(b));
#endif
}

bool isStandardOutput(const QString& path)
{
#ifdef Q_OS_WIN
    (void)path;
    return false;
#else
    return posix::isStandardOutput(nativePath(path));
#endif
}

bool namesExistingFile(const QString& path)
{
    return native::namesExistingFile(nativePath(path));
}

bool mayWriteIn(const QString& directory)
{
#ifdef Q_OS_WIN
    QString folder = QDir::toNativeSeparators(directory);
    if (!folder.endsWith(u'\\'))
        folder.append(u'\\');
    return win32::canCreateFileIn(folder.toStdWString());
#else
    return posix::canCreateFileIn(nativePath(directory));
#endif
}

namespace {

// The mapped sources still open, for throwIfSourceChanged.
class LiveSources {
public:
    // Keeps a bare pointer and owns nothing: a source must take itself off the list before it is
    // destroyed.
    void add(const SourceBytes* source)
    {
        const std::lock_guard lock(m_mutex);
        m_sources.push_back(source);
    }
    void remove(const SourceBytes* source)
    {
        const std::lock_guard lock(m_mutex);
        // The source must be on the list, since erasing the end iterator is undefined. The
        // destructor keeps to this by calling only for mapped sources.
        m_sources.erase(std::find(m_sources.begin(), m_sources.end(), source));
    }
    const SourceBytes* firstChanged()
    {
        // Held through all the queries: a source being destroyed on another thread waits in
        // remove, so its watch is not released while it is asked.
        const std::lock_guard lock(m_mutex);
        for (const SourceBytes* source : m_sources) {
            if (source->changed())
                return source;
        }
        return nullptr;
    }

private:
    std::mutex m_mutex;
    std::vector<const SourceBytes*> m_sources;
};

[[maybe_unused]] LiveSources& liveSources()
{
    static LiveSources sources;
    return sources;
}

} // namespace

std::shared_ptr<const SourceBytes> SourceBytes::open(const QString& path)
{
    std::shared_ptr<SourceBytes> source(new SourceBytes);
#ifndef Q_OS_WIN
    // Mapped where the system can; on Windows, and for everything else here (an empty file, a
    // refusal with its message), read as readFile has it.
    posix::InputFile file(nativePath(path));
    std::int64_t size = 0;
    // An empty file cannot be mapped, and on a 32-bit system a file may be larger than qsizetype
    // can express; both go on to readFile.
    if (file.isOpen() && file.diskFileSize(&size) && size > 0 &&
        size <= std::numeric_limits<qsizetype>::max()) {
        if (const char* map = file.map(std::size_t(size))) {
            // Unwatched, a file cut short would end the process: then it is read instead.
            source->m_watch = posix::watchMapping(map, std::size_t(size));
            if (source->m_watch >= 0) {
                source->m_data = map;
                source->m_size = qsizetype(size);
                source->m_mapped = true;
                source->m_path = path;
                // Comes after the watch is set, because from here on a commit on another thread
                // may call changed() on this source.
                liveSources().add(source.get());
                // The mapping outlives the local file object; the destructor unmaps it.
                return source;
            }
            posix::unmap(map, std::size_t(size));
        }
    }
#endif
    source->m_read = readFile(path);
    // Points into m_read, which therefore has to stay unmodified for as long as the source lives.
    source->m_data = source->m_read.constData();
    source->m_size = source->m_read.size();
    return source;
}

SourceBytes::~SourceBytes()
{
#ifndef Q_OS_WIN
    if (m_mapped) {
        // The order counts: off the list first, so that no other thread asks about a released
        // watch, then the watch, and the memory last, while the watched range is still ours.
        liveSources().remove(this);
        posix::unwatchMapping(m_watch);
        posix::unmap(m_data, std::size_t(m_size));
    }
#endif
}

bool SourceBytes::changed() const
{
#ifdef Q_OS_WIN
    return false; // Windows lets no one cut short a mapped file, and we read them whole there
#else
    return posix::mappingCut(m_watch);
#endif
}

// Looks at every mapped source still open, not just those the current output was made from, so one
// cut file stops any commit in the process.
void throwIfSourceChanged()
{
    if (const SourceBytes* source = liveSources().firstChanged())
        throw ConversionError(u"%1 changed while it was read; nothing was written"_s.arg(
            QDir::toNativeSeparators(source->path())));
}

OwnTemporaryFile::OwnTemporaryFile(const QString& name)
    : m_directory(std::make_unique<QTemporaryDir>())
{
    // The path then stays empty, which is how StreamCopy notices the failure.
    if (!m_directory->isValid())
        return;
    m_path = m_directory->filePath(name);
    m_slot = native::holdTemporary(nativePath(m_path), nativePath(m_directory->path()));
}

OwnTemporaryFile::~OwnTemporaryFile()
{
    // Runs before the members are destroyed, so the slot is given back before QTemporaryDir
    // removes the folder.
    native::releaseTemporary(m_slot);
}

namespace {

// Never destroyed: a copy held until the program's end outlives every function-local static.
QHash<QString, QString>& streamCopyNames()
{
    static auto* names = new QHash<QString, QString>;
    return *names;
}

} // namespace

// Copies a stream, which may be readable only once, to a file that can be opened by path as often
// as needed. The path is valid only while this object lives.
StreamCopy::StreamCopy(int input, const QString& name) : m_name(name)
{
#ifdef Q_OS_WIN
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
#else
    // As given: Qt names no folder that does not exist.
    QString folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty())
        folder = u"/tmp"_s;
#endif
    // Always throws, so the code after each call can rely on the step having succeeded.
    const auto cannot = [&](const QString& what, native::Error code) {
        const QString reason = systemReason(systemError(code));
        throw ConversionError(reason.isEmpty() ? u"%1 %2"_s.arg(name, what)
                                               : u"%1 %2 (%3)"_s.arg(name, what, reason));
    };
#ifdef Q_OS_WIN
    m_file = std::make_unique<OwnTemporaryFile>(u"standard input"_s);
    if (m_file->path().isEmpty())
        cannot(u"cannot be kept in "_s + folder, win32::kPathNotFound);
    QFile in, kept(m_file->path());
    // Opened by descriptor without a request to close it, so Qt leaves the input open for its
    // owner.
    if (!in.open(input, QIODevice::ReadOnly) || !kept.open(QIODevice::WriteOnly))
        cannot(u"cannot be kept in "_s + folder, win32::lastError());
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(piece.data(), piece.size());
        if (got < 0)
            cannot(u"cannot be read"_s, win32::lastError());
        if (got == 0)
            break;
        // A short write counts as a failure too, since the copy would lack bytes.
        if (kept.write(piece.constData(), got) != got)
            cannot(u"cannot be kept in "_s + folder, win32::lastError());
    }
    // QFile buffers what it is given, so a full disk may show only here, before the path is handed
    // out.
    if (!kept.flush())
        cannot(u"cannot be kept in "_s + folder, win32::lastError());
    m_path = m_file->path();
#else
    native::Error error = 0;
    m_descriptor = posix::unnamedFile(nativePath(folder), &error);
    if (m_descriptor < 0)
        cannot(u"cannot be kept in "_s + folder, error);
    const posix::CopyStatus copied = posix::copyAll(input, m_descriptor, &error);
    if (copied == posix::CopyStatus::ReadFailed)
        cannot(u"cannot be read"_s, error);
    if (copied == posix::CopyStatus::WriteFailed)
        cannot(u"cannot be kept in "_s + folder, error);
    // The file has no name of its own, so it is reached through its descriptor: descriptor 7 gives
    // /proc/self/fd/7, which means this file only inside this process and only while the
    // descriptor is open.
    m_path = u"/proc/self/fd/%1"_s.arg(m_descriptor);
#endif
    // Entered last, so a constructor that throws leaves no entry behind.
    streamCopyNames().insert(m_path, m_name);
}

StreamCopy::~StreamCopy()
{
    // Removed before the descriptor is closed: the system may reuse the number at once, and a new
    // copy would then have the same path.
    streamCopyNames().remove(m_path);
#ifndef Q_OS_WIN
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
}

int openStream(const QString& path)
{
#ifdef Q_OS_WIN
    (void)path;
    return -1;
#else
    return posix::openStream(nativePath(path));
#endif
}

// A stream copy answers with the name it was given, as its path would tell a user nothing; any
// other path answers with its last part.
QString sourceName(const QString& path)
{
    return streamCopyNames().value(path, QFileInfo(path).fileName());
}

void handleSignals()
{
#ifdef Q_OS_WIN
    win32::handleConsoleEvents();
#else
    posix::handleSignals();
#endif
}

void deferInterrupt(bool deferred)
{
    native::deferInterrupt(deferred);
}

bool interruptCame()
{
    return native::interruptCame();
}

void endAsInterrupted()
{
    native::endAsInterrupted();
}

long descriptorsLeft()
{
#ifdef Q_OS_WIN
    return -1; // sockets are no descriptors of the C library's there
#else
    return posix::descriptorsLeft();
#endif
}

// Hands the writer's pieces to the system on a thread of its own, a piece behind, so that making
// the next piece and writing the last one overlap.
class AtomicFile::Behind {
public:
    explicit Behind(NativeFile& file) : m_file(file), m_thread([this] { run(); }) {}
    // A std::thread destroyed while still joinable ends the program, so the thread is joined here
    // at the latest.
    ~Behind() { finish(); }
    Behind(const Behind&) = delete;
    Behind& operator=(const Behind&) = delete;

    // False once a piece could not be written.
    bool write(QByteArrayView bytes)
    {
        // Filled before the lock is taken: only the writer touches m_spare, so this copy overlaps
        // with the thread's writing. The copy is needed because the caller may reuse its buffer
        // after the return.
        m_spare.resize(0);
        m_spare.append(bytes);
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] { return !m_full; });
        // The failure belongs to an earlier piece; one that fails is reported by the next write or
        // by finish.
        if (m_failed)
            return false;
        // Exchanges the two buffers without copying, and both keep their room for later pieces.
        std::swap(m_spare, m_piece);
        m_full = true;
        m_ready.notify_one();
        return true;
    }
    // Once the last piece is written; false when a piece could not be.
    bool finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        // Lets finish be called again, as happens when a failed write is followed by the
        // destructor. The join also makes m_failed readable below without the lock.
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [&] { return m_full || m_done; });
            // Tests m_full rather than m_done, so a piece still waiting when finish is called is
            // written before the thread ends.
            if (!m_full)
                return;
            // The writer can prepare its next piece during the slow write. It leaves m_piece alone
            // because m_full is still true.
            lock.unlock();
            // After a failure the file is gone: what comes is only waited for.
            const bool ok = !m_failed && m_file.write(m_piece.constData(), size_t(m_piece.size()));
            lock.lock();
            // Once true it stays true, because ok already includes the earlier failure.
            m_failed = !ok;
            m_full = false;
            m_idle.notify_one();
        }
    }

    NativeFile& m_file;
    QByteArray m_spare, m_piece; // the writer's, and the thread's while m_full
    std::mutex m_mutex;
    std::condition_variable m_ready, m_idle;
    bool m_full = false, m_done = false, m_failed = false;
    std::thread m_thread; // last: it starts once the rest is there
};

AtomicFile::AtomicFile(QString path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    m_behind.reset(); // before the file it writes into
}

bool AtomicFile::open()
{
    m_file = std::make_unique<native::ReplacingFile>(nativePath(m_path));
    if (m_file->open())
        return true;
    m_error = systemError(m_file->error());
    return false;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    // The first piece is written directly and the thread starts with the second, so a file of one
    // piece costs no thread. If none can be started, the next write tries again.
    if (m_written && !m_behind) {
        try {
            m_behind = std::make_unique<Behind>(*m_file);
        } catch (const std::system_error&) {
            // no thread to spare: the pieces are written here
        }
    }
    m_written = true;
    if (m_behind ? m_behind->write(bytes) : m_file->write(bytes.data(), std::size_t(bytes.size())))
        return true;
    // The thread has to end before the error is read, as it uses the same file object.
    if (m_behind)
        m_behind->finish();
    m_error = systemError(m_file->error());
    return false;
}

bool AtomicFile::commit(Report* notes)
{
    // Waits for the last piece, which may still be under way or have failed after the last write
    // returned true.
    if (m_behind && !m_behind->finish()) {
        m_error = systemError(m_file->error());
        return false;
    }
    // What was written from a source that changed leaves with the temporary.
    throwIfSourceChanged();
    if (!m_file->commit()) {
        m_error = systemError(m_file->error());
        return false;
    }
#ifndef Q_OS_WIN
    // Reported only after the commit succeeded, when the new file really stands in place under
    // another owner.
    if (notes && m_file->ownerChanged()) {
        Notice notice;
        notice.kind = Notice::Kind::OwnerChanged;
        notice.file = QFileInfo(m_path).fileName();
        // For this kind of notice firstTitle carries the old owner and detail the new one.
        notice.firstTitle = QString::fromLocal8Bit(m_file->oldOwner());
        notice.detail = QString::fromLocal8Bit(m_file->newOwner());
        notes->add(notice);
    }
#else
    (void)notes;
#endif
    return true;
}
