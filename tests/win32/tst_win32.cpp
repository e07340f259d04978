// The Windows layer against the Windows functions as Wine implements them, on real files in a
// directory of its own. Run by run-under-wine.sh:
//   tst_win32.exe RECORDER.exe EXPECTED_PROGRAM_DIRECTORY
// Prints each failed check and exits with their number.

#include "platform/IoErrorText.h"
#include "platform/win32/Files.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Text.h"
#include "tests/AnsiCases.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the Windows layer's text, file, directory, start-up and dialog functions for real and
// counts the checks that fail. wmain makes a scratch directory, runs the groups in turn, removes
// the directory and returns this count. A failed check is printed and the run goes on. The groups
// share the directory, and some compare its whole listing, so each must have its files deleted
// before the next begins. The start-up and open-document groups learn their result from a record
// file that the recorder program leaves beside itself.
int g_failures = 0;
// Printed with each failure. It holds until the next assignment, so every group and sub-case sets
// it before its first check. Only the pointer is stored, so the text must outlive the checks.
const char* g_case = "";

// Does not leave the calling function, so the checks after a failed one still run, and so do the
// clean-up lines between them.
void check(bool ok, const char* what, int line)
{
    if (!ok) {
        std::printf("FAIL %s, line %d: %s\n", g_case, line, what);
        ++g_failures;
    }
}
// A macro, so that the condition's own text and line reach the output. Conditions joined with &&
// stop at the first false one and count as a single failure.
#define CHECK(condition) check((condition), #condition, __LINE__)

// For printf only: a character outside ASCII becomes '?', as in "M?ller" for "Müller".
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// Copies unit by unit. wchar_t has 16 bits on Windows, so surrogate pairs come through unchanged.
std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

