// SPDX-License-Identifier: MIT
#include "TurnedPanel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Paints a checkerboard and shows two drawn images that one slider turns in opposite directions.
// The slider's signal reaches both images directly, while the caption follows the angle the card
// reports. The glass is a child of the board and in no layout, so CentreChildren has to place it
// after each turn and each resize of the board. ColourAt alone decides the square colours, for
// painting here and for the self-check in main.cpp.
QRgb Checkerboard::ColourAt(QPoint Point) {
    return (Point.x() / Square + Point.y() / Square) % 2 == 0 ? qRgb(250, 250, 250)
                                                              : qRgb(60, 60, 70);
}

Checkerboard::Checkerboard(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(200, 200);
}

void Checkerboard::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    for (int y = 0; y < height(); y += Square) {
        for (int x = 0; x < width(); x += Square) {
            // The top-left corner stands for the whole square: (30, 10) gives 3 + 1 = 4, even, so
            // light.
            Painter.fillRect(x, y, Square, Square, QColor::fromRgb(ColourAt(QPoint(x, y))));
        }
    }
}

void Checkerboard::CentreChildren() {
    // Direct children only, so that widgets nested inside a picture keep their own places.
    for (QWidget* Child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A child larger than the board gets a negative offset and overhangs on both sides.
        Child->move((width() - Child->width()) / 2, (height() - Child->height()) / 2);
    }
}

void Checkerboard::resizeEvent(QResizeEvent*) {
    CentreChildren();
}

QImage TurnedPanel::Card() {
    QImage Image(120, 80, QImage::Format_RGB32);
    Image.fill(qRgb(255, 255, 255));
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(QColor(20, 60, 160), 4));
    // The pen is 4 wide and centred on the outline, so the frame spans 0 to 120 by 0 to 80,
    // exactly the image.
    Painter.drawRect(2, 2, 116, 76);
    QPainterPath Arrow;
    Arrow.moveTo(20, 32);
    Arrow.lineTo(70, 32);
    Arrow.lineTo(70, 18);
    Arrow.lineTo(100, 40);
    Arrow.lineTo(70, 62);
    Arrow.lineTo(70, 48);
    Arrow.lineTo(20, 48);
    Arrow.closeSubpath();
    Painter.fillPath(Arrow, QColor(200, 30, 40));
    Painter.setBrush(QColor(30, 150, 60));
    Painter.setPen(Qt::NoPen);
    Painter.drawEllipse(QPoint(20, 40), 9, 9);
    return Image;
}

QImage TurnedPanel::Glass() {
    // The format needs an alpha channel, or the fill's 128 would be lost.
    QImage Image(110, 70, QImage::Format_ARGB32);
    Image.fill(qRgba(40, 110, 230, 128)); // half-transparent blue
    QPainter Painter(&Image);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.fillRect(40, 20, 30, 30, QColor(250, 200, 0)); // an opaque yellow square
    return Image;
}

TurnedPanel::TurnedPanel(QWidget* Parent) : QWidget(Parent) {
    Slider = new QSlider(Qt::Horizontal);
    Slider->setRange(-180, 180);
    Caption = new QLabel(QStringLiteral("0°"));
    Caption->setMinimumWidth(48);
    Picture = new RotImg::RotatedImage(Card());
    Board = new Checkerboard;
    Overlay = new RotImg::RotatedImage(Glass(), Board);
    Overlay->setAutoSize(true);

    auto* Pictures = new QHBoxLayout;
    Pictures->addWidget(Picture, 1);
    Pictures->addWidget(Board, 1);
    auto* Controls = new QHBoxLayout;
    Controls->addWidget(Slider, 1);
    Controls->addWidget(Caption);
    // Setting the layout on the panel makes it the parent of the widgets created without one,
    // which then are deleted with it.
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Pictures, 1);
    Layout->addLayout(Controls);

    // The slider turns the card; the card says its angle; the glass turns the other way.
    connect(Slider, &QSlider::valueChanged, Picture, &RotImg::RotatedImage::setAngle);
    connect(Picture, &RotImg::RotatedImage::angleChanged, Caption,
            [this](qreal Degrees) { Caption->setText(QStringLiteral("%1°").arg(Degrees)); });
    connect(Slider, &QSlider::valueChanged, Overlay, [this](int Degrees) {
        // Turned first, so that the centring reads the size the glass has after the turn.
        Overlay->setAngle(-Degrees);
        Board->CentreChildren();
    });
    // Set after the connections, so that the change from 0 to 30 turns both pictures, the glass to
    // -30.
    Slider->setValue(30);
}
