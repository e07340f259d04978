/*
 * Wraps Windows file handles in classes that report failure through a return value and a stored
 * error code. InputFile opens in its constructor and then reads. ReplacingFile is driven in order,
 * open, write, commit: the bytes go to a temporary beside the target, which commit renames over
 * it, and the destructor discards whatever was not committed. Both share a fixed table of
 * temporaries with the console handlers, which run on another thread, so its slots are claimed and
 * published with interlocked operations.
 */
#include "platform/win32/Files.h"

#include <windows.h>

#include <aclapi.h>

#include <iterator>

namespace win32 {

namespace {

HANDLE handle(void* h)
{
    return static_cast<HANDLE>(h);
}

// CreateFileW's failure value is not null; the classes keep null for "no handle".
void* kept(HANDLE h)
{
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// The temporaries under way, for a console event, which Windows handles on a thread of its own.
struct TempSlot {
    // Claims the slot: whoever turns it from 0 to 1 owns the two buffers until releaseTemp.
    volatile LONG used = 0;
    // Set only once both paths are complete, so the console thread skips a slot that is still
    // being filled.
    volatile LONG ready = 0;
    // A fixed buffer, so the console thread reads the path without touching a std::wstring that
    // another thread may be changing.
    wchar_t path[32768];
    wchar_t directory[32768]; // removed after the file when not empty
};
TempSlot g_temps[8];

// Copies the paths into the first free slot and returns its index. It returns -1 when a path is
// too long or all eight slots are taken; callers carry on, and the console handler simply does not
// know that temporary.
int holdTemp(const std::wstring& path, const std::wstring& directory = {})
{
    // One element stays free for the terminator: 32767 characters fit, 32768 are refused.
    if (path.size() >= std::size(g_temps[0].path) ||
        directory.size() >= std::size(g_temps[0].directory))
        return -1;
    for (int i = 0; i < int(std::size(g_temps)); ++i) {
        // Compare and set in one step, so two threads cannot both take the same slot.
        if (InterlockedCompareExchange(&g_temps[i].used, 1, 0) != 0)
            continue;
        // std::wstring::copy writes no terminator, hence the explicit one after each copy.
        path.copy(g_temps[i].path, path.size());
        g_temps[i].path[path.size()] = L'\0';
        directory.copy(g_temps[i].directory, directory.size());
        g_temps[i].directory[directory.size()] = L'\0';
        InterlockedExchange(&g_temps[i].ready, 1);
        return i;
    }
    return -1;
}

// Accepts the -1 of a failed holdTemp, so callers need not test. The slot stops being ready before
// it becomes free; the other way round, a new owner could have its ready mark wiped.
void releaseTemp(int slot)
{
    if (slot < 0)
        return;
    InterlockedExchange(&g_temps[slot].ready, 0);
    InterlockedExchange(&g_temps[slot].used, 0);
}

BOOL WINAPI onConsoleEvent(DWORD)
{
    for (TempSlot& slot : g_temps) {
        if (!slot.ready)
            continue;
        DeleteFileW(slot.path);
        // RemoveDirectoryW takes only an empty directory, so the file has to go before it.
        if (slot.directory[0] != L'\0')
            RemoveDirectoryW(slot.directory);
    }
    return FALSE; // the next handler, in the end the default one, ends the process
}

} // namespace

int holdTemporary(const std::wstring& file, const std::wstring& directory)
{
    return holdTemp(file, directory);
}

void releaseTemporary(int slot)
{
    releaseTemp(slot);
}

namespace {

volatile LONG g_interruptDeferred = 0;
// Nothing here sets this back to 0: after the first deferred Ctrl+C it stays set for the life of
// the process.
volatile LONG g_interruptCame = 0;

BOOL WINAPI onInterrupt(DWORD event)
{
    // Only the first Ctrl+C during deferral is held back. A second one, Ctrl+Break or a close
    // returns FALSE and goes on to onConsoleEvent.
    if (event != CTRL_C_EVENT || !g_interruptDeferred || g_interruptCame)
        return FALSE;
    InterlockedExchange(&g_interruptCame, 1);
    return TRUE;
}

} // namespace

Error lastError()
{
    return GetLastError();
}

void handleConsoleEvents()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    // Asked first: handlers run from the last one set.
    SetConsoleCtrlHandler(onInterrupt, TRUE);
}

void deferInterrupt(bool deferred)
{
    // Ending the deferral does not clear an interrupt that already came; interruptCame still
    // reports it.
    InterlockedExchange(&g_interruptDeferred, deferred ? 1 : 0);
}

bool interruptCame()
{
    return g_interruptCame != 0;
}

void endAsInterrupted()
{
    // Called directly, since ExitProcess raises no console event and does not unwind the stack, so
    // destructors of local objects do not run. The exit code is the one a process ended by Ctrl+C
    // has.
    onConsoleEvent(CTRL_C_EVENT);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

InputFile::InputFile(const std::wstring& path)
{
    // c_str() would end at an embedded null and open a different, shorter name. The error code
    // chosen makes missing() true for such a path.
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        m_error = ERROR_FILE_NOT_FOUND;
        return;
    }
    m_handle = kept(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_handle)
        m_error = GetLastError();
}

InputFile::~InputFile()
{
    if (m_handle)
        CloseHandle(handle(m_handle));
}

bool InputFile::missing() const
{
    return !m_handle && (m_error == ERROR_FILE_NOT_FOUND || m_error == ERROR_PATH_NOT_FOUND);
}

// A size equal to limit passes. On failure *size is left as it was and error() tells why.
bool InputFile::diskFileSize(std::int64_t* size, std::int64_t limit)
{
    LARGE_INTEGER bytes;
    if (GetFileType(handle(m_handle)) != FILE_TYPE_DISK) {
        m_error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (!GetFileSizeEx(handle(m_handle), &bytes)) {
        m_error = GetLastError();
        return false;
    }
    if (limit >= 0 && bytes.QuadPart > limit) {
        m_error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    *size = bytes.QuadPart;
    return true;
}

bool InputFile::read(char* data, std::size_t size, std::size_t* got)
{
    DWORD done = 0;
    // ReadFile counts in 32 bits: a request of 4 GiB cast straight to DWORD would become 0 and
    // look like the end of the file. Requests are capped at 1 GiB, so a caller has to go by *got.
    const DWORD want = DWORD(size < (1u << 30) ? size : (1u << 30));
    if (!ReadFile(handle(m_handle), data, want, &done, nullptr)) {
        m_error = GetLastError();
        return false;
    }
    *got = done;
    return true;
}

bool namesExistingFile(const std::wstring& path)
{
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        // These codes settle the answer. A name with wildcards is refused as invalid here, before
        // FindFirstFileW could match it against some other file.
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
            return false;
        // A file another program holds without sharing can refuse its attributes; its directory
        // entry still tells.
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW(path.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        FindClose(h);
        return !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // The attributes above are the link's own; opening without FILE_FLAG_OPEN_REPARSE_POINT goes
    // through to what it points at. A sharing violation proves that the file is there.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return true;
}

ReplacingFile::ReplacingFile(std::wstring target) : m_target(std::move(target)) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::open()
{
    if (m_target.empty() || m_target.find(L'\0') != std::wstring::npos) {
        m_error = ERROR_INVALID_NAME;
        return false;
    }
    // Refused before a byte is written, rather than by the move at the end.
    const DWORD attributes = GetFileAttributesW(m_target.c_str());
    // GetFileAttributesW's last error is needed by the next test, so no other Windows call may
    // come between them.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_error = ERROR_ACCESS_DENIED;
        return false;
    }
    // NUL, a console or a pipe is written into; a move would put a file in its place.
    if (attributes != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND) {
        // OPEN_EXISTING neither creates nor truncates, so a disk file opened just to learn its
        // type is unharmed. If this open fails, the temporary is tried all the same.
        HANDLE h = CreateFileW(m_target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            if (GetFileType(h) != FILE_TYPE_DISK) {
                m_handle = h;
                m_inPlace = true;
                return true;
            }
            CloseHandle(h);
        }
    }
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        // A tick count of 0x1a2b gives ".tmp1a2b", then ".tmp1a2c" on the next attempt. At most
        // eight hex digits follow, so 13 characters with the terminator fit.
        wsprintfW(suffix, L".tmp%lx", GetTickCount() + attempt);
        std::wstring temp = m_target + suffix;
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_handle = h;
            m_temp = std::move(temp);
            m_tempSlot = holdTemp(m_temp);
            return true;
        }
        // Only a name already taken is worth another attempt; CREATE_NEW makes sure that an
        // existing file is never overwritten.
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    m_error = GetLastError();
    return false;
}

// Needs a successful open. WriteFile may take less than asked, so the loop advances by what was
// done. A failure discards the temporary and the handle, after which neither write nor commit may
// follow.
bool ReplacingFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD done = 0;
        const DWORD want = DWORD(size < (1u << 30) ? size : (1u << 30));
        if (!WriteFile(handle(m_handle), data, want, &done, nullptr)) {
            m_error = GetLastError();
            discard();
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

bool ReplacingFile::commit()
{
    HANDLE h = handle(m_handle);
    // Given up first, so that discard on a later failure does not close the same handle twice.
    m_handle = nullptr;
    if (m_inPlace) {
        FlushFileBuffers(h); // NUL and consoles have nothing to flush
        CloseHandle(h);
        return true;
    }
    const bool flushed = FlushFileBuffers(h);
    // Saved at once, because CloseHandle may overwrite the last error.
    const DWORD flushError = GetLastError();
    // CloseHandle stands first in the condition so that the handle is closed even when the flush
    // failed.
    if (!CloseHandle(h) || !flushed) {
        m_error = flushed ? GetLastError() : flushError;
        discard();
        return false;
    }
    // What Windows keeps with a name goes to the new file first: its attributes and its access
    // rights. (ReplaceFileW would, on Windows; Wine's drops the attributes and leaves a file of
    // its own behind when it fails.)
    const DWORD attributes = GetFileAttributesW(m_target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR security = nullptr;
        // Failure to read or set the rights is not an error; the new file then keeps those it was
        // created with. dacl points into security, so security is freed only after its use.
        if (GetNamedSecurityInfoW(m_target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &dacl, nullptr, &security) == ERROR_SUCCESS) {
            SetNamedSecurityInfoW(m_temp.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, dacl, nullptr);
            LocalFree(security);
        }
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes & kKept)
            SetFileAttributesW(m_temp.c_str(), attributes & kKept);
    }
    // Both names lie in the same directory, so this is a rename and not a copy.
    if (!MoveFileExW(m_temp.c_str(), m_target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = GetLastError();
        discard();
        return false;
    }
    releaseTemp(m_tempSlot);
    m_tempSlot = -1;
    // With the name cleared, the destructor's discard has nothing left to delete.
    m_temp.clear();
    return true;
}

// Closes before deleting, since the handle was opened without delete sharing. It resets what it
// releases, so repeated calls do nothing, and it leaves m_error alone.
void ReplacingFile::discard()
{
    if (m_handle)
        CloseHandle(handle(m_handle));
    m_handle = nullptr;
    if (!m_temp.empty())
        DeleteFileW(m_temp.c_str());
    releaseTemp(m_tempSlot);
    m_tempSlot = -1;
    m_temp.clear();
}

std::wstring systemMessage(Error code)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer, hence
    // the cast and the LocalFree. An unknown code leaves text null and size 0, giving an empty
    // message.
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", size);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L' ' || message.back() == L'\r' || message.back() == L'\n' ||
            message.back() == L'\t' || message.back() == L'.'))
        message.pop_back();
    return message;
}

bool canCreateFileIn(const std::wstring& directory)
{
    if (directory.empty() || directory.find(L'\0') != std::wstring::npos)
        return false;
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[32];
        wsprintfW(name, L".tunerix-probe%lx", GetTickCount() + attempt);
        // DELETE_ON_CLOSE removes the probe with its handle, so no separate deletion can fail.
        HANDLE h = CreateFileW((directory + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

std::wstring programDirectory()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        // A cut-short path returns the full buffer size: 260 is not below 260, so the buffer
        // doubles to 520. Failure returns 0 and ends in an empty string.
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2); // cut short: a long path
    }
    // For "C:\a\b.exe" the last separator is at 4, so five characters stay: "C:\a\". With none
    // found, npos + 1 wraps to 0.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path;
}

} // namespace win32
