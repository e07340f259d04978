// Files at the edge: reading a whole file, the existence test, and atomic replacement.
#pragma once

#include "core/Report.h"
#include "core/SystemError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#ifdef Q_OS_WIN
namespace win32 {
class ReplacingFile;
}
#else
namespace posix {
class ReplacingFile;
}
#endif

// A file name's bytes as a QString and back without loss, for a system whose names are bytes: UTF-8
// as itself, every byte that is no part of UTF-8 as U+DC80-U+DCFF (as Python's surrogateescape),
// which withVisibleControls shows as "\xe9".
QString pathFromBytes(QByteArrayView bytes);
QByteArray pathToBytes(QStringView path);

// The process's current directory, its name's bytes kept as pathFromBytes keeps them.
QString currentDirectory();

// This platform's code as a SystemError: errno here, GetLastError's code on Windows.
SystemError platformError(long code);

// The system's own text for an error code, in the user's language, without a closing full stop.
// On Windows an errno value reads as the Windows code of the same meaning.
QString systemReason(SystemError error);

// "Datei %1 kann nicht geöffnet werden. %2": the path and the system's text for the cause.
QString openFailureMessage(const QString& path, SystemError error);

// The whole file, or its first maxBytes when maxBytes is not negative. Throws
// ConversionError(openFailureMessage) when it cannot be opened or read; anything but a regular
// file (a FIFO, a device) counts as unreadable, so no read can hang.
QByteArray readFile(const QString& path, qint64 maxBytes = -1);

// A source file's bytes, for a reader that can leave them where they are: mapped read-only where
// the platform allows (no copy; the pages come from the page cache), else read whole. Opening
// refuses what readFile refuses, with the same message. The mapping stays valid when the file is
// replaced by a rename (as our writers replace files); a file cut short by another program while
// it is mapped reads as zeros where it lost its bytes, and then throwIfSourceChanged says so
// (after handleSignals has run).
class SourceBytes {
public:
    static std::shared_ptr<const SourceBytes> open(const QString& path);
    // The same, or nothing where open would throw.
    static std::shared_ptr<const SourceBytes> tryOpen(const QString& path);
    ~SourceBytes();
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    QByteArrayView bytes() const { return QByteArrayView(m_data, m_size); }

    // Lost bytes while it was mapped: what was read from it is not the file.
    bool changed() const;
    const QString& path() const { return m_path; }

private:
    SourceBytes() = default;
    QByteArray m_read;
    QString m_path;
    const char* m_data = nullptr;
    qsizetype m_size = 0;
    bool m_mapped = false;
    int m_watch = -1;
};

// Throws ConversionError("PATH changed while it was read; nothing was written") when a source
// that is still open lost bytes while it was mapped. Conversions ask after reading, AtomicFile
// before it replaces its target.
void throwIfSourceChanged();

// For the programs' start: a replacement under way leaves no temporary file when SIGINT, SIGTERM
// or SIGHUP (on Windows a console's Ctrl+C, Ctrl+Break or close) ends the process; a write past
// the file-size limit fails as a full disk does; a mapped source cut short is said, not a crash.
void handleSignals();

// While deferred, SIGINT (on Windows a console's Ctrl+C) ends nothing at once: interruptCame
// says that it came, and the program ends itself by endAsInterrupted, as the signal would have.
void deferInterrupt(bool deferred);
bool interruptCame();
[[noreturn]] void endAsInterrupted();

// How many more files (sockets among them) this process may open; -1 when the system sets no
// such bound.
long descriptorsLeft();

// A file of the program's own in a directory made for it (standard input kept for the readers),
// which SIGINT, SIGTERM and SIGHUP remove as they remove a replacement's temporary; removed, with
// its directory, when this goes.
class OwnTemporaryFile {
public:
    explicit OwnTemporaryFile(const QString& name);
    ~OwnTemporaryFile();
    OwnTemporaryFile(const OwnTemporaryFile&) = delete;
    OwnTemporaryFile& operator=(const OwnTemporaryFile&) = delete;
    // Empty when no directory could be made.
    const QString& path() const { return m_path; }

private:
    std::unique_ptr<QTemporaryDir> m_directory;
    QString m_path;
    int m_slot = -1;
};

// A stream that is no file (standard input, a pipe), copied whole for readers that map their
// sources. On Linux the copy has no name in any folder from the moment it is opened, so no end of
// the process (a broken pipe, SIGKILL) leaves it behind; path() names it through its descriptor.
// Elsewhere it is an OwnTemporaryFile.
class StreamCopy {
public:
    // input: the stream's descriptor; name: what messages call it ("standard input"). Throws
    // ConversionError("NAME cannot be kept in FOLDER (REASON)") when the temporary folder takes no
    // copy, and "NAME cannot be read (REASON)" when the stream fails.
    StreamCopy(int input, const QString& name);
    ~StreamCopy();
    StreamCopy(const StreamCopy&) = delete;
    StreamCopy& operator=(const StreamCopy&) = delete;
    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }

