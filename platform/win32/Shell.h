// The window's Windows side where the toolkit does not do what the window must: the browser, the
// start-up show command and the file-open dialog. Plain C++ over the Windows API, no Qt.
#pragma once

#include <optional>
#include <string>

struct IFileOpenDialog;

namespace win32 {

// Asks the shell to "open" target (the homepage) with owner as the owning window, no
// parameters, no working directory and a maximised window. True when the shell took it.
bool openDocument(void* owner, const std::wstring& target);

// The show command the program was started with (its start-up information), SW_SHOWNORMAL when
// the starter gave none.
unsigned startupShowCommand();

enum class StartupWindow { Normal, Maximised, Minimised };
// Maximised for SW_SHOWMAXIMIZED, minimised for SW_SHOWMINNOACTIVE, otherwise normal.
StartupWindow startupWindow(unsigned showCommand);

// The common item dialog for opening, with an option word of zero: a single item, and neither the
// file nor its folder has to exist (the system's defaults would ask for both).
class OpenDialog {
public:
    OpenDialog();
    ~OpenDialog();
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    bool isCreated() const { return m_dialog != nullptr; }
    // The option word the dialog reports.
    unsigned long options() const;
    // The name the dialog starts with.
    void setFileName(const std::wstring& name);
    std::wstring fileName() const;
    // Shows the dialog over owner; the chosen path, or nothing when the user cancels.
    std::optional<std::wstring> show(void* owner);

private:
    ::IFileOpenDialog* m_dialog = nullptr;
    bool m_uninitialize = false;
};

} // namespace win32
