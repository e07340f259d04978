// Tunerix_Convert: the window. It reads no command line of its own.

#include "platform/FileIo.h"
#include "platform/ProgramDirectory.h"
#include "ui/ApplicationTitle.h"
#include "ui/Prompts.h"
#include "ui/Unit1.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include "platform/win32/Shell.h"
#endif

int main(int argc, char* argv[])
{
    handleSignals();
    // The toolkit gets the program's name alone: its own options (-qwindowtitle, -reverse, ...)
    // must not change a window that reads no command line.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication app(toolkitArgc, argv);
    SystemPrompts prompts;
    TForm1 Form1(prompts, applicationTitle(QCoreApplication::applicationFilePath()),
                 programDirectory());
#ifdef Q_OS_WIN
    // Started maximised or minimised (a shortcut's "Run" setting): the window starts so.
    switch (win32::startupWindow(win32::startupShowCommand())) {
    case win32::StartupWindow::Maximised:
        Form1.showMaximized();
        break;
    case win32::StartupWindow::Minimised:
        Form1.showMinimized();
        break;
    case win32::StartupWindow::Normal:
        Form1.show();
        break;
    }
#else
    Form1.show();
#endif
    return app.exec();
}
