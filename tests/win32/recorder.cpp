// Started by the Windows layer's test: writes the show command it was started with, and what the
// window would make of it, to the file beside itself named like it with ".record" added.

#include "platform/win32/Shell.h"

#include <windows.h>

#include <cstdio>
#include <string>

int wmain()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    const unsigned show = win32::startupShowCommand();
    const char* window = "normal";
    switch (win32::startupWindow(show)) {
    case win32::StartupWindow::Maximised:
        window = "maximised";
        break;
    case win32::StartupWindow::Minimised:
        window = "minimised";
        break;
    case win32::StartupWindow::Normal:
        break;
    }
    // Written under another name and moved, so the test never reads half a record.
    const std::wstring part = path + L".part";
    FILE* out = _wfopen(part.c_str(), L"wb");
    if (!out)
        return 1;
    std::fprintf(out, "%u %s", show, window);
    std::fclose(out);
    return MoveFileExW(part.c_str(), (path + L".record").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0
                                                                                             : 1;
}
