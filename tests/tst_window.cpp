#include "TestSupport.h"

#include "core/ConversionError.h"
#include "platform/ProgramDirectory.h"
#include "ui/AppInfo.h"
#include "ui/ApplicationTitle.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Stands in for what a test cannot drive: it answers the dialog and records the boxes.
class FakePrompts : public Prompts {
public:
    std::optional<QString> chooseFile(QWidget*, const QString& startPath) override
    {
        startPaths.append(startPath);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    void message(QWidget*, const QString& title, const UserMessage& message) override
    {
        messages.append(title + u" | "_s + message.text);
        details.append(message.details);
        informative.append(message.informative);
        warnings.append(message.warning);
    }
    void error(QWidget*, const QString& title, const QString& text) override
    {
        errors.append(title + u" | "_s + text);
    }
    void openUrl(QWidget* owner, const QUrl& url) override
    {
        owners.append(owner);
        urls.append(url);
    }

    QList<std::optional<QString>> answers;
    QStringList startPaths, messages, errors, informative;
    QList<QStringList> details;
    QList<bool> warnings;
    QList<QUrl> urls;
    QList<QWidget*> owners;
};

const QString kTitle = u"Tunerix_convert"_s;
const QString kFinished = kTitle + u" | I have finished, please check the new tunerix"_s;

} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void windowSettings();
    void listsHoldEveryKind();
    void tabOrderAndFocus();
    void dialogStates();
    void convertsToEachTarget_data();
    void convertsToEachTarget();
    void completionTellsWhatWasLost();
    void messageBoxShowsDetails();
    void fullStopRule_data();
    void fullStopRule();
    void failingConversionLeavesWindowUsable();
    void noStationKeepsTheTarget();
    void targetsBesideTheSourceWhenTheProgramDirectoryIsClosed_data();
    void targetsBesideTheSourceWhenTheProgramDirectoryIsClosed();
    void documentsWhenTheSourceFolderIsClosedToo();
    void applicationTitle_data();
    void applicationTitle();
    void link();
    void dropOfOneFile();
    void keyboardOnly();
    void closingEndsWithStatusZero();
    void linkIsOneTabStop();
    void linkFrameInShadowColour();
    void toolkitOptionsChangeNothing();
    void boxesCentredInTheWorkArea();
    void fileDialogKeepsNothingAndOffersNoFilter();

private:
    QPushButton* button(const char* name)
    {
        return m_form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<TForm1> m_form;
    QString m_radioTxt;
};

void TestWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkdir(u"program"_s);
    m_radioTxt = m_dir->filePath(u"radio.txt"_s);
    writeBytes(m_radioTxt, "One;http://one\r\nTwo;http://two\r\n");
    m_prompts = std::make_unique<FakePrompts>();
    m_form = std::make_unique<TForm1>(*m_prompts, kTitle, m_dir->filePath(u"program"_s));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestWindow::cleanup()
{
    m_form.reset();
}

void TestWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry"); // an empty size: only the position is fixed
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Label1") << u"Label1"_s << u"QLabel"_s << QRect(48, 35, 0, 0)
                            << u"Source Playlist"_s << true;
    QTest::newRow("Label2") << u"Label2"_s << u"QLabel"_s << QRect(424, 35, 0, 0)
                            << u"Target Playlist"_s << true;
    QTest::newRow("ComboBox1") << u"ComboBox1"_s << u"QComboBox"_s << QRect(8, 56, 209, 23)
                               << u"Simple Kavelo 0.1 - 0.3"_s << true;
    QTest::newRow("ComboBox2") << u"ComboBox2"_s << u"QComboBox"_s << QRect(320, 56, 281, 23)
                               << u"Simple Kavelo 0.4 -"_s << true;
    QTest::newRow("Button1") << u"Button1"_s << u"QPushButton"_s << QRect(240, 112, 75, 25)
                             << u"Convert"_s << false;
    QTest::newRow("Button2") << u"Button2"_s << u"QPushButton"_s << QRect(24, 112, 113, 25)
                             << u"Open Tunerix"_s << true;
    QTest::newRow("Button3") << u"Button3"_s << u"QPushButton"_s << QRect(496, 112, 75, 25)
                             << u"&Close"_s << true;
    QTest::newRow("LinkLabel1") << u"LinkLabel1"_s << u"LinkLabel"_s << QRect(200, 160, 0, 0)
                                << u"<a href=\"%1\">Visit my homepage</a>"_s.arg(
                                       QStringLiteral(TUNERIX_TEST_HOMEPAGE))
                                << true;
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QWidget* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (!geometry.size().isEmpty())
        QCOMPARE(widget->size(), geometry.size());
    if (auto* l = qobject_cast<QLabel*>(widget))
        QCOMPARE(l->text(), text);
    else if (auto* b = qobject_cast<QPushButton*>(widget))
        QCOMPARE(b->text(), text);
    else if (auto* c = qobject_cast<QComboBox*>(widget))
        QCOMPARE(c->currentText(), text);
    QCOMPARE(widget->isEnabled(), enabled);
}

