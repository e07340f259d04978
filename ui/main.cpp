// Tunerix_Convert: the window. It reads no command line of its own.

#include "platform/ProgramDirectory.h"
#include "ui/ApplicationTitle.h"
#include "ui/Prompts.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The toolkit gets the program's name alone: its own options (-qwindowtitle, -reverse, ...)
    // must not change a window that reads no command line.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication app(toolkitArgc, argv);
    SystemPrompts prompts;
    TForm1 Form1(prompts, applicationTitle(QCoreApplication::applicationFilePath()),
                 programDirectory());
    Form1.show();
    return app.exec();
}
