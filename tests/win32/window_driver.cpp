// Drives Tunerix_Convert.exe under Wine by keys alone, as a user would, and says what it saw:
//   window_driver.exe SOURCE_FILE [CHECKED_FILE TARGET]
// Waits for the main window, prints its client size, chooses SOURCE_FILE in the file dialog by
// keys (Tab to Open, Enter, the name, Enter), converts (Shift+Tab, Enter) and closes the
// completion box (Enter). Given CHECKED_FILE, converts SOURCE_FILE again with "Leave out repeated
// stations" (Alt+R), then unchecks that, checks "Leave out stations that no longer play" (Alt+P)
// and converts CHECKED_FILE, whose stations the check asks; after each conversion the TARGET it
// wrote is kept as TARGET.1, .2, .3. Closes the window (Alt+C). Prints each step; exits non-zero
// when one did not happen.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kCaption[] = L"Tunerix Converter 1.0";

struct Found {
    HWND window = nullptr;
    const wchar_t* prefix = nullptr;
    DWORD process = 0;
};

BOOL CALLBACK visit(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<Found*>(data);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (IsWindowVisible(window) && std::wstring(title).rfind(found->prefix, 0) == 0 &&
        (found->process == 0 || process == found->process)) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window whose title starts with prefix, waiting up to seconds for it.
HWND waitFor(const wchar_t* prefix, DWORD process = 0, int seconds = 30)
{
    for (int i = 0; i < seconds * 10; ++i) {
        Found found;
        found.prefix = prefix;
        found.process = process;
        EnumWindows(visit, reinterpret_cast<LPARAM>(&found));
        if (found.window)
            return found.window;
        Sleep(100);
    }
    return nullptr;
}

void key(WORD vk, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

// One key, with modifiers held around it, into whatever has the focus.
void press(WORD vk, WORD modifier = 0)
{
    if (modifier)
        key(modifier, true);
    key(vk, true);
    key(vk, false);
    if (modifier)
        key(modifier, false);
    Sleep(400);
}

void type(const std::wstring& text)
{
    for (const wchar_t c : text) {
        INPUT input[2] = {};
        for (INPUT& i : input) {
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = c;
            i.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
    Sleep(400);
}

void activate(HWND window)
{
    SetForegroundWindow(window);
    SetActiveWindow(window);
    Sleep(300);
}

// Open's file dialog, from the focus on Open: the file typed, Enter. False when none showed.
bool choose(HWND main, const std::wstring& file)
{
    press(VK_RETURN);
    HWND dialog = nullptr;
    for (int i = 0; i < 100 && !dialog; ++i) {
        HWND foreground = GetForegroundWindow();
        if (foreground && foreground != main)
            dialog = foreground;
        else
            Sleep(100);
    }
    if (!dialog) {
        std::printf("no file dialog\n");
        return false;
    }
    std::printf("file dialog\n");
    Sleep(1000);
    press('A', VK_CONTROL); // the field holds the path confirmed last
    type(file);
    press(VK_RETURN);
    for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i)
        Sleep(100);
    activate(main);
    return true;
}

// Convert, with the focus on it: the completion box, closed by Enter; then the target kept as
// TARGET.step. False when no box came.
bool convert(HWND main, DWORD process, const char* what, bool checks, const std::wstring& target,
             int step)
{
    press(VK_RETURN);
    // The box carries the application title, the program file's name. So does the progress
    // box, which the check shows for the seconds its second look takes and which then goes: the
    // box that is there after a longer while is the completion box.
    HWND box = waitFor(L"Tunerix_convert", process, 60);
    if (box && checks) {
        Sleep(5000);
        box = waitFor(L"Tunerix_convert", process, 30);
    }
    if (!box) {
        std::printf("no completion box %s\n", what);
        EnumWindows(
            [](HWND window, LPARAM) -> BOOL {
                wchar_t title[256] = {};
                GetWindowTextW(window, title, 256);
                if (IsWindowVisible(window) && title[0])
                    std::printf("  visible: %ls\n", title);
                return TRUE;
            },
            0);
        return false;
    }
    std::printf("completion box %s\n", what);
    activate(box);
    press(VK_RETURN);
    for (int i = 0; i < 50 && IsWindow(box) && IsWindowVisible(box); ++i)
        Sleep(100);
    if (!target.empty())
        CopyFileW(target.c_str(), (target + L"." + std::to_wstring(step)).c_str(), FALSE);
    activate(main);
    return true;
}

// Again with "Leave out repeated stations", then with "Leave out stations that no longer play"
// instead, of checked, from the focus on Convert.
bool convertWithEachCheckBox(HWND main, DWORD process, const std::wstring& checked,
                             const std::wstring& target)
{
    // Leave out repeated stations, which takes the focus; back to Convert over the link, Close
    // and Open.
    press('R', VK_MENU);
    for (int i = 0; i < 4; ++i)
        press(VK_TAB, VK_SHIFT);
    if (!convert(main, process, "without repeated stations", false, target, 2))
        return false;
    press('R', VK_MENU);
    press('P', VK_MENU); // leave out stations that no longer play
    for (int i = 0; i < 4; ++i)
        press(VK_TAB); // the lists, Convert, Open
    if (!choose(main, checked))
        return false;
    press(VK_TAB, VK_SHIFT);
    if (!convert(main, process, "without stations that no longer play", true, target, 3))
        return false;
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 && argc != 4) {
        std::printf("usage: window_driver SOURCE_FILE [CHECKED_FILE TARGET]\n");
        return 2;
    }
    const std::wstring target = argc == 4 ? argv[3] : L"";
    HWND main = waitFor(kCaption);
    if (!main) {
        std::printf("no window titled \"%ls...\"\n", kCaption);
        return 1;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    RECT client = {};
    GetClientRect(main, &client);
    std::printf("client %ldx%ld\n", client.right - client.left, client.bottom - client.top);

    activate(main);
    press(VK_TAB); // the target list
    press(VK_TAB); // Convert is disabled: Open
    if (!choose(main, argv[1]))
        return 1;
    press(VK_TAB, VK_SHIFT); // back to Convert, now enabled
    if (!convert(main, process, "plain", false, target, 1))
        return 1;
    if (argc == 4 && !convertWithEachCheckBox(main, process, argv[2], target))
        return 1;
    press('C', VK_MENU);
    for (int i = 0; i < 100 && IsWindow(main); ++i)
        Sleep(100);
    std::printf(IsWindow(main) ? "still open\n" : "closed\n");
    return IsWindow(main) ? 1 : 0;
}
