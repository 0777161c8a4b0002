// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

// The teal table the cards lie on. It also carries the fan's centre mark, which it draws
// once, at the paint that follows the fan, and never again: the next repaint of that place
// shows the table alone.
class TTableSurface : public QWidget {
    Q_OBJECT
public:
    explicit TTableSurface(QWidget* Parent = nullptr);
    void MarkOnce(QPoint Centre);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    std::optional<QPoint> FMark;
};