// Binary mode keeps "\r\n" as two bytes, on which the size check in reading() depends. An existing
// file is emptied first.
void writeBytes(const std::wstring& path, const std::string& bytes)
{
    FILE* f = _wfopen(path.c_str(), L"wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readBytes(const std::wstring& path)
{
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Lists hidden entries too, so a temporary file left by the code under test shows up. A directory
// that cannot be searched gives an empty list.
std::vector<std::wstring> namesIn(const std::wstring& dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already delivered the first entry, hence the test at the end of the loop.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Another program's handle on a file.
class Holder {
public:
    // The file must exist already. A failed open is noticed only through held(), which the cases
    // check so that they do not pass without the conflict they are about.
    Holder(const std::wstring& path, DWORD access, DWORD share)
        : m_h(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    // The handle goes with the scope, so the block around a Holder decides how long the file stays
    // occupied.
    ~Holder()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    bool held() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

std::wstring message(win32::Error code)
{
    // A code without a text of its own gives null and falls back to the prefix followed by the
    // number.
    const char16_t* text = io_error_text::forCode(long(code));
    return text ? wide(text) : wide(io_error_text::kUnknownCodePrefix) + std::to_wstring(code);
}

void ansiCodePage()
{
    g_case = "ansi code page";
    // The expected characters below hold for code page 1252 alone.
    CHECK(win32::ansiCodePage() == 1252);
    for (int b = 0; b < 256; ++b) {
        // Only bytes 0x80 to 0x9F need the table; elsewhere byte and code point agree, as with
        // 0xE9 and U+00E9.
        const wchar_t expected = b >= 0x80 && b < 0xA0 ? ansi_cases::kHighBytes[b - 0x80] : b;
        CHECK(win32::ansiToWide(std::string(1, char(b))) == std::wstring(1, expected));
    }
    CHECK(win32::ansiToWide("").empty());
    for (const ansi_cases::Encoding& c : ansi_cases::kEncodings) {
        g_case = c.name;
        // Starts as the opposite of the expected value, so a conversion that leaves the flag unset
        // fails the check.
        bool lost = !c.lost;
        CHECK(win32::wideToAnsi(wide(c.text), &lost) == c.bytes);
        CHECK(lost == c.lost);
    }
    bool lost = true;
    CHECK(win32::wideToAnsi(L"", &lost).empty() && !lost);
}

void existenceTest(const std::wstring& dir)
{
    g_case = "existence test";
    const std::wstring file = dir + L"\\exists.txt";
    writeBytes(file, "x");
    CHECK(win32::namesExistingFile(file));
    CHECK(!win32::namesExistingFile(dir));
    CHECK(!win32::namesExistingFile(dir + L"\\missing.txt"));
    // Treats a plain file as a directory; that must be a plain "no" as well.
    CHECK(!win32::namesExistingFile(file + L"\\inside.txt"));
    CHECK(!win32::namesExistingFile(L""));
    // The explicit length keeps the NUL and the "b". Without it the string would end at "a" and
    // test an ordinary name.
    CHECK(!win32::namesExistingFile(std::wstring(L"a\0b", 3)));
    // Reparse points are not checked here: Wine 8 has none for files (CreateSymbolicLinkW reports
    // success and creates nothing, and a Unix symbolic link shows as the plain file it leads to).
    {
        g_case = "existence test, held without sharing";
        // Sharing nothing makes any attempt to open the file for reading fail, yet the answer must
        // still be yes.
        const Holder other(file, GENERIC_READ | GENERIC_WRITE, 0);
        CHECK(other.held());
        CHECK(win32::namesExistingFile(file));
    }
}

void reading(const std::wstring& dir)
{
    g_case = "reading";
    const std::wstring file = dir + L"\\read.txt";
    writeBytes(file, "a;b\r\n");
    {
        win32::InputFile in(file);
        std::int64_t size = -1;
        char buffer[16];
        std::size_t got = 0;
        CHECK(in.isOpen() && in.diskFileSize(&size) && size == 5);
        CHECK(in.read(buffer, sizeof buffer, &got) && std::string(buffer, got) == "a;b\r\n");
        // The end of the file is a successful read of zero bytes, not an error.
        CHECK(in.read(buffer, sizeof buffer, &got) && got == 0);
        // The second argument is a limit: 5 bytes exceed 4, so the call fails with an error that
        // the caller can report.
        CHECK(!in.diskFileSize(&size, 4) && in.error() == ERROR_FILE_TOO_LARGE);
    }
    {
        g_case = "reading, missing";
        const win32::InputFile missing(dir + L"\\missing.txt");
        CHECK(!missing.isOpen() && missing.missing() && missing.error() == ERROR_FILE_NOT_FOUND);
        // A missing directory on the way counts as missing too, not only a missing file.
        const win32::InputFile noDirectory(dir + L"\\missing\\x.txt");
        CHECK(!noDirectory.isOpen() && noDirectory.missing());
        // A directory fails to open, but something is there, so it must not be reported as
        // missing.
        const win32::InputFile directory(dir);
        CHECK(!directory.isOpen() && !directory.missing());
    }
    {
        g_case = "reading, another reader";
        const Holder other(file, GENERIC_READ, FILE_SHARE_READ);
        const win32::InputFile in(file);
        CHECK(other.held() && in.isOpen());
    }
    {
        // Holding it for writing, even sharing it, is a change under way: the file is refused.
        g_case = "reading, held for writing with sharing";
        // This handle shares reading and writing, so the refusal can come only from the sharing
        // that InputFile itself asks for.
        const Holder other(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        const win32::InputFile in(file);
        CHECK(other.held());
        CHECK(!in.isOpen() && !in.missing() && in.error() == ERROR_SHARING_VIOLATION);
        const std::wstring text = win32::systemMessage(in.error());
        // System messages usually end in a full stop and a line break; the layer must hand them
        // over without either.
        CHECK(!text.empty() && text.back() != L'.' && text.back() != L'\n');
    }
    {
        g_case = "reading, a device";
        // The device opens like a file but has no size on disk, so asking for one must fail.
        win32::InputFile device(L"NUL");
        std::int64_t size = 0;
        CHECK(device.isOpen() && !device.diskFileSize(&size));
        CHECK(device.error() == ERROR_INVALID_PARAMETER);
    }
}

// The cases run on one target in order. The second leaves "new" in it, and the later ones rely on
// that content to show that a failed or abandoned replacement changed nothing.
void replacing(const std::wstring& dir)
{
    const std::wstring target = dir + L"\\radio.pls";
    {
        g_case = "replace, new target";
        win32::ReplacingFile file(target);
        CHECK(file.open() && file.write("[playlist]\r\n", 12) && file.commit());
        CHECK(readBytes(target) == "[playlist]\r\n");
    }
    {
        g_case = "replace, existing target";
        win32::ReplacingFile file(target);
        CHECK(file.open() && file.write("new", 3) && file.commit());
        CHECK(readBytes(target) == "new");
        // The listing shows that no temporary file stayed behind after the commit.
        CHECK(namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
    }
    {
        // The name keeps what Windows keeps with a file (attributes, access rights).
        g_case = "replace, attributes kept";
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
        win32::ReplacingFile file(target);
        CHECK(file.open() && file.write("kept", 4) && file.commit());
        CHECK(readBytes(target) == "kept");
        CHECK((GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0);
        CHECK(namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
        // The hidden attribute has to go before the rewrite, since Windows refuses to recreate a
        // hidden file opened with "wb". The rewrite restores the "new" that later cases expect.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        writeBytes(target, "new");
    }
    {
        g_case = "replace, NUL written into";
        win32::ReplacingFile file(L"NUL");
        CHECK(file.open() && file.write("gone", 4) && file.commit());
        // A lookup of NUL inside a directory may find the device itself, so an unchanged listing
        // is accepted as proof that no such file was made.
        CHECK(GetFileAttributesW((dir + L"\\NUL").c_str()) == INVALID_FILE_ATTRIBUTES ||
              namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
    }
    {
        g_case = "replace, missing directory";
        win32::ReplacingFile file(dir + L"\\missing\\radio.pls");
        CHECK(!file.open() && file.error() == ERROR_PATH_NOT_FOUND);
        CHECK(message(file.error()) == L"Ungültiger Dateiname");
        CHECK(namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
    }
    {
        // Windows' MoveFileExW refuses to replace a read-only file; Wine's replaces it, so here
        // the layer's own check, made before writing, is what keeps the target.
        g_case = "replace, read-only target";
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
        win32::ReplacingFile file(target);
        CHECK(!file.open() && file.error() == ERROR_ACCESS_DENIED);
        CHECK(message(file.error()) == L"Dateizugriff verweigert");
        CHECK(readBytes(target) == "new");
        CHECK(namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
        // Cleared so that the next cases can replace the target and the last line can delete it.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    {
        g_case = "replace, target held without delete sharing";
        // Without FILE_SHARE_DELETE the name cannot be given to another file. Opening and writing
        // still succeed, so the conflict surfaces only at commit.
        const Holder other(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        win32::ReplacingFile file(target);
        CHECK(other.held());
        CHECK(file.open() && file.write("changed", 7));
        CHECK(!file.commit() && file.error() == ERROR_ACCESS_DENIED);
        CHECK(message(file.error()) == L"Dateizugriff verweigert");
        CHECK(readBytes(target) == "new");
        // The ReplacingFile is still alive here, so the failed commit itself must have removed the
        // temporary file, not the destructor.
        CHECK(namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
    }
    {
        g_case = "replace, discarded without commit";
        {
            // The inner block ends the object's life before the checks, so its destructor has to
            // discard what was written.
            win32::ReplacingFile file(target);
            CHECK(file.open() && file.write("half", 4));
        }
        CHECK(readBytes(target) == "new");
        CHECK(namesIn(dir) == std::vector<std::wstring>{L"radio.pls"});
    }
    // directoryProbe counts the entries of this same directory next and needs it empty.
    DeleteFileW(target.c_str());
}

void directoryProbe(const std::wstring& dir)
{
    g_case = "file creation in a directory";
    CHECK(win32::canCreateFileIn(dir + L"\\"));
    // The probe goes again at once: the directory is as empty as before.
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
    int names = 0;
    if (h != INVALID_HANDLE_VALUE) {
        do {
            ++names; // "." and ".." only
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    // An empty directory lists exactly "." and "..", so a probe file left behind would make three.
    CHECK(names == 2);
    CHECK(!win32::canCreateFileIn(dir + L"\\missing\\"));
    // The path exists but is a file, so nothing can be created in it.
    writeBytes(dir + L"\\plain", "a file");
    CHECK(!win32::canCreateFileIn(dir + L"\\plain\\"));
    DeleteFileW((dir + L"\\plain").c_str());
    CHECK(!win32::canCreateFileIn(L""));
}

void programDirectory(const std::wstring& expected)
{
    g_case = "program directory";
    const std::wstring dir = win32::programDirectory();
    // Compared without regard to case, since Windows paths may differ in case and name the same
    // directory.
    CHECK(CompareStringOrdinal(dir.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL);
    if (CompareStringOrdinal(dir.c_str(), -1, expected.c_str(), -1, TRUE) != CSTR_EQUAL)
        std::printf("  got %s, expected %s\n", narrow(dir).c_str(), narrow(expected).c_str());
}

// A hidden window to stand for the program's main window.
HWND ownerWindow()
{
    // Created without WS_VISIBLE: answerDialog takes the first visible window of this thread for
    // the dialog, so the owner has to stay hidden.
    return CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

// What the recorder wrote when it was started, waiting for it up to ten seconds.
std::string recorded(const std::wstring& recorder)
{
    const std::wstring record = recorder + L".record";
    for (int i = 0; i < 200 && GetFileAttributesW(record.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    std::string bytes = readBytes(record);
    // Deleted so that the next start waits for its own record instead of finding this one. If the
    // wait ran out, the result is an empty string, which matches no expectation.
    DeleteFileW(record.c_str());
    return bytes;
}

std::string startedWith(const std::wstring& recorder, bool give, WORD show)
{
    STARTUPINFOW info = {};
    info.cb = sizeof info;
    // Without the flag Windows ignores wShowWindow, which is how a start with no show command is
    // imitated.
    if (give) {
        info.dwFlags = STARTF_USESHOWWINDOW;
        info.wShowWindow = show;
    }
    PROCESS_INFORMATION process = {};
    // Quoted because the path may hold spaces, and kept in a variable because CreateProcessW may
    // write into the command line.
    std::wstring commandLine = L"\"" + recorder + L"\"";
    if (!CreateProcessW(recorder.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &info, &process))
        return "not started";
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return recorded(recorder);
}

void startupShowCommand(const std::wstring& recorder)
{
    g_case = "start-up show command";
    // A record left by an aborted run would otherwise be taken for the first answer.
    DeleteFileW((recorder + L".record").c_str());
    CHECK(startedWith(recorder, true, SW_SHOWMAXIMIZED) == "3 maximised");
    CHECK(startedWith(recorder, true, SW_SHOWMINNOACTIVE) == "7 minimised");
    // Of the two minimising commands only SW_SHOWMINNOACTIVE, 7, gives a minimised window; 2 is
    // treated as normal.
    CHECK(startedWith(recorder, true, SW_SHOWMINIMIZED) == "2 normal");
    CHECK(startedWith(recorder, true, SW_SHOWNORMAL) == "1 normal");
    // Started without a command, the program must report 1, the same as for SW_SHOWNORMAL.
    CHECK(startedWith(recorder, false, 0) == "1 normal");
}

void openDocument(const std::wstring& recorder)
{
    g_case = "open the homepage";
    HWND owner = ownerWindow();
    CHECK(owner != nullptr);
    DeleteFileW((recorder + L".record").c_str());
    // The recorder itself serves as the document: opening it runs it, and its record tells which
    // show command was passed, here 3.
    CHECK(win32::openDocument(owner, recorder));
    CHECK(recorded(recorder) == "3 maximised");
    DestroyWindow(owner);
}

// Called for each window of the thread. Returning FALSE ends the search at the first visible one;
// if there is none, the caller's handle stays null.
BOOL CALLBACK findVisible(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Shows the dialog over owner and, from another thread, presses its button command once it is up.
// Whatever stays up after that (the dialog refusing the choice, a message box) is closed, so a
// failure ends the check instead of waiting for a user.
std::optional<std::wstring> answerDialog(win32::OpenDialog& dialog, HWND owner, WPARAM command)
{
    // Taken here because the dialog's windows belong to the thread that calls show(), not to the
    // presser.
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done = false;
    std::thread presser([thread, command, &done] {
        bool pressed = false;
        for (int i = 0; !done; ++i) {
            HWND shown = nullptr;
            EnumThreadWindows(thread, findVisible, reinterpret_cast<LPARAM>(&shown));
            if (shown && !pressed) {
                // Posted, not sent, so the presser does not wait while the dialog handles it. It
                // is posted once; later rounds only close what is still up.
                PostMessageW(shown, WM_COMMAND, command, 0);
                pressed = true;
                // Restarting the count gives the dialog about two seconds, 39 rounds of 50 ms,
                // before the first WM_CLOSE. Another follows every 40 rounds.
                i = 0;
            } else if (shown && i % 40 == 39) {
                PostMessageW(shown, WM_CLOSE, 0, 0);
            }
            Sleep(50);
        }
    });
    // Blocks in the dialog's own message loop until it closes, which is why the button must be
    // pressed from another thread.
    std::optional<std::wstring> chosen = dialog.show(owner);
    // Must come before join(), or the presser would loop for ever. The join in turn must come
    // before the return, as the thread uses done by reference.
    done = true;
    presser.join();
    return chosen;
}

void openDialog()
{
    g_case = "file-open dialog";
    const std::wstring nowhere = L"C:\\nowhere\\radio.txt";
    HWND owner = ownerWindow();
    {
        win32::OpenDialog dialog;
        CHECK(dialog.isCreated());
        CHECK(dialog.options() == 0);
        dialog.setFileName(nowhere);
        CHECK(dialog.fileName() == nowhere);
        // Cancelling gives an empty optional, not the name that was set beforehand.
        CHECK(!answerDialog(dialog, owner, IDCANCEL));
    }
    {
        // Neither the file nor its folder exists, and the dialog takes it.
        g_case = "file-open dialog, a file that does not exist";
        win32::OpenDialog dialog;
        dialog.setFileName(nowhere);
        CHECK(answerDialog(dialog, owner, IDOK) == nowhere);
    }
    DestroyWindow(owner);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::printf("usage: tst_win32 RECORDER.exe EXPECTED_PROGRAM_DIRECTORY\n");
        return 2;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process number keeps runs apart, so files of another run cannot disturb the listings.
    const std::wstring dir =
        std::wstring(temp) + L"tst_win32." + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);

    ansiCodePage();
    existenceTest(dir);
    // replacing() expects radio.pls to be the only entry, so the files of the groups before it are
    // removed here and after reading().
    DeleteFileW((dir + L"\\exists.txt").c_str());
    reading(dir);
    DeleteFileW((dir + L"\\read.txt").c_str());
    replacing(dir);
    directoryProbe(dir);
    programDirectory(argv[2]);
    startupShowCommand(argv[1]);
    openDocument(argv[1]);
    openDialog();

    // Removes only an empty directory, so it relies on every group's files being gone.
    RemoveDirectoryW(dir.c_str());
    std::printf("%s: %d failed\n", g_failures ? "FAIL" : "PASS", g_failures);
    return g_failures;
}
