// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

// The teal table the cards lie on, over the whole client area of the window. Scrolled, it
// stays where it is and moves its controls instead, so that a card's Left and Top are always
// its place in the client area. It also carries the fan's centre mark, which it draws once,
// at the paint that follows the fan, and never again: the next repaint of that place shows
// the table alone.
class TTableSurface : public QWidget {
    Q_OBJECT
public:
    explicit TTableSurface(QWidget* Parent = nullptr);
    void MarkOnce(QPoint Centre);

    // How far the view is scrolled: a control's place on the whole table is its place in the
    // client area plus this.
    QPoint ScrollPosition() const { return FScrollPosition; }
    void ScrollTo(QPoint Position);
    // True while the controls are being moved by a scroll, their places half old, half new.
    bool Scrolling() const { return FScrolling; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    std::optional<QPoint> FMark;
    QPoint FScrollPosition;
    bool FScrolling = false;
};
