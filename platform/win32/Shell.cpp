/*
 * Passes a few window tasks to the Windows shell: opening a document, reading the start-up show
 * command and running the file-open dialog. OpenDialog keeps a COM object from constructor to
 * destructor; if it could not be created, the other methods fall back to empty results. Create,
 * use and destroy it on one thread, as it belongs to that thread's apartment.
 */
#include "platform/win32/Shell.h"

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

namespace win32 {

bool openDocument(void* owner, const std::wstring& target)
{
    const HINSTANCE result = ShellExecuteW(static_cast<HWND>(owner), L"open", target.c_str(),
                                           nullptr, nullptr, SW_SHOWMAXIMIZED);
    // ShellExecuteW's result is no real handle: values up to 32 are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

unsigned startupShowCommand()
{
    STARTUPINFOW info;
    GetStartupInfoW(&info);
    // wShowWindow means something only when the flag is set.
    return info.dwFlags & STARTF_USESHOWWINDOW ? info.wShowWindow : SW_SHOWNORMAL;
}

StartupWindow startupWindow(unsigned showCommand)
{
    switch (showCommand) {
    case SW_SHOWMAXIMIZED:
        return StartupWindow::Maximised;
    case SW_SHOWMINNOACTIVE:
        return StartupWindow::Minimised;
    }
    return StartupWindow::Normal;
}

OpenDialog::OpenDialog()
{
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, for COM already initialised on this thread, also succeeds and needs its
    // CoUninitialize. A failure, such as a different apartment model, must not be balanced.
    m_uninitialize = SUCCEEDED(init);
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return;
    if (FAILED(dialog->SetOptions(0))) {
        dialog->Release();
        return;
    }
    m_dialog = dialog;
}

OpenDialog::~OpenDialog()
{
    // The dialog has to be released while COM is still initialised.
    if (m_dialog)
        m_dialog->Release();
    if (m_uninitialize)
        CoUninitialize();
}

unsigned long OpenDialog::options() const
{
    FILEOPENDIALOGOPTIONS options = 0;
    // All bits set marks a missing dialog or a failed query, since 0 is a valid option word.
    if (!m_dialog || FAILED(m_dialog->GetOptions(&options)))
        return ~0ul;
    return options;
}

void OpenDialog::setFileName(const std::wstring& name)
{
    if (m_dialog)
        m_dialog->SetFileName(name.c_str());
}

std::wstring OpenDialog::fileName() const
{
    wchar_t* name = nullptr;
    if (!m_dialog || FAILED(m_dialog->GetFileName(&name)) || !name)
        return {};
    std::wstring result(name);
    CoTaskMemFree(name);
    return result;
}

std::optional<std::wstring> OpenDialog::show(void* owner)
{
    if (!m_dialog || FAILED(m_dialog->Show(static_cast<HWND>(owner))))
        return std::nullopt;
    IShellItem* item = nullptr;
    if (FAILED(m_dialog->GetResult(&item)))
        return std::nullopt;
    wchar_t* path = nullptr;
    std::optional<std::wstring> chosen;
    // An item without a file system path fails here, and the caller gets nothing, just as after a
    // cancel.
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        chosen = std::wstring(path);
        CoTaskMemFree(path);
    }
    item->Release();
    return chosen;
}

} // namespace win32
