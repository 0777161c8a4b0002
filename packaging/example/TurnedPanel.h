// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <rotimg/RotatedImage.h>

// A checkerboard for a half-transparent picture to lie on.
class Checkerboard : public QWidget {
public:
    static constexpr int Square = 10;
    static QRgb ColourAt(QPoint Point);

    explicit Checkerboard(QWidget* Parent = nullptr);
    // Puts every picture on the board in its middle.
    void CentreChildren();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
};

// A picture turned by a slider, and a half-transparent picture turned the other way over a
// checkerboard.
class TurnedPanel : public QWidget {
public:
    explicit TurnedPanel(QWidget* Parent = nullptr);

    static QImage Card();
    static QImage Glass();

    QSlider* Slider;
    QLabel* Caption;
    RotImg::RotatedImage* Picture;
    Checkerboard* Board;
    RotImg::RotatedImage* Overlay;
};