void TestWindow::windowSettings()
{
    QCOMPARE(m_form->objectName(), u"Form1"_s);
    QCOMPARE(m_form->size(), QSize(624, 210));
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(m_form->windowTitle(), u"Tunerix Converter 1.0 "_s + appinfo::kCaptionNotice);
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint); // a dialog frame on Windows
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowSystemMenuHint)));
    QVERIFY(!m_form->windowIcon().isNull());
    QCOMPARE(m_form->ComboBox1->count(), 10);
    QCOMPARE(m_form->ComboBox1->itemText(4), u"Foobar2000 sqlite"_s);
    QCOMPARE(m_form->ComboBox2->count(), 8);
    QCOMPARE(m_form->ComboBox2->itemText(2), u"Playlist winamp etc... (pls)"_s);
    QVERIFY(!m_form->ComboBox1->isEditable() && !m_form->ComboBox2->isEditable());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(m_form->frameGeometry().left(),
             area.left() + qMax(0, (area.width() - m_form->frameGeometry().width()) / 2));
}

void TestWindow::listsHoldEveryKind()
{
    auto items = [](const QComboBox* c) {
        QStringList texts;
        for (int i = 0; i < c->count(); ++i)
            texts.append(c->itemText(i));
        return texts;
    };
    // The original entries at their indices, then the further kinds.
    QCOMPARE(items(m_form->ComboBox1),
             (QStringList{u"Simple Kavelo 0.1 - 0.3"_s, u"Playlist winamp etc (pls)"_s,
                          u"MPC-BE Favorites list"_s, u"Simple Kavelo 0.4"_s,
                          u"Foobar2000 sqlite"_s, u"M3U / M3U8 playlist"_s, u"XSPF playlist"_s,
                          u"JSON station list"_s, u"MPC playlist"_s, u"ASX playlist"_s}));
    QCOMPARE(items(m_form->ComboBox2),
             (QStringList{u"Simple Kavelo 0.4 -"_s, u"MPC-BE"_s, u"Playlist winamp etc... (pls)"_s,
                          u"M3U / M3U8 playlist"_s, u"XSPF playlist"_s, u"JSON station list"_s,
                          u"MPC playlist"_s, u"ASX playlist"_s}));
}

void TestWindow::tabOrderAndFocus()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(QApplication::focusWidget(), m_form->ComboBox1);
    QStringList chain;
    QWidget* w = m_form->ComboBox1;
    for (int i = 0; i < 6; ++i, w = w->nextInFocusChain())
        chain.append(w->objectName());
    QCOMPARE(chain, (QStringList{u"ComboBox1"_s, u"ComboBox2"_s, u"Button1"_s, u"Button2"_s,
                                 u"Button3"_s, u"LinkLabel1"_s}));
    QCOMPARE(m_form->Label1->focusPolicy(), Qt::NoFocus);
}

void TestWindow::dialogStates()
{
    const Conversion* state = m_form->conversion();
    // Fresh, then a cancelled dialog: still nothing stored, Convert disabled, no message.
    m_prompts->answers = {std::nullopt};
    click("Button2");
    QVERIFY(!m_form->Button1->isEnabled());
    QVERIFY(state->tunerixe().isEmpty());
    // Ready.
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    QVERIFY(m_form->Button1->isEnabled());
    QCOMPARE(state->tunerixe(), m_radioTxt);
    // Withdrawn: cancelled again; the dialog started on the path confirmed last.
    m_prompts->answers = {std::nullopt};
    click("Button2");
    QVERIFY(!m_form->Button1->isEnabled());
    QCOMPARE(state->tunerixe(), m_radioTxt);
    QCOMPARE(m_prompts->startPaths, (QStringList{QString(), QString(), m_radioTxt}));
    // A typed name of a file that does not exist enables Convert, which then does nothing.
    m_prompts->answers = {m_dir->filePath(u"typed.txt"_s)};
    click("Button2");
    QVERIFY(m_form->Button1->isEnabled());
    click("Button1");
    QVERIFY(m_prompts->messages.isEmpty() && m_prompts->errors.isEmpty());
    QVERIFY(entries(m_dir->filePath(u"program"_s)).isEmpty());
}

