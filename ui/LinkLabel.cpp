#include "ui/LinkLabel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionFocusRect>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(1, 1, 1, 1); // room for the frame paintEvent draws
}

QString LinkLabel::link() const
{
    static const QRegularExpression href(QStringLiteral("<a\\s[^>]*href=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    return href.match(text()).captured(1);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !link().isEmpty()) {
        emit linkActivated(link());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

bool LinkLabel::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab leave the label like any other control.
    return QWidget::focusNextPrevChild(next);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    // The flat bevel: one pixel in the shadow colour, as the style draws its own frames.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = contentsRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
