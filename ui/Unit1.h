// The main window: the source file, its kind and the target kind, Convert, the homepage link and
// Close. It only wires its controls to the conversion core and shows the core's messages.
#pragma once

#include "conversion/Conversion.h"
#include "ui/LinkLabel.h"
#include "ui/Prompts.h"

#include <QWidget>

#include <memory>

class BackgroundWork;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The file-open dialog component: remembers the path confirmed last and starts there again.
class FileOpenDialog {
public:
    explicit FileOpenDialog(Prompts& prompts) : m_prompts(prompts) {}
    bool execute(QWidget* owner);
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

private:
    Prompts& m_prompts;
    QString m_fileName;
};

class TForm1 : public QWidget, private ConversionUser {
    Q_OBJECT
public:
    static const QString kCaption;

    // Targets are written in programDirectory when the user may write there, else beside the
    // source file.
    TForm1(Prompts& prompts, const QString& applicationTitle, const QString& programDirectory,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The conversion state: titel, url, mpc, tunerixe. Null once the window has closed.
    const Conversion* conversion() const { return m_conversion.get(); }
    // The files Convert reads: the one chosen, or those dropped together, in their order.
    const QStringList& sourceFiles() const { return m_sources; }
    const QString& applicationTitle() const { return m_applicationTitle; }

    QComboBox* ComboBox1;
    QLabel* Label1;
    QLabel* Label2;
    QComboBox* ComboBox2;
    QPushButton* Button1;
    FileOpenDialog FileOpenDialog1;
    QPushButton* Button2;
    QPushButton* Button3;
    LinkLabel* LinkLabel1;
    QCheckBox* CheckBox1; // leave out repeated stations
    QCheckBox* CheckBox2; // leave out stations that no longer play

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void LinkLabel1LinkClick(const QString& link);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void showMessage(const UserMessage& message) override;
    void present(const UserMessage& message);
    void convert();
    void setSources(const QStringList& paths);
    // Whether an existing target the conversion replaces may go: asked where the target goes
    // into the user's folders, not the portable program's own.
    bool mayReplace(const QString& directory, const TargetFormat* target);
    // Every handler runs through here: no exception reaches Qt's event loop.
    template <typename Handler> void guarded(Handler&& handler);

    Prompts& m_prompts;
    const QString m_applicationTitle;
    const QString m_programDirectory;
    std::unique_ptr<Conversion> m_conversion;
    BackgroundWork* m_work;
    QStringList m_sources;
    QList<UserMessage> m_messages; // told by the work, shown when it ended
    bool m_working = false;
    bool m_placed = false;
    bool m_inDocuments = false; // the last conversion's target went to the documents folder
};