void TestWindow::convertsToEachTarget_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("file");
    QTest::newRow("kavelo") << 0 << u"favorites.cfg"_s;
    QTest::newRow("mpc-be") << 1 << u"favorites.mpc_lst"_s;
    QTest::newRow("pls") << 2 << u"radio.pls"_s;
    QTest::newRow("m3u") << 3 << u"radio.m3u8"_s;
    QTest::newRow("xspf") << 4 << u"radio.xspf"_s;
    QTest::newRow("json") << 5 << u"radio.json"_s;
    QTest::newRow("mpc playlist") << 6 << u"radio.mpcpl"_s;
    QTest::newRow("asx") << 7 << u"radio.asx"_s;
}

void TestWindow::convertsToEachTarget()
{
    QFETCH(int, target);
    QFETCH(QString, file);
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    m_form->ComboBox2->setCurrentIndex(target);
    click("Button1");
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(entries(m_dir->filePath(u"program"_s)), QStringList{file});
    // Where the file went, and how many stations it holds.
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 2 stations to %1/program/%2"_s.arg(m_dir->path(), file)});
    QCOMPARE(m_prompts->warnings, QList<bool>{false});
    // Convert stays enabled: the same file converts again without reopening the dialog.
    QVERIFY(m_form->Button1->isEnabled());
    click("Button1");
    QCOMPARE(m_prompts->messages, (QStringList{kFinished, kFinished}));
    QCOMPARE(m_form->conversion()->stations().size(), 2);
}

void TestWindow::completionTellsWhatWasLost()
{
    writeBytes(m_radioTxt, "One;\r\nTwo;http://two\r\n");
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    click("Button1");
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 1 station to %1/program/favorites.cfg\n1 station changed or left "
                         u"out; the details say how."_s.arg(m_dir->path())});
    QCOMPARE(m_prompts->warnings, QList<bool>{true});
    QCOMPARE(m_prompts->details,
             QList<QStringList>{{u"1 station without an address left out of favorites.cfg "
                                 u"(first: #1 \"One\")"_s}});
    // Nothing lost: the box exactly as before, without details.
    writeBytes(m_radioTxt, "One;http://one\r\n");
    click("Button1");
    QCOMPARE(m_prompts->details.last(), QStringList());
}

void TestWindow::messageBoxShowsDetails()
{
    // The real box: its text, the informative text as plain text, the detailed text one line
    // each, none when there is nothing, and the warning icon only for a conversion that lost.
    SystemPrompts prompts;
    QStringList seen;
    QList<QMessageBox::Icon> icons;
    QList<Qt::TextFormat> formats;
    auto read = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen << box->text() << box->informativeText() << box->detailedText();
        icons << box->icon();
        if (auto* label = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
            formats << label->textFormat();
        box->accept();
    };
    const QString informative = u"Wrote 1 station to /tmp/<b>x</b>.pls\n1 station changed"_s;
    QTimer::singleShot(0, this, read);
    prompts.message(m_form.get(), kTitle,
                    {u"Done"_s, informative, {u"first"_s, u"second"_s}, true});
    QTimer::singleShot(0, this, read);
    prompts.message(m_form.get(), kTitle, {u"Done"_s, {}, {}, false});
    QCOMPARE(seen, (QStringList{u"Done"_s, informative, u"first\nsecond"_s, u"Done"_s, QString(),
                                QString()}));
    QCOMPARE(icons, (QList<QMessageBox::Icon>{QMessageBox::Warning, QMessageBox::NoIcon}));
    QCOMPARE(formats, QList<Qt::TextFormat>{Qt::PlainText});
}

