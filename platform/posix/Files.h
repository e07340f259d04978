// Files through the POSIX functions: reading, mapping, the existence test, atomic replacement and
// the system's error texts. Plain C++, no Qt, in the shape of the Windows layer beside it; paths
// are the file system's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The existence test: something that exists and is not a directory; a symbolic link counts only
// when the file it leads to is no directory and can be opened for reading.
bool namesExistingFile(const std::string& path);

// Writes a temporary file beside the target (what a symbolic link leads to, not the link) and
// renames it over the target once every byte has been written and flushed. A failure leaves the
// target as it was and removes the temporary. A target without any write permission is refused,
// even for root, as the read-only attribute refuses every user on Windows.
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

private:
    bool fail(Error error);
    void discard();
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    Error m_error = 0;
};

// Whether the user may create files in the directory, by its permissions: a directory without any
// write permission counts as closed even for root.
bool canCreateFileIn(const std::string& directory);

// The system's text for an errno value, in the user's language (the locale's encoding), without
// its trailing blanks and full stops.
std::string systemMessage(Error code);

} // namespace posix
