// SPDX-License-Identifier: MIT
#include "app/TableSurface.h"

#include <QPainter>

#include "app/Accessibility.h"
#include "vcl/Controls.h"

// Paints the table and moves its controls on a scroll: MarkOnce stores FMark and repaints,
// paintEvent draws the mark and clears it, and ScrollTo raises FScrolling only while the controls
// move.
TTableSurface::TTableSurface(QWidget* Parent) : QWidget(Parent) {
    InstallTableAccessibleFactory();
}

void TTableSurface::MarkOnce(QPoint Centre) {
    FMark = Centre;
    // The 7 by 7 square reaches 3 pixels each way from Centre, enough for the whole cross.
    repaint(QRect(Centre - QPoint(3, 3), QSize(7, 7)));
}

void TTableSurface::ScrollTo(QPoint Position) {
    const QPoint Delta = Position - FScrollPosition;
    if (Delta.isNull()) {
        return;
    }
    // Stored before the controls move, so code that runs during the move already reads the new
    // position.
    FScrollPosition = Position;
    FScrolling = true;
    Vcl::ScrollControls(this, Delta.x(), Delta.y());
    FScrolling = false;
}

void TTableSurface::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (!FMark) {
        return;
    }
    // Lines that leave out their end point, as the desktop draws them.
    QPainter Painter(this);
    Painter.setPen(QColor(255, 0, 0));
    const QPoint Centre = *FMark;
    Painter.drawLine(Centre.x() - 3, Centre.y(), Centre.x() + 2, Centre.y());
    Painter.drawLine(Centre.x(), Centre.y() - 3, Centre.x(), Centre.y() + 2);
    FMark.reset();
}
