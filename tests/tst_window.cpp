/*
 * Drives the converter's main window by mouse, keys and dropped files, and checks the boxes and
 * files that result. For each test row, init() builds a temporary folder with a two-station
 * source, a FakePrompts and a TForm1 whose program directory lies in that folder. A typical test
 * queues answers, clicks Button2 to choose the source, sets the combo boxes, clicks Button1 to
 * convert, then compares what FakePrompts recorded with what is on disk. The click on Button1
 * comes back only when the conversion has ended, so checks follow directly. A few tests use the
 * real SystemPrompts and answer its boxes from a timer.
 */
#include "CheckServer.h"
#include "TestSupport.h"

#include "core/ConversionError.h"
#include "platform/ProgramDirectory.h"
#include "ui/AppInfo.h"
#include "ui/ApplicationTitle.h"
#include "ui/BackgroundWork.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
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
        // Recorded before the answer is taken, so a cancelled dialog leaves its start path here
        // too.
        startPaths.append(startPath);
        // Answers are used up front to back; an empty queue counts as a cancelled dialog, so a
        // forgotten answer cannot block the test.
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    // Appends to four lists at once: the same index in messages, details, informative and warnings
    // belongs to the same box.
    void message(QWidget*, const QString& title, const UserMessage& message) override
    {
        messages.append(title + u" | "_s + message.text);
        details.append(message.details);
        informative.append(message.informative);
        warnings.append(message.warning);
    }
    // Errors go to a list of their own, so a test can require that one kind of box came and the
    // other did not.
    void error(QWidget*, const QString& title, const QString& text) override
    {
        errors.append(title + u" | "_s + text);
    }
    // Gives the answer set in replace and keeps the question; with the default of false an
    // existing file is left alone unless a test agrees first.
    bool ask(QWidget*, const QString& title, const QString& question) override
    {
        questions.append(title + u" | "_s + question);
        return replace;
    }
    // Opens nothing; the owner is kept beside the address so that link() can check which window
    // was passed.
    void openUrl(QWidget* owner, const QUrl& url) override
    {
        owners.append(owner);
        urls.append(url);
    }

    // To be filled before the click that opens the dialog; nullopt stands for Cancel.
    QList<std::optional<QString>> answers;
    QStringList questions;
    bool replace = false;
    QStringList startPaths, messages, errors, informative;
    QList<QStringList> details;
    QList<bool> warnings;
    QList<QUrl> urls;
    QList<QWidget*> owners;
};

const QString kTitle = u"Tunerix_convert"_s;
// The recorded form of the box after a conversion that wrote its target: title, a bar, then the
// text, as FakePrompts::message() joins them.
const QString kFinished = kTitle + u" | I have finished, please check the new tunerix"_s;

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row with a fresh init() and cleanup().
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
    void severalDroppedFiles();
    void wrongKindNamesTheFile_data();
    void wrongKindNamesTheFile();
    void checkBoxesByKeys();
    void repeatedStationsLeftOut();
    void progressTellsEachPhase();
    void progressBoxAndCancel_data();
    void progressBoxAndCancel();
    void stationsThatNoLongerPlayLeftOut();
    void replaceIsAskedWhereTheUserKeepsFiles();
    void keyboardOnly();
    void closingEndsWithStatusZero();
    void linkIsOneTabStop();
    void linkFrameInShadowColour();
    void toolkitOptionsChangeNothing();
    void boxesCentredInTheWorkArea();
    void fileDialogKeepsNothingAndOffersNoFilter();

private:
    // Gives null for a name the form does not have; click() passes the result straight on, so the
    // name must exist.
    QPushButton* button(const char* name)
    {
        return m_form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Plays a drag that the form has to accept: the enter event first, then the drop with the same
    // data. dropOfOneFile() has its own variant for drags that are to be refused.
    void dropFiles(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // The events only point to data, which therefore has to outlive both sendEvent() calls;
        // they run at once, so a local object is enough.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &enter);
        // A failure here is recorded but returns only from this helper; the calling test goes on.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &drop);
    }
    // An access key, into the active window; it presses its control after a short animation.
    void toggleByKey(QAbstractButton* box, Qt::Key key)
    {
        // Access keys are matched against the active window, so the form must be active before the
        // key is sent.
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Taken before the key, so the helper works in both directions: it checks a clear box and
        // clears a checked one.
        const bool was = box->isChecked();
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // Polls until the state has flipped, because the key press returns before the animation
        // has pressed the control.
        QTRY_COMPARE(box->isChecked(), !was);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // form goes before the prompts it calls and before the folder it works in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePrompts> m_prompts;
    std::unique_ptr<TForm1> m_form;
    // Path of the default source, two stations separated from their addresses by semicolons; tests
    // overwrite the file when they need other content.
    QString m_radioTxt;
};

// Runs before each row. The program directory is a subfolder and the source lies one level above
// it, so a target written beside the program and one written beside the source can be told apart.
void TestWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkdir(u"program"_s);
    m_radioTxt = m_dir->filePath(u"radio.txt"_s);
    writeBytes(m_radioTxt, "One;http://one\r\nTwo;http://two\r\n");
    m_prompts = std::make_unique<FakePrompts>();
    m_form = std::make_unique<TForm1>(*m_prompts, kTitle, m_dir->filePath(u"program"_s));
    m_form->show();
    // Waits until the window is on screen, since mouse clicks and focus changes need a shown
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestWindow::cleanup()
{
    // The form must go first: the next init() replaces m_prompts before m_form, and a form still
    // alive then would refer to a destroyed FakePrompts.
    m_form.reset();
}

// One row per control with its expected state in a fresh window. Labels and check boxes have a
// size of 0 by 0 in the table because their size follows from the font.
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
    // The one control that starts disabled: there is nothing to convert until a source is chosen
    // or dropped.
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
    QTest::newRow("CheckBox1") << u"CheckBox1"_s << u"QCheckBox"_s << QRect(24, 184, 0, 0)
                               << u"Leave out &repeated stations"_s << true;
    // The window is 624 by 210, so from 320, 184 this box may be at most 304 wide and 26 high, or
    // the last check in controls() fails. A longer text can break that.
    QTest::newRow("CheckBox2") << u"CheckBox2"_s << u"QCheckBox"_s << QRect(320, 184, 0, 0)
                               << u"Leave out stations that no longer &play"_s << true;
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
    // Compares the exact class, so a subclass with its own meta-object, such as LinkLabel, is told
    // from a plain QLabel.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->pos(), geometry.topLeft());
    // QSize counts as empty when either side is 0 or less, which is how the rows without a fixed
    // size skip this check.
    if (!geometry.size().isEmpty())
        QCOMPARE(widget->size(), geometry.size());
    // Picks the getter by type. LinkLabel1 takes the first branch, since it is a QLabel too; a
    // check box matches none of the three and is handled below.
    if (auto* l = qobject_cast<QLabel*>(widget))
        QCOMPARE(l->text(), text);
    else if (auto* b = qobject_cast<QPushButton*>(widget))
        QCOMPARE(b->text(), text);
    else if (auto* c = qobject_cast<QComboBox*>(widget))
        QCOMPARE(c->currentText(), text);
    if (auto* c = qobject_cast<QCheckBox*>(widget)) {
        QCOMPARE(c->text(), text);
        QVERIFY(!c->isChecked());
        // The check box must use the window's font, not one of its own.
        QCOMPARE(c->font(), m_form->font());
    }
    QCOMPARE(widget->isEnabled(), enabled);
    // Inside the client area, whose size stays.
    QVERIFY(QRect(QPoint(), m_form->size()).contains(widget->geometry()));
}