private:
    QString m_path, m_name;
    int m_descriptor = -1;
    std::unique_ptr<OwnTemporaryFile> m_file;
};

// A descriptor for reading a path that names a pipe (a FIFO, /dev/stdin from one), -1 where it
// names none (a device is no list) or cannot be opened, and on Windows.
int openStream(const QString& path);

// What messages call a source: a stream copy's name, else the file's name.
QString sourceName(const QString& path);

// Reads the file when it can, for the profile layer, whose missing files are simply empty. A file
// larger than sizeLimit (when not negative) is unreadable; at most maxBytes are read.
enum class ReadStatus { Ok, Missing, Unreadable };
ReadStatus tryReadFile(const QString& path, QByteArray* bytes, qint64 sizeLimit,
                       qint64 maxBytes = -1);

// The existence test of the Convert operation. On POSIX a path counts when it names something
// that exists and is not a directory; a symbolic link counts only when the file it leads to
// exists, is not a directory and can be opened for reading. On Windows its own rules.
bool namesExistingFile(const QString& path);

// What a path names, its symbolic links followed.
enum class PathKind { Missing, Directory, RegularFile, Other };
PathKind pathKind(const QString& path);
// The size of the regular file the path names, -1 for anything else.
qint64 fileSize(const QString& path);
// Whether two paths name one file (its links followed); false when either names none.
bool sameFile(const QString& a, const QString& b);
// Whether the path names the file this process's standard output writes to.
bool isStandardOutput(const QString& path);

// Whether the user may create files in the directory: here by its permissions (a directory without
// any write permission counts as closed even for root), on Windows by creating a probe file.
bool mayWriteIn(const QString& directory);

// The platform's message for an input/output error code (2 "Datei nicht gefunden", ...).
QString ioErrorMessage(int code);

// The input/output error message for a failed write. A Windows code by itself; errno mapped to the
// code a Windows user would see (ENOENT and ENOTDIR give 3, EACCES 5, ENOSPC 101, ...), and any
// other errno value stands as itself in "E/A-Fehler %d".
QString ioFailureMessage(SystemError error);

// Writes a file beside its target and renames it over the target only when every byte has been
// written, flushed and closed. A failure leaves the target as it was and removes the temporary.
class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    // notes, when given, hears of an owner the replaced file could not keep. Throws
    // throwIfSourceChanged's error, the target untouched, when a source changed meanwhile.
    bool commit(Report* notes = nullptr);
    // The system's code for the first failure.
    SystemError error() const { return m_error; }

private:
#ifdef Q_OS_WIN
    using NativeFile = win32::ReplacingFile;
#else
    using NativeFile = posix::ReplacingFile;
#endif
    class Behind;
    QString m_path;
    SystemError m_error;
    std::unique_ptr<NativeFile> m_file;
    // From the second piece on, the pieces go to the system on a thread of their own.
    std::unique_ptr<Behind> m_behind;
    bool m_written = false;
};

// Where a writer hands the bytes of its file, piece by piece; false when they could not be taken.
using ByteSink = std::function<bool(QByteArrayView)>;

// A writer's bytes gathered in one reused buffer and handed to its sink a MiB at a time; a small
// file never takes the whole MiB. Every append hands the bytes on once a MiB has gathered, so
// pieces end where an append ended.
class ChunkedOutput {
public:
    explicit ChunkedOutput(ByteSink sink);
    // False once the sink failed.
    bool append(QByteArrayView bytes);
    bool append(char c) { return append(QByteArrayView(&c, 1)); }
    // The bytes not handed on yet, for a writer that builds its text in place: it appends to
    // them, then calls flushWhenFull().
    QByteArray& pending() { return m_buffer; }
    bool flushWhenFull() { return m_buffer.size() < kChunk || flush(); }
    bool flush();

private:
    static constexpr qsizetype kChunk = 1 << 20;
    ByteSink m_sink;
    QByteArray m_buffer;
};

// Writes the bytes that produce hands to its sink into path through an AtomicFile. Throws
// ConversionError(ioFailureMessage) for the step that failed, or commit's error; the target then
// stays as it was.
void writeFileAtomically(const QString& path, const std::function<bool(const ByteSink&)>& produce,
                         Report* notes = nullptr);