void TestWindow::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << u"In x kann nicht geschrieben werden"_s
                            << u"In x kann nicht geschrieben werden."_s;
    QTest::newRow("digit") << u"E/A-Fehler 27"_s << u"E/A-Fehler 27."_s;
    QTest::newRow("colon") << u"a:"_s << u"a:."_s;
    QTest::newRow("question mark") << u"why?"_s << u"why?."_s;
    QTest::newRow("full stop") << u"done."_s << u"done."_s;
    QTest::newRow("exclamation mark") << u"done!"_s << u"done!"_s;
    QTest::newRow("parenthesis") << u"(x)"_s << u"(x)"_s;
    QTest::newRow("comma") << u"a,"_s << u"a,"_s;
    QTest::newRow("blank") << u"a "_s << u"a "_s;
    QTest::newRow("slash comes after the full stop") << u"a/"_s << u"a/."_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestWindow::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
}

void TestWindow::failingConversionLeavesWindowUsable()
{
    const QString program = m_dir->filePath(u"program"_s);
    QVERIFY(QDir(program).mkdir(u"favorites.cfg"_s)); // a target that cannot be written
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    click("Button1");
    QCOMPARE(m_prompts->errors,
             QStringList{kTitle +
                         u" | In %1/favorites.cfg kann nicht geschrieben werden."_s.arg(program)});
    QVERIFY(m_prompts->messages.isEmpty());
    QVERIFY(m_form->Button1->isEnabled());
    QVERIFY(QDir(program).rmdir(u"favorites.cfg"_s));
    click("Button1");
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
}

void TestWindow::noStationKeepsTheTarget()
{
    const QString target = m_dir->filePath(u"program/favorites.cfg"_s);
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\nAudioNum=1\r\n";
    writeBytes(target, previous);
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    m_form->ComboBox1->setCurrentIndex(1); // a semicolon list read as PLS
    click("Button1");
    QCOMPARE(m_prompts->errors,
             QStringList{
                 kTitle +
                 u" | No station found in %1 read as Playlist winamp etc (pls); "
                 u"nothing was written. It looks like Simple Kavelo 0.1 - 0.3."_s.arg(m_radioTxt)});
    QVERIFY(m_prompts->messages.isEmpty());
    QVERIFY(m_form->Button1->isEnabled());
    QCOMPARE(readBytes(target), previous);
    // An empty file, read as its own kind: no hint.
    writeBytes(m_radioTxt, {});
    m_form->ComboBox1->setCurrentIndex(0);
    click("Button1");
    QCOMPARE(m_prompts->errors.last(),
             kTitle + u" | No station found in %1 read as Simple Kavelo 0.1 - 0.3; nothing was "
                      u"written."_s.arg(m_radioTxt));
    QCOMPARE(readBytes(target), previous);
}

void TestWindow::targetsBesideTheSourceWhenTheProgramDirectoryIsClosed_data()
{
    QTest::addColumn<bool>("installed"); // else read-only
    QTest::newRow("read-only (a user under /usr/bin or Program Files)") << false;
    QTest::newRow("the directory it is installed into (root under /usr/bin)") << true;
}

void TestWindow::targetsBesideTheSourceWhenTheProgramDirectoryIsClosed()
{
    QFETCH(bool, installed);
    const QString program = m_dir->filePath(u"program"_s);
    QCOMPARE(targetDirectoryFor(program, m_radioTxt, m_dir->filePath(u"elsewhere"_s)),
             program + u'/');
    if (installed) {
        QCOMPARE(targetDirectoryFor(program, m_radioTxt, program), m_dir->path() + u'/');
        return; // the window's program directory is its own build directory's, never installed
    }
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther));
    QCOMPARE(targetDirectoryFor(program, m_radioTxt, {}), m_dir->path() + u'/');
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    click("Button1");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 2 stations to %1/favorites.cfg"_s.arg(m_dir->path())});
    QVERIFY(entries(program).isEmpty());
    QVERIFY(entries(m_dir->path()).contains(u"favorites.cfg"_s));
}

