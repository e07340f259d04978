// Files through the POSIX functions: reading, mapping, the existence test, atomic replacement and
// the system's error texts. Plain C++, no Qt, in the shape of the Windows layer beside it; paths
// are the file system's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

namespace posix {

// An errno value.
using Error = int;

// A file opened for reading, without waiting: opening a FIFO does not wait for a writer (it is
// refused as no disk file).
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The open failed because the file or a directory on its path is not there.
    bool missing() const;
    // The size of a regular file; false for anything else (a directory, a FIFO, a device) and for
    // a file larger than limit, when limit is not negative.
    bool diskFileSize(std::int64_t* size, std::int64_t limit = -1);
    // Up to size bytes; *got is 0 at the end of the file.
    bool read(char* data, std::size_t size, std::size_t* got);
    // The first size bytes mapped read-only, every page read at once; nullptr when the system
    // cannot map them. unmap gives them back.
    const char* map(std::size_t size);
    Error error() const { return m_error; }

private:
    int m_fd = -1;
    Error m_error = 0;
};

void unmap(const char* data, std::size_t size);

// getcwd's answer, empty when there is none.
std::string currentDirectory();

// What a path names, its symbolic links followed.
enum class PathKind { Missing, Directory, RegularFile, Other };
PathKind pathKind(const std::string& path);
// Whether two paths name one file, their links followed.
bool sameFile(const std::string& a, const std::string& b);
// Whether the path names the file that this process's standard output writes to.
bool isStandardOutput(const std::string& path);

// The existence test: something that exists and is not a directory; a symbolic link counts only
// when the file it leads to is no directory and can be opened for reading.
bool namesExistingFile(const std::string& path);

// Writes a temporary file beside the target (what a symbolic link leads to, not the link) and
// renames it over the target once every byte has been written and flushed. A failure leaves the
// target as it was and removes the temporary; so do SIGINT, SIGTERM and SIGHUP once
// handleSignals has run. The replacement keeps the old file's owner, group, mode, ACL and
// extended attributes where it may; a mode or attribute the file system cannot hold is no
// failure. A target without any write permission is refused, even for root, as the read-only
// attribute refuses every user on Windows. A target that exists and is no regular file (a device,
// a FIFO, this process's standard output through /dev/stdout) is written into as it is, in place.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open();
    bool write(const char* data, std::size_t size);
    bool commit();
    // The errno of the first failure.
    Error error() const { return m_error; }
    // After commit: the old file's owner could not be kept, and who owned it and owns it now.
    bool ownerChanged() const { return m_ownerChanged; }
    std::string oldOwner() const;
    std::string newOwner() const;

private:
    bool fail(Error error);
    void discard();
    bool openInPlace(const std::string& path, int ownDescriptor);
    void keepOwnership(int fd, const struct stat& old);
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    int m_tempSlot = -1;
    bool m_inPlace = false;
    bool m_ownerChanged = false;
    unsigned m_oldUid = 0, m_newUid = 0;
    // Bytes written, and how many of them the disk was asked to start on.
    std::uint64_t m_written = 0, m_startedTo = 0;
    Error m_error = 0;
};

// For the programs' start: SIGINT, SIGTERM and SIGHUP remove the temporary files of replacements
// under way, then end the process as they would have; SIGXFSZ is ignored, so a write past the
// file-size limit fails as on a full disk; a source mapping cut short by another program reads as
// zeros instead of ending the process, and says so (mappingCut). Signals the process was started
// ignoring stay ignored.
void handleSignals();

// While deferred, SIGINT ends nothing: interruptCame says that it came, once, and the program
// ends itself (a second SIGINT ends it at once).
void deferInterrupt(bool deferred);
bool interruptCame();
// Ends the process as SIGINT does.
[[noreturn]] void endAsInterrupted();

// A file for the program's own bytes in that folder that no folder names (O_TMPFILE, else made
// and unlinked at once), open for reading and writing; -1 with *error set when none can be made.
int unnamedFile(const std::string& folder, Error* error);
// A pipe's path (a FIFO, a socket, /dev/stdin from one) opened for blocking reads; -1 where it
// names no pipe or cannot be opened.
int openStream(const std::string& path);
// Every byte of one descriptor into another, from the start.
enum class CopyStatus { Done, ReadFailed, WriteFailed };
CopyStatus copyAll(int from, int to, Error* error);

// How many more files this process may open, -1 when the system sets no bound.
long descriptorsLeft();

// A file of the program's own (and the directory made for it, when not empty) that the ending
// signals remove too: a slot, -1 when every slot is taken; releaseTemporary forgets it.
int holdTemporary(const std::string& file, const std::string& directory);
void releaseTemporary(int slot);

// A source mapping watched for being cut short: a slot, or -1 when every slot is taken (then the
// caller reads the file instead of mapping it).
int watchMapping(const char* data, std::size_t size);
bool mappingCut(int slot);
void unwatchMapping(int slot);

// Whether the user may create files in the directory, by its permissions: a directory without any
// write permission counts as closed even for root.
bool canCreateFileIn(const std::string& directory);

// The system's text for an errno value, in the user's language (the locale's encoding), without
// its trailing blanks and full stops.
std::string systemMessage(Error code);

} // namespace posix