void TestWindow::windowSettings()
{
    QCOMPARE(m_form->objectName(), u"Form1"_s);
    QCOMPARE(m_form->size(), QSize(624, 210));
    // Equal limits mean the user cannot resize the window.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(m_form->windowTitle(), u"Tunerix Converter 1.0 "_s + appinfo::kCaptionNotice);
    const Qt::WindowFlags flags = m_form->windowFlags();
    // With this hint the title bar shows only what the other flags ask for, so the missing close,
    // minimise and system menu flags below really take effect.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint); // a dialog frame on Windows
    // The three values are joined into one mask, so a single one of those bits being set is enough
    // to fail.
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowSystemMenuHint)));
    QVERIFY(!m_form->windowIcon().isNull());
    // A new format changes these counts and also the lists in listsHoldEveryKind().
    QCOMPARE(m_form->ComboBox1->count(), 19);
    QCOMPARE(m_form->ComboBox1->itemText(4), u"Foobar2000 sqlite"_s);
    QCOMPARE(m_form->ComboBox2->count(), 15);
    QCOMPARE(m_form->ComboBox2->itemText(2), u"Playlist winamp etc... (pls)"_s);
    QVERIFY(!m_form->ComboBox1->isEditable() && !m_form->ComboBox2->isEditable());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Half of the free width, rounded down: a frame 624 wide in an area 800 wide starts 88 from
    // its left edge. If the area is narrower than the frame, qMax keeps the left edge on screen.
    QCOMPARE(m_form->frameGeometry().left(),
             area.left() + qMax(0, (area.width() - m_form->frameGeometry().width()) / 2));
}

// Pins text and order, because the other tests choose kinds by index. The two boxes number them
// differently: PLS is 1 as a source and 2 as a target, M3U is 5 and 3.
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
                          u"JSON station list"_s, u"MPC playlist"_s, u"ASX playlist"_s,
                          u"Rhythmbox library"_s, u"Windows Media Player playlist (wpl)"_s,
                          u"RadioTray bookmarks"_s, u"RadioTray-NG bookmarks"_s,
                          u"Winamp bookmarks"_s, u"OPML list"_s, u"PotPlayer playlist (dpl)"_s,
                          u"Audacious playlist"_s, u"CSV station list"_s}));
    // Fewer entries than the source list: there are kinds that can be read but not chosen as a
    // target, such as the Foobar2000, Rhythmbox and Audacious ones.
    QCOMPARE(
        items(m_form->ComboBox2),
        (QStringList{u"Simple Kavelo 0.4 -"_s, u"MPC-BE"_s, u"Playlist winamp etc... (pls)"_s,
                     u"M3U / M3U8 playlist"_s, u"XSPF playlist"_s, u"JSON station list"_s,
                     u"MPC playlist"_s, u"ASX playlist"_s, u"Windows Media Player playlist (wpl)"_s,
                     u"RadioTray bookmarks"_s, u"RadioTray-NG bookmarks"_s, u"Winamp bookmarks"_s,
                     u"PotPlayer playlist (dpl)"_s, u"OPML list"_s, u"CSV station list"_s}));
}

void TestWindow::tabOrderAndFocus()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(QApplication::focusWidget(), m_form->ComboBox1);
    QStringList chain;
    QWidget* w = m_form->ComboBox1;
    // The focus chain holds disabled widgets as well, so Button1 appears here although the Tab key
    // skips it in a fresh window.
    for (int i = 0; i < 8; ++i, w = w->nextInFocusChain())
        chain.append(w->objectName());
    QCOMPARE(chain, (QStringList{u"ComboBox1"_s, u"ComboBox2"_s, u"Button1"_s, u"Button2"_s,
                                 u"Button3"_s, u"LinkLabel1"_s, u"CheckBox1"_s, u"CheckBox2"_s}));
    // The caption must stay out of the tab order even though it sits beside the controls.
    QCOMPARE(m_form->Label1->focusPolicy(), Qt::NoFocus);
}

