// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "TurnedPanel.h"

namespace {

int Failures = 0;

void Expect(bool Holds, const QString& What) {
    if (!Holds) {
        std::fprintf(stderr, "turned_picture: %s\n", qPrintable(What));
        ++Failures;
    }
}

// Where a turned picture lies in its widget: centred, as the widget draws it at ratio 1.
QPoint TopLeftOf(const QImage& Turned, const QWidget* Widget, const QWidget* Window) {
    const QPoint Offset((Widget->width() - Turned.width()) / 2,
                        (Widget->height() - Turned.height()) / 2);
    return Widget->mapTo(Window, Offset);
}

// What the window shows, checked against the widget's own promise: the card's turn exactly,
// and the glass composited source-over onto the board, its opaque square exact.
int SelfCheck(TurnedPanel& Panel) {
    Panel.Slider->setValue(57);
    Expect(Panel.Picture->angle() == 57, QStringLiteral("the slider does not turn the card"));
    Expect(Panel.Overlay->angle() == -57, QStringLiteral("the slider does not turn the glass"));
    Expect(Panel.Caption->text() == QStringLiteral("57°"),
           QStringLiteral("the caption reads '%1'").arg(Panel.Caption->text()));
    const QImage Shown = Panel.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Turned with alpha, so that what lies around the card is clear.
    const QImage Card = RotImg::rotatedExactly(
        TurnedPanel::Card().convertToFormat(QImage::Format_ARGB32), 57, qRgba(0, 0, 0, 0));
    const QPoint CardAt = TopLeftOf(Card, Panel.Picture, &Panel);
    int Wrong = 0;
    int Compared = 0;
    for (int y = 1; y + 1 < Card.height(); ++y) {
        for (int x = 1; x + 1 < Card.width(); ++x) {
            // Pixels whose neighbours all belong to the card: inside its outline.
            bool Inside = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    Inside = Inside && qAlpha(Card.pixel(x + dx, y + dy)) == 255;
            if (!Inside)
                continue;
            ++Compared;
            Wrong += Shown.pixel(CardAt + QPoint(x, y)) != Card.pixel(x, y);
        }
    }
    Expect(Compared > Card.width() * Card.height() / 3 && Wrong == 0,
           QStringLiteral("%1 of %2 pixels of the card are not shown exactly")
               .arg(Wrong)
               .arg(Compared));

    const QImage Glass = RotImg::rotatedExactly(TurnedPanel::Glass(), -57, qRgba(0, 0, 0, 0));
    const QPoint GlassAt = TopLeftOf(Glass, Panel.Overlay, &Panel);
    const QPoint BoardAt = Panel.Board->mapTo(&Panel, QPoint(0, 0));
    int Blended = 0;
    int Opaque = 0;
    Wrong = 0;
    for (int y = 0; y < Glass.height(); ++y) {
        for (int x = 0; x < Glass.width(); ++x) {
            const QRgb Source = Glass.pixel(x, y);
            const QPoint At = GlassAt + QPoint(x, y);
            const QRgb Under = Checkerboard::ColourAt(At - BoardAt);
            const QRgb Got = Shown.pixel(At);
            const int Alpha = qAlpha(Source);
            if (Alpha == 255) {
                ++Opaque;
                Wrong += Got != (Source | 0xFF000000U);
            } else if (Alpha == 128) {
                ++Blended;
                const auto Near = [&](int Over, int Below, int Result) {
                    return std::abs(Result - (Over * Alpha + Below * (255 - Alpha)) / 255) <= 1;
                };
                Wrong += !(Near(qRed(Source), qRed(Under), qRed(Got)) &&
                           Near(qGreen(Source), qGreen(Under), qGreen(Got)) &&
                           Near(qBlue(Source), qBlue(Under), qBlue(Got)));
            }
        }
    }
    Expect(Blended > 1000 && Opaque > 500 && Wrong == 0,
           QStringLiteral("%1 of the glass's %2 blended and %3 opaque pixels are wrong")
               .arg(Wrong)
               .arg(Blended)
               .arg(Opaque));
    return Failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

// The window, or with --self-check, what it shows checked and the program ended.
int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    TurnedPanel Panel;
    Panel.setWindowTitle(QStringLiteral("Turned picture"));
    Panel.resize(460, 300);
    Panel.show();
    if (QCoreApplication::arguments().contains(QStringLiteral("--self-check"))) {
        return SelfCheck(Panel);
    }
    return Application.exec();
}
