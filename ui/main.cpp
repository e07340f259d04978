// Tunerix_Convert: the window. It reads no command line of its own.

#include "platform/ProgramDirectory.h"
#include "ui/ApplicationTitle.h"
#include "ui/Prompts.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SystemPrompts prompts;
    TForm1 Form1(prompts, applicationTitle(QCoreApplication::applicationFilePath()),
                 programDirectory());
    Form1.show();
    return app.exec();
}