// Walks the form through its states with one dialog after another: nothing chosen, ready,
// withdrawn, and a name that leads to no file.
void TestWindow::dialogStates()
{
    // Read straight from the form's own object, so later clicks show up through the same pointer.
    const Conversion* state = m_form->conversion();
    // Fresh, then a cancelled dialog: still nothing stored, Convert disabled, no message.
    m_prompts->answers = {std::nullopt};
    click("Button2");
    QVERIFY(!m_form->Button1->isEnabled());
    QVERIFY(state->tunerixe().isEmpty());
    // Ready.
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    // A confirmed path is what enables Convert.
    QVERIFY(m_form->Button1->isEnabled());
    QCOMPARE(state->tunerixe(), m_radioTxt);
    // Withdrawn: cancelled again; the dialog started on the path confirmed last.
    m_prompts->answers = {std::nullopt};
    click("Button2");
    QVERIFY(!m_form->Button1->isEnabled());
    // Cancelling disables Convert but keeps the stored path, which is why the two states have to
    // be checked apart.
    QCOMPARE(state->tunerixe(), m_radioTxt);
    // The first two dialogs had no confirmed path to start from, since the first was cancelled;
    // the third starts on the file confirmed in the second.
    QCOMPARE(m_prompts->startPaths, (QStringList{QString(), QString(), m_radioTxt}));
    // A typed name of a file that does not exist enables Convert, which then does nothing.
    m_prompts->answers = {m_dir->filePath(u"typed.txt"_s)};
    click("Button2");
    // The dialog's answer is taken without looking for the file; compare dropOfOneFile(), where a
    // path that is no file is refused.
    QVERIFY(m_form->Button1->isEnabled());
    click("Button1");
    // No box of either kind: a missing source is passed over silently, and the next line shows
    // that no target was made.
    QVERIFY(m_prompts->messages.isEmpty() && m_prompts->errors.isEmpty());
    QVERIFY(entries(m_dir->filePath(u"program"_s)).isEmpty());
}

// Indices into ComboBox2 with the file each one makes. The first two have fixed names; the others
// take the source's base name, so radio.txt becomes radio.pls and so on.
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
    // The folder was empty before, so this also shows that nothing else, such as a temporary file,
    // stays behind.
    QCOMPARE(entries(m_dir->filePath(u"program"_s)), QStringList{file});
    // Where the file went, and how many stations it holds.
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 2 stations to %1/program/%2"_s.arg(m_dir->path(), file)});
    // No station was changed or lost, so the box carries no warning.
    QCOMPARE(m_prompts->warnings, QList<bool>{false});
    // Convert stays enabled: the same file converts again without reopening the dialog.
    QVERIFY(m_form->Button1->isEnabled());
    click("Button1");
    QCOMPARE(m_prompts->messages, (QStringList{kFinished, kFinished}));
    // Two and not four: the second conversion starts a new list instead of adding to the first.
    QCOMPARE(m_form->conversion()->stations().size(), 2);
}

void TestWindow::completionTellsWhatWasLost()
{
    // The first station has a title but no address, so of two lines only the second can be
    // written.
    writeBytes(m_radioTxt, "One;\r\nTwo;http://two\r\n");
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    click("Button1");
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 1 station to %1/program/favorites.cfg\n1 station changed or left "
                         u"out; the details say how."_s.arg(m_dir->path())});
    // A single lost station is enough to turn the box into a warning.
    QCOMPARE(m_prompts->warnings, QList<bool>{true});
    QCOMPARE(m_prompts->details,
             QList<QStringList>{{u"1 station without an address left out of favorites.cfg "
                                 u"(first: #1 \"One\")"_s}});
    // Nothing lost: the box exactly as before, without details.
    writeBytes(m_radioTxt, "One;http://one\r\n");
    // Converts without a new dialog: the source is read again from disk, so the content written
    // just above counts.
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
    // Runs in the box's own event loop. It copies all it needs before accept(), which ends that
    // loop and lets message() return.
    auto read = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen << box->text() << box->informativeText() << box->detailedText();
        icons << box->icon();
        // Qt's inner name for the label under the main text. The second box has no informative
        // text and no such label, so formats ends with one entry for two boxes.
        if (auto* label = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
            formats << label->textFormat();
        box->accept();
    };
    // The path contains markup on purpose: it must appear letter for letter, not as bold text.
    const QString informative = u"Wrote 1 station to /tmp/<b>x</b>.pls\n1 station changed"_s;
    QTimer::singleShot(0, this, read);
    prompts.message(m_form.get(), kTitle,
                    {u"Done"_s, informative, {u"first"_s, u"second"_s}, true});
    QTimer::singleShot(0, this, read);
    // Empty informative text and details give a bare box, which also has no icon.
    prompts.message(m_form.get(), kTitle, {u"Done"_s, {}, {}, false});
    QCOMPARE(seen, (QStringList{u"Done"_s, informative, u"first\nsecond"_s, u"Done"_s, QString(),
                                QString()}));
    QCOMPARE(icons, (QList<QMessageBox::Icon>{QMessageBox::Warning, QMessageBox::NoIcon}));
    QCOMPARE(formats, QList<Qt::TextFormat>{Qt::PlainText});
}

// The rows fit a comparison of the last character with the full stop by code: a higher one
// (letter, digit, colon, question mark, slash) gets a stop added, while the stop itself and lower
// ones (blank, exclamation mark, parenthesis, comma) stay as they are.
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
    // Without a last character there is nothing to complete, so empty text stays empty.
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
    // A directory under the target's name makes the write fail without touching permissions.
    QVERIFY(QDir(program).mkdir(u"favorites.cfg"_s)); // a target that cannot be written
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    click("Button1");
    QCOMPARE(m_prompts->errors,
             QStringList{kTitle +
                         u" | In %1/favorites.cfg kann nicht geschrieben werden."_s.arg(program)});
    QVERIFY(m_prompts->messages.isEmpty());
    // The source is still chosen after a failure, so the user can remove the cause and convert
    // again.
    QVERIFY(m_form->Button1->isEnabled());
    // With the obstacle gone, the same form converts on the next click, without a new dialog.
    QVERIFY(QDir(program).rmdir(u"favorites.cfg"_s));
    click("Button1");
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
}

void TestWindow::noStationKeepsTheTarget()
{
    const QString target = m_dir->filePath(u"program/favorites.cfg"_s);
    // Content the source could not produce, so a rewrite of the target would be noticed.
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\nAudioNum=1\r\n";
    writeBytes(target, previous);
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    m_form->ComboBox1->setCurrentIndex(1); // a semicolon list read as PLS
    click("Button1");
    // The error names the file and the kind it was read as, then adds the kind its content
    // suggests.
    QCOMPARE(m_prompts->errors,
             QStringList{
                 kTitle +
                 u" | No station found in %1 read as Playlist winamp etc (pls); "
                 u"nothing was written. It looks like Simple Kavelo 0.1 - 0.3."_s.arg(m_radioTxt)});
    QVERIFY(m_prompts->messages.isEmpty());
    QVERIFY(m_form->Button1->isEnabled());
    // Byte for byte the old content: a run that finds no station must not empty an existing list.
    QCOMPARE(readBytes(target), previous);
    // An empty file, read as its own kind: no hint.
    writeBytes(m_radioTxt, {});
    // Back to the kind that fits, so only the missing content is left as a reason.
    m_form->ComboBox1->setCurrentIndex(0);
    click("Button1");
    QCOMPARE(m_prompts->errors.last(),
             kTitle + u" | No station found in %1 read as Simple Kavelo 0.1 - 0.3; nothing was "
                      u"written."_s.arg(m_radioTxt));
    QCOMPARE(readBytes(target), previous);
}

