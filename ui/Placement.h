// Where the window and its boxes stand: centred in a screen's work area, never left of or above it.
#pragma once

#include <QScreen>
#include <QWidget>

inline void centreInWorkArea(QWidget* widget, const QScreen* screen)
{
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = widget->frameGeometry().size();
    widget->move(area.left() + qMax(0, (area.width() - size.width()) / 2),
                 area.top() + qMax(0, (area.height() - size.height()) / 2));
}
