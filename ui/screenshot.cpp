// Shows the window as the program starts it and saves a picture of it: tunerix_screenshot FILE.
// Run it on a real display server (scripts/screenshot.sh uses Xvfb).

#include "ui/Prompts.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: tunerix_screenshot FILE.png\n");
        return 2;
    }
    SystemPrompts prompts;
    QTemporaryDir targets;
    TForm1 window(prompts, QStringLiteral("Tunerix_convert"), targets.path());
    window.show();
    int status = 1;
    QTimer::singleShot(1000, [&] {
        const QRect frame = window.frameGeometry();
        const QPixmap picture =
            window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        status = picture.save(app.arguments().at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