// Three ways in which the program's own folder is ruled out as the place for the target; the
// number selects the branch in the test.
void TestWindow::targetsBesideTheSourceWhenTheProgramDirectoryIsClosed_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("read-only (a user under /usr/bin or Program Files)") << 0;
    QTest::newRow("the directory it is installed into (root under /usr/bin)") << 1;
    QTest::newRow("the setup program's uninstaller beside it (a user's own Programs)") << 2;
}

void TestWindow::targetsBesideTheSourceWhenTheProgramDirectoryIsClosed()
{
    QFETCH(int, how);
    const QString program = m_dir->filePath(u"program"_s);
    // The starting point for all three rows: a writable folder that is not the installed one is
    // used, and the result ends in a slash.
    QCOMPARE(targetDirectoryFor(program, m_radioTxt, m_dir->filePath(u"elsewhere"_s)),
             program + u'/');
    if (how == 1) {
        // The third argument is the installation directory. Where it equals the program's folder,
        // the target goes beside the source although the folder is writable.
        QCOMPARE(targetDirectoryFor(program, m_radioTxt, program), m_dir->path() + u'/');
        return; // the window's program directory is its own build directory's, never installed
    }
    if (how == 2) {
        // The file's presence is what counts: the same call as above now gives the source's
        // folder.
        writeBytes(program + u"/"_s + QString::fromUtf16(kUninstallerName), "MZ");
        QCOMPARE(targetDirectoryFor(program, m_radioTxt, m_dir->filePath(u"elsewhere"_s)),
                 m_dir->path() + u'/');
        return;
    }
    // Takes away the write permission for all but leaves read and execute, so the folder can still
    // be listed.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther));
    QCOMPARE(targetDirectoryFor(program, m_radioTxt, {}), m_dir->path() + u'/');
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    click("Button1");
    // Given back before the comparisons, because a failing one returns from the function at once.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 2 stations to %1/favorites.cfg"_s.arg(m_dir->path())});
    // Both folders are checked: the target is beside the source and the closed one got nothing.
    QVERIFY(entries(program).isEmpty());
    QVERIFY(entries(m_dir->path()).contains(u"favorites.cfg"_s));
}

// The last choice in the chain: program folder, then source folder, then documents. Both others
// are made read-only and the home directory is moved into the temporary folder, so the real
// account is not touched.
void TestWindow::documentsWhenTheSourceFolderIsClosedToo()
{
    // Installed, with the source on a read-only stick: the user's documents folder takes it, made
    // where the account is new and has none.
    const QString program = m_dir->filePath(u"program"_s);
    const QString stick = m_dir->filePath(u"stick"_s);
    const QString home = m_dir->filePath(u"home"_s);
    QVERIFY(QDir().mkpath(stick) && QDir().mkpath(home));
    const QString source = stick + u"/radio.txt"_s;
    // The copy has to come before the permissions are taken away, or the folder would refuse it.
    QVERIFY(QFile::copy(m_radioTxt, source));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(program, readOnly) && QFile::setPermissions(stick, readOnly));
    // Both values are saved, since the variables belong to the whole process and later tests would
    // see the change.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    // The location of the documents folder can be set in a file under this directory; pointing it
    // to the empty home leaves the default, Documents under HOME.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
    m_prompts->answers = {source};
    click("Button2");
    click("Button1");
    qputenv("HOME", oldHome);
    // A null result means that the variable was not set. Putting it back as an empty value would
    // not be the same, so it is removed instead.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    const auto writable = readOnly | QFile::WriteOwner;
    // Opened again before the first comparison, so that a failing one does not leave closed
    // folders behind.
    QFile::setPermissions(program, writable);
    QFile::setPermissions(stick, writable);
    QCOMPARE(m_prompts->errors, QStringList());
    // The extra sentence appears because the file is somewhere the user would not look for it.
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 2 stations to %1/Documents/favorites.cfg\nThe folders of the "
                         u"program and of the source file cannot be written in, so it went to "
                         u"your documents folder."_s.arg(home)});
    // The source folder still holds just the source.
    QCOMPARE(entries(stick), QStringList{u"radio.txt"_s});

    // A write that fails says below its text where and why.
    m_prompts->answers = {m_radioTxt};
    QVERIFY(QDir().mkpath(m_dir->filePath(u"radio.pls"_s))); // a directory where the target goes
    // With the program's folder closed again the target goes beside m_radioTxt, exactly where the
    // directory named radio.pls lies.
    QFile::setPermissions(program, readOnly);
    m_form->ComboBox2->setCurrentIndex(2);
    click("Button2");
    click("Button1");
    QFile::setPermissions(program, writable);
    // Two lines: the general text, then the full path with the system's reason. FakePrompts would
    // have refused a replacement, so reaching this error also shows that no question is asked for
    // a directory.
    QCOMPARE(m_prompts->errors.last(),
             kTitle +
                 u" | Dateizugriff verweigert.\n%1/radio.pls: Is a directory"_s.arg(m_dir->path()));
}

// The title is the file name up to its first dot with the first letter as it is and the rest in
// small letters: My.Tool.exe gives My, ABC.EXE gives Abc.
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
    // The leading colons are needed: inside the class the plain name means this test slot.
    QCOMPARE(::applicationTitle(programFile), title);
}

