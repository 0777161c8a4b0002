// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFocusFrame>
#include <QPointer>

class QWidget;
namespace RotImg {
class TRotateImage;
}

// The ring round the card that holds the keyboard focus. It lies on the card itself, so it moves
// with it and the cards in front of it cover it as they cover the card; it lets the mouse through
// and is drawn in colours the colour key reads as no card, so the pointer never takes the ring
// for a card. A focus frame to the accessibility layer, which shows a reader the card alone.
class TFocusMark : public QFocusFrame {
    Q_OBJECT
public:
    // The ring's two colours, outside in.
    static constexpr QColor Outer{255, 140, 0};
    static constexpr QColor Inner{64, 0, 96};

    // Parked hidden on Table while no card has the focus.
    explicit TFocusMark(QWidget* Table);
    // Rings Card, or nothing.
    void Follow(RotImg::TRotateImage* Card);
    RotImg::TRotateImage* Followed() const { return FAlive ? FCard : nullptr; }
    // The card has turned or been given a new picture: its picture's box moved in its square.
    void CardChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FTable;
    RotImg::TRotateImage* FCard = nullptr;
    // Whether it still lives; as a plain object, since a card being destroyed is one no more.
    QPointer<QObject> FAlive;
};