void TestWindow::documentsWhenTheSourceFolderIsClosedToo()
{
    // Installed, with the source on a read-only stick: the user's documents folder takes it, made
    // where the account is new and has none.
    const QString program = m_dir->filePath(u"program"_s);
    const QString stick = m_dir->filePath(u"stick"_s);
    const QString home = m_dir->filePath(u"home"_s);
    QVERIFY(QDir().mkpath(stick) && QDir().mkpath(home));
    const QString source = stick + u"/radio.txt"_s;
    QVERIFY(QFile::copy(m_radioTxt, source));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(program, readOnly) && QFile::setPermissions(stick, readOnly));
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
    m_prompts->answers = {source};
    click("Button2");
    click("Button1");
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    const auto writable = readOnly | QFile::WriteOwner;
    QFile::setPermissions(program, writable);
    QFile::setPermissions(stick, writable);
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 2 stations to %1/Documents/favorites.cfg\nThe folders of the "
                         u"program and of the source file cannot be written in, so it went to "
                         u"your documents folder."_s.arg(home)});
    QCOMPARE(entries(stick), QStringList{u"radio.txt"_s});

    // A write that fails says below its text where and why.
    m_prompts->answers = {m_radioTxt};
    QVERIFY(QDir().mkpath(m_dir->filePath(u"radio.pls"_s))); // a directory where the target goes
    QFile::setPermissions(program, readOnly);
    m_form->ComboBox2->setCurrentIndex(2);
    click("Button2");
    click("Button1");
    QFile::setPermissions(program, writable);
    QCOMPARE(m_prompts->errors.last(),
             kTitle +
                 u" | Dateizugriff verweigert.\n%1/radio.pls: Is a directory"_s.arg(m_dir->path()));
}

void TestWindow::applicationTitle_data()
{
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("title");
    QTest::newRow("windows") << u"C:/Programs/Tunerix_Convert.exe"_s << u"Tunerix_convert"_s;
    QTest::newRow("linux") << u"/usr/bin/Tunerix_Convert"_s << u"Tunerix_convert"_s;
    QTest::newRow("two dots") << u"/x/My.Tool.exe"_s << u"My"_s;
    QTest::newRow("capitals") << u"ABC.EXE"_s << u"Abc"_s;
    QTest::newRow("first letter kept small") << u"tUNERIX"_s << u"tunerix"_s;
    QTest::newRow("non-ascii") << u"ÄÖÜ.exe"_s << u"Äöü"_s;
}

void TestWindow::applicationTitle()
{
    QFETCH(QString, programFile);
    QFETCH(QString, title);
    QCOMPARE(::applicationTitle(programFile), title);
}

void TestWindow::link()
{
    QLabel* link = m_form->LinkLabel1;
    QVERIFY(link->width() < 119 + 60); // sized to its text
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(m_prompts->urls, QList<QUrl>{QUrl(appinfo::kHomepage)});
    QCOMPARE(m_prompts->owners, QList<QWidget*>{m_form.get()}); // the browser's owner
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(m_prompts->urls, (QList<QUrl>{QUrl(appinfo::kHomepage), QUrl(appinfo::kHomepage)}));
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestWindow::dropOfOneFile()
{
    auto drop = [&](QMimeData* data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &enter);
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &dropEvent);
        return enter.isAccepted();
    };
    QMimeData text, two, one, directory;
    text.setText(u"/etc/passwd"_s);
    // One thing, but not a file the existence test accepts: no choice.
    directory.setUrls({QUrl::fromLocalFile(m_dir->path())});
    QVERIFY(!drop(&directory));
    QVERIFY(!m_form->Button1->isEnabled());
    two.setUrls({QUrl::fromLocalFile(m_radioTxt), QUrl::fromLocalFile(m_radioTxt)});
    one.setUrls({QUrl::fromLocalFile(m_radioTxt)});
    QVERIFY(!drop(&text));
    QVERIFY(!drop(&two));
    QVERIFY(!m_form->Button1->isEnabled());
    QVERIFY(drop(&one));
    QVERIFY(m_form->Button1->isEnabled());
    QCOMPARE(m_form->conversion()->tunerixe(), m_radioTxt);
    m_prompts->answers = {std::nullopt};
    click("Button2");
    QCOMPARE(m_prompts->startPaths, QStringList{m_radioTxt});
}