void TestWindow::link()
{
    QLabel* link = m_form->LinkLabel1;
    // An upper bound only, as the real width depends on the font: 179 at most, short of the full
    // window width.
    QVERIFY(link->width() < 119 + 60); // sized to its text
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(m_prompts->urls, QList<QUrl>{QUrl(appinfo::kHomepage)});
    QCOMPARE(m_prompts->owners, QList<QWidget*>{m_form.get()}); // the browser's owner
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Return reaches the link only while the label has the focus, so the keyboard way is tested
    // apart from the click.
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    // Mouse and keyboard each open the address once, and neither does it twice.
    QCOMPARE(m_prompts->urls, (QList<QUrl>{QUrl(appinfo::kHomepage), QUrl(appinfo::kHomepage)}));
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestWindow::dropOfOneFile()
{
    // Returns whether the enter event was accepted instead of requiring it. The drop is sent even
    // after a refusal, to show that it then changes nothing.
    auto drop = [&](QMimeData* data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &enter);
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &dropEvent);
        return enter.isAccepted();
    };
    // One object for each case: plain text that merely looks like a path, two files, one file, and
    // a folder.
    QMimeData text, two, one, directory;
    text.setText(u"/etc/passwd"_s);
    // One thing, but not a file the existence test accepts: no choice.
    directory.setUrls({QUrl::fromLocalFile(m_dir->path())});
    QVERIFY(!drop(&directory));
    QVERIFY(!m_form->Button1->isEnabled());
    two.setUrls({QUrl::fromLocalFile(m_radioTxt), QUrl::fromLocalFile(m_radioTxt)});
    one.setUrls({QUrl::fromLocalFile(m_radioTxt)});
    QVERIFY(!drop(&text));
    QVERIFY(!m_form->Button1->isEnabled());
    QVERIFY(drop(&two)); // several files: see severalDroppedFiles
    // The same path twice stays twice; repeated files are not merged.
    QCOMPARE(m_form->sourceFiles(), (QStringList{m_radioTxt, m_radioTxt}));
    QVERIFY(drop(&one));
    QVERIFY(m_form->Button1->isEnabled());
    // The single file replaces the two dropped before it.
    QCOMPARE(m_form->conversion()->tunerixe(), m_radioTxt);
    m_prompts->answers = {std::nullopt};
    click("Button2");
    // A dropped file counts like a confirmed one: the next dialog starts on it.
    QCOMPARE(m_prompts->startPaths, QStringList{m_radioTxt});
}

void TestWindow::severalDroppedFiles()
{
    const QString a = m_dir->filePath(u"a.txt"_s), empty = m_dir->filePath(u"empty.txt"_s),
                  b = m_dir->filePath(u"b.txt"_s), pls = m_dir->filePath(u"list.pls"_s);
    writeBytes(a, "A1;http://a1\r\nA2;http://a2\r\n");
    writeBytes(empty, {});
    writeBytes(b, "B1;http://b1\r\n");
    writeBytes(pls, "[playlist]\r\nFile1=http://p\r\nNumberOfEntries=1\r\n");
    // The empty file sits in the middle, so the test shows that it is passed over and the files
    // after it are still read.
    dropFiles({a, empty, b});
    QCOMPARE(m_form->sourceFiles(), (QStringList{a, empty, b}));
    click("Button1");
    const QString target = m_dir->filePath(u"program/favorites.cfg"_s);
    QCOMPARE(m_prompts->errors, QStringList());
    // All three files are counted, the empty one included, and it is named on a line of its own.
    QCOMPARE(m_prompts->informative,
             QStringList{
                 u"Wrote 3 stations to %1 from 3 files\nempty.txt gave no station."_s.arg(target)});
    const QByteArray written = readBytes(target);
    // Stations keep the order of the files, and within a file the order of its lines.
    QVERIFY(written.indexOf("http://a1") < written.indexOf("http://a2"));
    QVERIFY(written.indexOf("http://a2") < written.indexOf("http://b1"));

    // A file the chosen kind does not fit is refused as it is alone; nothing is written.
    dropFiles({b, pls});
    click("Button1");
    // This refusal arrives as a message and not as an error; the first of the two is from the
    // conversion above.
    QCOMPARE(m_prompts->messages.size(), 2);
    QVERIFY2(m_prompts->messages.last().contains(u"It looks like Playlist winamp etc (pls)."_s),
             qPrintable(m_prompts->messages.last()));
    QCOMPARE(readBytes(target), written);
    // Files that all give no station: the error names them.
    dropFiles({empty, empty});
    click("Button1");
    QCOMPARE(m_prompts->errors,
             QStringList{kTitle + u" | No station found in the 2 files read as Simple Kavelo 0.1 "
                                  u"- 0.3; nothing was written."_s});
    QCOMPARE(readBytes(target), written);
}

// The column readAs is an index into ComboBox1: 6 is XSPF, 7 JSON, 9 ASX and 1 PLS. Each content
// is well formed for another kind than the one chosen.
void TestWindow::wrongKindNamesTheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("readAs");
    QTest::addColumn<QString>("looksLike");
    QTest::newRow("pls read as xspf")
        << QByteArray("[playlist]\r\nFile1=http://a\r\nNumberOfEntries=1\r\n") << 6
        << u"Playlist winamp etc (pls)"_s;
    QTest::newRow("xspf read as json")
        << QByteArray("<?xml version=\"1.0\"?><playlist xmlns=\"http://xspf.org/ns/0/\" "
                      "version=\"1\"><trackList><track><location>http://a</location></track>"
                      "</trackList></playlist>")
        << 7 << u"XSPF playlist"_s;
    QTest::newRow("json read as asx")
        << QByteArray("[{\"name\": \"A\", \"url\": \"http://a\"}]") << 9 << u"JSON station list"_s;
    QTest::newRow("asx read as pls")
        << QByteArray("<asx version=\"3.0\"><entry><ref href=\"http://a\"/></entry></asx>") << 1
        << u"ASX playlist"_s;
}

void TestWindow::wrongKindNamesTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, readAs);
    QFETCH(QString, looksLike);
    // The name has no extension, so the hint can come only from the content.
    const QString source = m_dir->filePath(u"list"_s);
    writeBytes(source, content);
    m_prompts->answers = {source};
    click("Button2");
    m_form->ComboBox1->setCurrentIndex(readAs);
    click("Button1");
    QCOMPARE(m_prompts->errors.size(), 1);
    const QString error = m_prompts->errors.first();
    QVERIFY2(error.startsWith(kTitle + u" | "_s) && error.contains(source), qPrintable(error));
    // The hint has to be the end of the text, after the reason and the path.
    QVERIFY2(error.endsWith(u"It looks like %1."_s.arg(looksLike)), qPrintable(error));
    QVERIFY(m_prompts->messages.isEmpty());
    QCOMPARE(entries(m_dir->filePath(u"program"_s)), QStringList());
}

