// Drives Tunerix_Convert.exe under Wine by keys alone, as a user would, and says what it saw:
//   window_driver.exe SOURCE_FILE
// Waits for the main window, prints its client size, chooses SOURCE_FILE in the file dialog by
// keys (Tab to Open, Enter, the name, Enter), converts (Shift+Tab, Enter), closes the completion
// box (Enter) and the window (Alt+C). Prints each step; exits non-zero when one did not happen.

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

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::printf("usage: window_driver SOURCE_FILE\n");
        return 2;
    }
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
        return 1;
    }
    std::printf("file dialog\n");
    Sleep(1000);
    type(argv[1]);
    press(VK_RETURN);
    for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i)
        Sleep(100);
    activate(main);
    press(VK_TAB, VK_SHIFT); // back to Convert, now enabled
    press(VK_RETURN);
    // The completion box carries the application title, the program file's name.
    HWND box = waitFor(L"Tunerix_convert", process, 20);
    if (!box) {
        std::printf("no completion box\n");
        return 1;
    }
    wchar_t text[512] = {};
    GetWindowTextW(box, text, 512);
    std::printf("box \"%ls\"\n", text);
    activate(box);
    press(VK_RETURN);
    activate(main);
    press('C', VK_MENU);
    for (int i = 0; i < 100 && IsWindow(main); ++i)
        Sleep(100);
    std::printf(IsWindow(main) ? "still open\n" : "closed\n");
    return IsWindow(main) ? 1 : 0;
}