void TestWindow::keyboardOnly()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_prompts->answers = {m_radioTxt};
    auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    key(Qt::Key_Tab); // ComboBox2
    key(Qt::Key_Down);
    QCOMPARE(m_form->ComboBox2->currentIndex(), 1);
    key(Qt::Key_Tab); // Convert is disabled: Open
    QCOMPARE(QApplication::focusWidget(), m_form->Button2);
    key(Qt::Key_Return);
    QVERIFY(m_form->Button1->isEnabled());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_form->Button1);
    key(Qt::Key_Return);
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(entries(m_dir->filePath(u"program"_s)), QStringList{u"favorites.mpc_lst"_s});
    key(Qt::Key_Escape); // presses nothing
    QVERIFY(m_form->isVisible());
    key(Qt::Key_C, Qt::AltModifier); // the access key presses Close after a short animation
    QTRY_VERIFY(!m_form->isVisible());
    QVERIFY(!m_form->conversion());
}

void TestWindow::closingEndsWithStatusZero()
{
    int status = -1;
    QTimer::singleShot(0, this, [&] { click("Button3"); });
    QTimer::singleShot(5000, this, [] { QApplication::exit(7); }); // only if closing failed
    status = QApplication::exec();
    QCOMPARE(status, 0);
    QVERIFY(!m_form->isVisible());
    QVERIFY(!m_form->conversion()); // the station list is released
}

void TestWindow::linkIsOneTabStop()
{
    // From a fresh window, by keys alone.
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Tab); // ComboBox2, Open (Convert is disabled), Close
    QCOMPARE(QApplication::focusWidget(), m_form->Button3);
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->LinkLabel1);
    key(Qt::Key_Return);
    QCOMPARE(m_prompts->urls, QList<QUrl>{QUrl(appinfo::kHomepage)});
    key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_form->Button3);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab); // one stop only: on to the first control
    QCOMPARE(QApplication::focusWidget(), m_form->ComboBox1);
}

void TestWindow::linkFrameInShadowColour()
{
    const QImage picture = m_form->LinkLabel1->grab().toImage();
    const QColor shadow = m_form->LinkLabel1->palette().color(QPalette::Dark);
    QVERIFY(shadow != QColor(Qt::black));
    for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
        QCOMPARE(picture.pixelColor(corner).rgb(), shadow.rgb());
}

void TestWindow::toolkitOptionsChangeNothing()
{
    // Were -platform read, the program would end at once for want of that plugin.
    QProcess program;
    program.start(QStringLiteral(TUNERIX_WINDOW), {u"-platform"_s, u"no-such-platform"_s,
                                                   u"-qwindowtitle"_s, u"Forged"_s, u"-reverse"_s});
    QVERIFY(program.waitForStarted());
    QVERIFY2(!program.waitForFinished(3000), program.readAllStandardError().constData());
    program.kill();
    program.waitForFinished();
}

void TestWindow::boxesCentredInTheWorkArea()
{
    // The window in a corner; the boxes do not follow it.
    m_form->move(0, 0);
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    const QRect area = m_form->screen()->availableGeometry();
    SystemPrompts prompts;
    QList<QRect> seen;
    auto read = [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        seen.append(box->frameGeometry());
        qobject_cast<QDialog*>(box)->accept();
    };
    QTimer::singleShot(0, this, read);
    prompts.message(m_form.get(), kTitle, {u"Done"_s, {}, {}, false});
    QTimer::singleShot(0, this, read);
    prompts.error(m_form.get(), kTitle, u"Failed."_s);
    QCOMPARE(seen.size(), 2);
    for (const QRect& box : seen) {
        QCOMPARE(box.left(), area.left() + (area.width() - box.width()) / 2);
        QCOMPARE(box.top(), area.top() + (area.height() - box.height()) / 2);
    }
}

void TestWindow::fileDialogKeepsNothingAndOffersNoFilter()
{
    const QString settings =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        u"/QtProject.conf"_s;
    const QByteArray before = readBytes(settings);
    SystemPrompts prompts;
    QString field;
    bool filterShown = true;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->text();
        filterShown = dialog->findChild<QWidget*>(u"fileTypeCombo"_s)->isVisible();
        QTest::keyClick(dialog->findChild<QLineEdit*>(u"fileNameEdit"_s), Qt::Key_Return);
    });
    // Reopened after a confirmed choice: the full path stands in the field, and is taken.
    QCOMPARE(prompts.chooseFile(m_form.get(), m_radioTxt), std::optional<QString>(m_radioTxt));
    QCOMPARE(field, m_radioTxt);
    QVERIFY(!filterShown);
    QCOMPARE(readBytes(settings), before); // no history, no last folder kept
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