void TestWindow::checkBoxesByKeys()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Each access key belongs to one control.
    QStringList keys;
    // Collects the letter after each ampersand in small letters, so that C and c would count as
    // the same key. Buttons without one are passed over.
    for (const QAbstractButton* b : m_form->findChildren<QAbstractButton*>()) {
        const qsizetype at = b->text().indexOf(u'&');
        if (at >= 0)
            keys.append(b->text().mid(at + 1, 1).toLower());
    }
    // Close, repeated and play make three. A control with a new access key changes this number.
    QCOMPARE(keys.size(), 3);
    // A set drops duplicates, so equal sizes mean that no letter is used twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    toggleByKey(m_form->CheckBox1, Qt::Key_R);
    // Each key must move its own box and leave the other as it was.
    QVERIFY(!m_form->CheckBox2->isChecked());
    toggleByKey(m_form->CheckBox2, Qt::Key_P);
    QVERIFY(m_form->CheckBox1->isChecked());
    // Tab from the first reaches the second; Space there unchecks it.
    m_form->CheckBox1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->CheckBox2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!m_form->CheckBox2->isChecked());
    QVERIFY(m_form->CheckBox1->isChecked());
}

void TestWindow::repeatedStationsLeftOut()
{
    // The third address differs from the first only by the blanks around it and still counts as a
    // repeat, although the title is another.
    writeBytes(m_radioTxt, "One;http://one\r\nTwo;http://two\r\nOne again; http://one \r\n");
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    toggleByKey(m_form->CheckBox1, Qt::Key_R);
    click("Button1");
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(m_prompts->informative.size(), 1);
    // Three lines, two stations: the first of the equal pair is kept.
    QVERIFY2(m_prompts->informative.first().startsWith(u"Wrote 2 stations to "_s),
             qPrintable(m_prompts->informative.first()));
    QVERIFY(m_prompts->warnings.first());
    // The details name the station that was dropped, so the user can see which title is gone.
    QVERIFY2(m_prompts->details.first().join(u'\n').contains(u"One again"_s),
             qPrintable(m_prompts->details.first().join(u'\n')));
    // Unchecked again, the next conversion keeps them all.
    toggleByKey(m_form->CheckBox1, Qt::Key_R);
    click("Button1");
    QVERIFY(m_prompts->informative.last().startsWith(u"Wrote 3 stations to "_s));
}

void TestWindow::progressTellsEachPhase()
{
    const QString big = m_dir->filePath(u"big.txt"_s);
    QByteArray list;
    // Long enough for the counts to need a thousands separator, and each address is different.
    for (int i = 0; i < 20'000; ++i)
        list += "Station " + QByteArray::number(i) + ";http://s" + QByteArray::number(i) + "\r\n";
    writeBytes(big, list);
    // Found by its type alone. Its signal is what the test listens to, since the progress box may
    // be too brief to read.
    auto* work = m_form->findChild<BackgroundWork*>();
    QVERIFY(work);
    QStringList told;
    connect(work, &BackgroundWork::told, this, [&](const QString& text) { told.append(text); });
    m_prompts->answers = {big};
    click("Button2");
    click("Button1");
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(told.first(), u"Reading big.txt: 0 stations"_s);
    // Looks for the exact text with the full count. It must come after the first entry, which the
    // check above has shown to be the zero count.
    const qsizetype read = told.indexOf(u"Reading big.txt: 20,000 stations"_s);
    QVERIFY2(read > 0, qPrintable(told.join(u" | "_s)));
    // A missing text gives -1 and fails here too, so this proves both that writing was told and
    // that it followed the reading.
    QVERIFY(told.indexOf(u"Writing favorites.cfg: 0 %"_s) > read);
    QCOMPARE(told.last(), u"Writing favorites.cfg: 100 %"_s);
    // The window keeps its texts in English, whatever the system's language.
    QCOMPARE(progressText(ProgressObserver::Phase::Checking, {}, 1200, 5000, 3),
             u"Checking 1,200 of 5,000 stations, 3 s left"_s);
}

void TestWindow::progressBoxAndCancel_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("closing the box") << 2;
}

