// Files through the Windows functions: reading, the existence test, atomic replacement, the
// system's error texts and the program directory. Plain C++ over the Windows API, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32 {

// A Windows error code, as GetLastError gives it.
using Error = unsigned long;
// GetLastError's, for callers that include no Windows header.
Error lastError();
constexpr Error kPathNotFound = 3; // ERROR_PATH_NOT_FOUND

// A file opened for reading, with reading shared: a file another program holds open for writing,
// or without sharing, cannot be opened.
class InputFile {
public:
    explicit InputFile(const std::wstring& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    // The open failed because the file or a directory on its path is not there.
    bool missing() const;
    // The size of a file on disk; false for anything else (a pipe, a device, a console) and for
    // a file larger than limit, when limit is not negative.
    bool diskFileSize(std::int64_t* size, std::int64_t limit = -1);
    // Up to size bytes; *got is 0 at the end of the file.
    bool read(char* data, std::size_t size, std::size_t* got);
    Error error() const { return m_error; }

private:
    void* m_handle = nullptr;
    Error m_error = 0;
};

// The existence test: something that is not a directory; a reparse point counts when opening it
// for reading, following it, succeeds or fails only because another program does not share it.
bool namesExistingFile(const std::wstring& path);

// Writes a temporary file beside the target and puts it in the target's place, written through,
// only once every byte has been written and flushed, by MoveFileExW; the new file takes the old
// one's attributes and access rights first. A failure leaves the target as it was
// and removes the temporary; so does a console's Ctrl+C, Ctrl+Break or close once
// handleConsoleEvents has run. A target that is no disk file (NUL, a console, a pipe) is written
// into as it is.
class ReplacingFile {
public:
    explicit ReplacingFile(std::wstring target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open();
    bool write(const char* data, std::size_t size);
    bool commit();
    // The code of the first failure.
    Error error() const { return m_error; }

private:
    void discard();
    std::wstring m_target;
    std::wstring m_temp;
    void* m_handle = nullptr;
    int m_tempSlot = -1;
    bool m_inPlace = false;
    Error m_error = 0;
};

// A file of the program's own (and the directory made for it, when not empty) that a console's
// control events remove too: a slot, -1 when every slot is taken; releaseTemporary forgets it.
int holdTemporary(const std::wstring& file, const std::wstring& directory);
void releaseTemporary(int slot);

// For the programs' start: a console's control events remove the temporaries of replacements
// under way before the process ends as it would have.
void handleConsoleEvents();
// While deferred, a console's Ctrl+C ends nothing: interruptCame says that it came, and the
// program ends itself.
void deferInterrupt(bool deferred);
bool interruptCame();
[[noreturn]] void endAsInterrupted();

// Whether a file can be created in the directory (directory ends with "\\"): a probe file is made
// and goes again at once. Access rights, not the read-only attribute, decide that for a directory.
bool canCreateFileIn(const std::wstring& directory);

// The system's text for an error code, without its trailing blanks, line breaks and full stops.
std::wstring systemMessage(Error code);

// The directory of the running program's file, with its trailing "\".
std::wstring programDirectory();

} // namespace win32
