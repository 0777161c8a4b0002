// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace RotImg {
class TRotateImage;
}

// The ring around the card that holds the keyboard focus. It lies over the card's square on the
// table, follows its moves and turns, lets the mouse through, and is drawn in colours the colour
// key reads as no card, so the pointer never takes the ring for a card.
class TFocusMark : public QWidget {
    Q_OBJECT
public:
    // The ring's two colours, outside in.
    static constexpr QColor Outer{255, 140, 0};
    static constexpr QColor Inner{64, 0, 96};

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
    void Place();
    void StackOverCards();
    RotImg::TRotateImage* FCard = nullptr;
    // Whether it still lives; as a plain object, since a card being destroyed is one no more.
    QPointer<QObject> FAlive;
};