// The test acts while the click on Button1 is still running: a timer inside that call tries the
// window, waits for a repaint and then calls the check off in one of three ways.
void TestWindow::progressBoxAndCancel()
{
    QFETCH(int, how);
    // Stations whose server never answers: the check lasts until called off.
    CheckServer server;
    const QString list = m_dir->filePath(u"radio.m3u8"_s);
    // The addresses differ only in their query, which makes them two stations for the counter.
    writeBytes(list, "#EXTM3U\n" + server.url(u"/silent"_s).toUtf8() + "\n" +
                         server.url(u"/silent?2"_s).toUtf8() + "\n");
    const QString target = m_dir->filePath(u"program/favorites.cfg"_s);
    const QByteArray previous = "[001]\r\nPath=http://kept\r\nTitle=Kept\r\nAudioNum=1\r\n";
    // An existing target, so the test can tell an untouched file from one that was never written.
    writeBytes(target, previous);
    m_prompts->answers = {list};
    click("Button2");
    m_form->ComboBox1->setCurrentIndex(5);
    m_form->CheckBox2->setChecked(true);

    int paints = 0;
    // A local class cannot use the variables of the function around it, so the counter is handed
    // in as a reference.
    struct PaintCounter : QObject {
        int& paints;
        explicit PaintCounter(int& p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // False lets the event go on to the window, which must still paint itself.
            return false;
        }
    } counter(paints);
    m_form->installEventFilter(&counter);
    QString shown;
    // Minus one marks that the first step has not been taken yet.
    int paintsBefore = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = m_form->findChild<QDialog*>(u"ProgressBox"_s);
        // The box does not exist at the start and may be hidden; the timer simply tries again 20
        // ms later.
        if (!box || !box->isVisible())
            return;
        // First step, done once: click Close and Convert behind the modal box, note the number of
        // paints and ask for a repaint.
        if (paintsBefore < 0) {
            // The window's own controls take nothing meanwhile, and it repaints.
            QTest::mouseClick(m_form->Button3, Qt::LeftButton);
            QTest::mouseClick(m_form->Button1, Qt::LeftButton);
            // Noted after the clicks and before update(), so that only a later paint can raise the
            // count.
            paintsBefore = paints;
            m_form->update();
            return;
        }
        // Second step: wait until the window has really painted, which shows that it stays alive
        // during the check.
        if (paints == paintsBefore)
            return;
        // Stopped before the box is closed, so this function does not run again while the
        // conversion winds down.
        poll.stop();
        shown = box->findChild<QLabel*>(u"ProgressText"_s)->text();
        QCOMPARE(box->windowTitle(), kTitle);
        QVERIFY(box->isModal());
        // Cancel, Esc and closing the box must all have the same effect, so the checks after the
        // click do not depend on the row.
        if (how == 0)
            QTest::mouseClick(box->findChild<QPushButton*>(u"CancelButton"_s), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    poll.start(20);
    click("Button1");
    m_form->removeEventFilter(&counter);
    // Also proves that the box was seen at all; otherwise the text would still be empty.
    QCOMPARE(shown, u"Checking 0 of 2 stations"_s);
    // The click on Close during the check was not taken.
    QVERIFY(m_form->isVisible());
    // A single message: the click on Convert behind the box did not start a second run, and
    // calling off is no error.
    QCOMPARE(m_prompts->messages, QStringList{kTitle + u" | Nothing was written."_s});
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(readBytes(target), previous);
    // Calling off leaves no half-written file beside the target.
    QCOMPARE(entries(m_dir->filePath(u"program"_s)), QStringList{u"favorites.cfg"_s});
}

void TestWindow::stationsThatNoLongerPlayLeftOut()
{
    CheckServer server;
    const QString list = m_dir->filePath(u"radio.m3u8"_s);
    // One address that plays and one that does not, each with a title that can be looked for in
    // the target.
    writeBytes(list, "#EXTM3U\n#EXTINF:-1,Plays\n" + server.url(u"/mp3"_s).toUtf8() +
                         "\n#EXTINF:-1,Gone\n" + server.url(u"/missing"_s).toUtf8() + "\n");
    m_prompts->answers = {list};
    click("Button2");
    m_form->ComboBox1->setCurrentIndex(5);
    toggleByKey(m_form->CheckBox2, Qt::Key_P);
    // Listened to from here, after the choices are made and before the conversion starts.
    auto* work = m_form->findChild<BackgroundWork*>();
    QStringList told;
    connect(work, &BackgroundWork::told, this, [&](const QString& text) { told.append(text); });
    click("Button1");
    QCOMPARE(m_prompts->errors, QStringList());
    // The count is told from 0 up to the full number, and a station that does not answer counts as
    // checked as well.
    QVERIFY2(told.contains(u"Checking 0 of 2 stations"_s), qPrintable(told.join(u" | "_s)));
    QVERIFY2(told.contains(u"Checking 2 of 2 stations"_s), qPrintable(told.join(u" | "_s)));
    const QString target = m_dir->filePath(u"program/favorites.cfg"_s);
    // Three lines: the result, the pointer to the details, and the number of stations that did not
    // answer.
    QCOMPARE(m_prompts->informative,
             QStringList{u"Wrote 1 station to %1\n1 station changed or left out; the details say "
                         u"how.\n1 station left out: no stream answered"_s.arg(target)});
    QVERIFY(readBytes(target).contains("Title=Plays"));
    QVERIFY(!readBytes(target).contains("Title=Gone"));

    // Nothing plays: nothing is written, as at the command line.
    const QByteArray written = readBytes(target);
    writeBytes(list, "#EXTM3U\n" + server.url(u"/missing"_s).toUtf8() + "\n");
    // The same path is still chosen, now with only the address that is missing.
    click("Button1");
    QCOMPARE(m_prompts->errors,
             QStringList{kTitle +
                         u" | all 1 station left out: no stream answered; nothing was written."_s});
    // The target keeps the station from the run before.
    QCOMPARE(readBytes(target), written);
}

void TestWindow::replaceIsAskedWhereTheUserKeepsFiles()
{
    // Installed: the program's folder is closed, the target goes beside the source.
    const QString program = m_dir->filePath(u"program"_s);
    // Read and enter for the owner, no writing, so the source's folder is the next choice.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(program, readOnly));
    // The user's own file under the very name the PLS target would get.
    const QString mine = m_dir->filePath(u"radio.pls"_s);
    writeBytes(mine, "[playlist]\r\nFile1=http://mine\r\nNumberOfEntries=1\r\n");
    const QByteArray before = readBytes(mine);
    m_prompts->answers = {m_radioTxt};
    click("Button2");
    m_form->ComboBox2->setCurrentIndex(2);
    click("Button1");
    // The question names the folder by its last part, not by its full path.
    const QString question = kTitle + u" | radio.pls already exists in %1. Replace it?"_s.arg(
                                          QDir(m_dir->path()).dirName());
    QCOMPARE(m_prompts->questions, QStringList{question});
    // A refused replacement ends quietly, with neither a message nor an error.
    QVERIFY(m_prompts->messages.isEmpty() && m_prompts->errors.isEmpty());
    QCOMPARE(readBytes(mine), before);
    m_prompts->replace = true;
    click("Button1");
    // The question comes back at the next conversion; the earlier refusal is not remembered.
    QCOMPARE(m_prompts->questions.size(), 2);
    QVERIFY(readBytes(mine).contains("http://one"));
    // A favourites file is updated, not replaced: no question.
    writeBytes(m_dir->filePath(u"favorites.cfg"_s), "[001]\r\nPath=http://x\r\nTitle=X\r\n");
    m_form->ComboBox2->setCurrentIndex(0);
    click("Button1");
    // Still two, so the conversion to the existing favorites.cfg asked nothing.
    QCOMPARE(m_prompts->questions.size(), 2);
    // The portable program's own folder: as ever, no question.
    QVERIFY(QFile::setPermissions(program, readOnly | QFile::WriteOwner));
    // Puts a file of the same name into the program's folder, so only the place differs from the
    // case that asks.
    writeBytes(m_dir->filePath(u"program/radio.pls"_s), before);
    m_form->ComboBox2->setCurrentIndex(2);
    click("Button1");
    QCOMPARE(m_prompts->questions.size(), 2);
    // The file was replaced, which shows that the missing question did not mean that nothing was
    // written.
    QVERIFY(readBytes(m_dir->filePath(u"program/radio.pls"_s)).contains("http://one"));
}

void TestWindow::keyboardOnly()
{
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_prompts->answers = {m_radioTxt};
    // Looks up the focused widget at each call, because the keys before it have moved the focus.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    key(Qt::Key_Tab); // ComboBox2
    key(Qt::Key_Down);
    // Down moved the selection from the first entry to MPC-BE, which decides the file name checked
    // below.
    QCOMPARE(m_form->ComboBox2->currentIndex(), 1);
    key(Qt::Key_Tab); // Convert is disabled: Open
    QCOMPARE(QApplication::focusWidget(), m_form->Button2);
    key(Qt::Key_Return);
    QVERIFY(m_form->Button1->isEnabled());
    // Convert lies before Open in the tab order and is enabled by now, so going back reaches it.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_form->Button1);
    key(Qt::Key_Return);
    QCOMPARE(m_prompts->messages, QStringList{kFinished});
    QCOMPARE(entries(m_dir->filePath(u"program"_s)), QStringList{u"favorites.mpc_lst"_s});
    key(Qt::Key_Escape); // presses nothing
    QVERIFY(m_form->isVisible());
    key(Qt::Key_C, Qt::AltModifier); // the access key presses Close after a short animation
    // Waits for the animation, as toggleByKey() does.
    QTRY_VERIFY(!m_form->isVisible());
    // Closing releases the conversion, so conversion() gives null and must not be used afterwards.
    QVERIFY(!m_form->conversion());
}

void TestWindow::closingEndsWithStatusZero()
{
    int status = -1;
    // Scheduled before exec(), since nothing after that call runs until the event loop ends.
    QTimer::singleShot(0, this, [&] { click("Button3"); });
    // A value the normal way never gives, so a window that fails to close shows up as a wrong
    // status and not as a hang.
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
    // Three steps from ComboBox1 and not four, because the disabled Button1 is skipped.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Tab); // ComboBox2, Open (Convert is disabled), Close
    QCOMPARE(QApplication::focusWidget(), m_form->Button3);
    key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_form->LinkLabel1);
    // Tab alone is enough: the link opens at once, without first being selected inside the label.
    key(Qt::Key_Return);
    QCOMPARE(m_prompts->urls, QList<QUrl>{QUrl(appinfo::kHomepage)});
    // One step back leaves the label, so there is no second stop in this direction either.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_form->Button3);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab); // one stop only: on to the check boxes
    QCOMPARE(QApplication::focusWidget(), m_form->CheckBox1);
}

