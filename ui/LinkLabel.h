// A link label as the window's homepage link needs it: one tab stop, Enter follows the link as a
// click does, and a flat one-pixel frame in the style's shadow colour.
//
// QLabel's own keyboard link navigation takes a tab stop of its own per link and keeps the focus
// inside the label on Shift+Tab, so the label handles the keys itself instead.
#pragma once

#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    // The target of the label's first link (the href of its anchor); empty when it has none.
    QString link() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};