void TestWindow::linkFrameInShadowColour()
{
    // Draws the widget into a picture, which makes the check independent of what covers the
    // window.
    const QImage picture = m_form->LinkLabel1->grab().toImage();
    const QColor shadow = m_form->LinkLabel1->palette().color(QPalette::Dark);
    // Black would match a frame drawn in a default pen, and the comparison below would then prove
    // nothing.
    QVERIFY(shadow != QColor(Qt::black));
    for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
        QCOMPARE(picture.pixelColor(corner).rgb(), shadow.rgb());
}

void TestWindow::toolkitOptionsChangeNothing()
{
    // Were -platform read, the program would end at once for want of that plugin.
    QProcess program;
    // Starts the real program with options that Qt normally takes out of the arguments itself.
    program.start(QStringLiteral(TUNERIX_WINDOW), {u"-platform"_s, u"no-such-platform"_s,
                                                   u"-qwindowtitle"_s, u"Forged"_s, u"-reverse"_s});
    QVERIFY(program.waitForStarted());
    // Still running after three seconds means that the unknown platform was ignored. If it ended
    // early, its error output explains the failure.
    QVERIFY2(!program.waitForFinished(3000), program.readAllStandardError().constData());
    program.kill();
    // Waits for the end after kill(), so that no process outlives the test.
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
        // Read while the box is open, with its frame, since the frame is what has to be centred.
        seen.append(box->frameGeometry());
        qobject_cast<QDialog*>(box)->accept();
    };
    QTimer::singleShot(0, this, read);
    prompts.message(m_form.get(), kTitle, {u"Done"_s, {}, {}, false});
    QTimer::singleShot(0, this, read);
    // The error box is built by another call than the message and has to follow the same placing.
    prompts.error(m_form.get(), kTitle, u"Failed."_s);
    QCOMPARE(seen.size(), 2);
    for (const QRect& box : seen) {
        // Whole pixels, rounded down: a box 301 wide in an area 800 wide starts 249 from the left
        // edge.
        QCOMPARE(box.left(), area.left() + (area.width() - box.width()) / 2);
        QCOMPARE(box.top(), area.top() + (area.height() - box.height()) / 2);
    }
}

void TestWindow::fileDialogKeepsNothingAndOffersNoFilter()
{
    // The file in which Qt's own file dialog keeps its history and last folder.
    const QString settings =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        u"/QtProject.conf"_s;
    const QByteArray before = readBytes(settings);
    SystemPrompts prompts;
    QString field;
    // Starts as true, so the test fails if the timer never got to read the dialog.
    bool filterShown = true;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // These are the object names inside Qt's own dialog; a native one has no such children.
        field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->text();
        filterShown = dialog->findChild<QWidget*>(u"fileTypeCombo"_s)->isVisible();
        // Return confirms the path already in the field, and chooseFile() then comes back with it.
        QTest::keyClick(dialog->findChild<QLineEdit*>(u"fileNameEdit"_s), Qt::Key_Return);
    });
    // Reopened after a confirmed choice: the full path stands in the field, and is taken.
    QCOMPARE(prompts.chooseFile(m_form.get(), m_radioTxt), std::optional<QString>(m_radioTxt));
    QCOMPARE(field, m_radioTxt);
    // The combo box exists in the dialog but must be hidden, as no filter is offered.
    QVERIFY(!filterShown);
    QCOMPARE(readBytes(settings), before); // no history, no last folder kept
}

// Creates a QApplication, which widgets need, and runs the slots in the order of their
// declaration.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
