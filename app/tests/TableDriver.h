// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/ColorKey.h"
#include "app/MainWindow.h"
#include "vcl/Forms.h"

// Drives the real window as a user would: the pointer is moved on the screen first, so the
// colour read-back sees what lies under it, then the button events go through the toolkit's
// normal delivery.
class TTableDriver {
public:
    TTableDriver() : FForm(std::make_unique<TForm1>()) {
        FForm->show();
        FReady = QTest::qWaitForWindowExposed(FForm.get());
        FForm->activateWindow();
        FReady = QTest::qWaitForWindowActive(FForm.get()) && FReady;
    }

    // A test that ends with a button down must not leave it held for the next window.
    ~TTableDriver() {
        for (Qt::MouseButton Button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (QGuiApplication::mouseButtons() & Button)
                QTest::mouseRelease(Window(), Button, Qt::NoModifier, QPoint(900, 300));
        }
    }
    TTableDriver(const TTableDriver&) = delete;
    TTableDriver& operator=(const TTableDriver&) = delete;

    // The window is on the screen and active.
    bool Ready() const { return FReady; }

    TForm1& Form() { return *FForm; }
    QWindow* Window() { return FForm->windowHandle(); }

    // Puts the pointer there, as the colour read-back sees it.
    void PointerTo(QPoint At) {
        QCursor::setPos(FForm->mapToGlobal(At));
        QCoreApplication::processEvents();
    }
    void Press(QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
        PointerTo(At);
        QTest::mousePress(Window(), Button, Qt::NoModifier, At);
    }
    // The pointer moves there, then the move event comes with the buttons held now. (Some
    // platforms report a pointer move of their own as well; a second move to the same place
    // moves nothing.)
    void Move(QPoint At) {
        PointerTo(At);
        QTest::mouseMove(Window(), At);
    }
    void Release(QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
        PointerTo(At);
        QTest::mouseRelease(Window(), Button, Qt::NoModifier, At);
    }
    void DoubleClick(QPoint At) {
        PointerTo(At);
        QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, At);
    }
    void Enter(QWidget* Edit) { QTest::keyClick(Edit, Qt::Key_Return); }

    // The window's pixels as it shows them now.
    QImage Shown() { return FForm->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The top-left corner of card Index's picture in window coordinates, when upright. A
    // card's place is its place in the client area, the table scrolled or not.
    QPoint PictureOrigin(int Index) {
        RotImg::TRotateImage* Card = FForm->Hand().Card(Index);
        const Vcl::TRect Drawn = Card->GetDrawRect();
        return {Card->Left() + Drawn.Left, Card->Top() + Drawn.Top};
    }

private:
    std::unique_ptr<TForm1> FForm;
    bool FReady = false;
};

inline int Decoded(QRgb Pixel) {
    return ColorKey::DecodeCardIndex(static_cast<std::uint8_t>(qRed(Pixel)),
                                     static_cast<std::uint8_t>(qGreen(Pixel)),
                                     static_cast<std::uint8_t>(qBlue(Pixel)));
}

// Every pixel the window shows that decodes to a card lies inside that card's outline, and
// every card shows at least MinimumPixels of its own.
// Shown is the window's image at the density it was rendered at.
inline void EveryCardIsFoundByItsColour(TForm1& Form, const QImage& Shown, int MinimumPixels) {
    // Only the table itself: the bars and the help text are windowed controls over it, with
    // white edges of their own that mouse events over them never read.
    const QRect TableArea(0, Form.Panel2->height(), Form.width(),
                          Form.StatusBar1->y() - Form.Panel2->height());
    QRegion Covered;
    if (Form.RE1->isVisible())
        Covered += QRect(Form.RE1->mapTo(&Form, QPoint(0, 0)), Form.RE1->size());
    for (const QScrollBar* Bar : Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (Bar->isVisible())
            Covered += Bar->geometry();
    std::vector<int> Found(static_cast<std::size_t>(Form.Hand().Count()), 0);
    // On a denser screen every device pixel of a logical pixel must carry the key.
    const qreal Ratio = Shown.devicePixelRatio();
    const int Width = Shown.width();
    const QRect Image = Shown.rect();
    // Which cards' outlines hold each device pixel, a bit a card: a card drawn for the
    // screen's density shows inside its outline traced at that density, any other inside its
    // outline in the window's units.
    std::vector<std::uint32_t> Holders(static_cast<std::size_t>(Width) * Shown.height(), 0);
    const auto Hold = [&](const QRect& Area, std::uint32_t Bit) {
        const QRect Inside = Area & Image;
        for (int y = Inside.top(); y <= Inside.bottom(); ++y)
            for (int x = Inside.left(); x <= Inside.right(); ++x)
                Holders[static_cast<std::size_t>(y) * Width + x] |= Bit;
    };
    for (int Index = 0; Index < Form.Hand().Count() && Index < 32; ++Index) {
        RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        const std::uint32_t Bit = 1u << Index;
        if (Card->PictureRatio() == Ratio) {
            const Vcl::TRect Drawn = Card->GetDrawRect();
            // Places and outlines are in the client area's coordinates.
            const QPointF At(Card->Left() + Drawn.Left, Card->Top() + Drawn.Top);
            // The first device pixel whose middle lies at or past the draw rectangle's corner.
            const QPoint Device(static_cast<int>(std::ceil(At.x() * Ratio - 0.5)),
                                static_cast<int>(std::ceil(At.y() * Ratio - 0.5)));
            for (const QRect& Rect : Card->DeviceOutline().translated(Device))
                Hold(Rect, Bit);
        } else if (const Vcl::TRegion* Outline = Card->GetClipRegion()) {
            // The device pixels that lie in the outline's units, as the check reads them.
            const auto From = [Ratio](int Unit) {
                return static_cast<int>(std::ceil(Unit * Ratio));
            };
            for (const QRect& Rect : Outline->Region())
                Hold(QRect(QPoint(From(Rect.left()), From(Rect.top())),
                           QPoint(From(Rect.right() + 1) - 1, From(Rect.bottom() + 1) - 1)),
                     Bit);
        }
    }
    for (int DeviceY = 0; DeviceY < Shown.height(); ++DeviceY) {
        const auto* Row = reinterpret_cast<const QRgb*>(Shown.constScanLine(DeviceY));
        for (int DeviceX = 0; DeviceX < Width; ++DeviceX) {
            const int Card = Decoded(Row[DeviceX]);
            if (Card < 0 || Card >= Form.Hand().Count())
                continue;
            const QPoint Unit(static_cast<int>(DeviceX / Ratio), static_cast<int>(DeviceY / Ratio));
            if (!TableArea.contains(Unit) || Covered.contains(Unit))
                continue;
            const std::uint32_t Held = Holders[static_cast<std::size_t>(DeviceY) * Width + DeviceX];
            // The message is only made for a pixel that fails: a test macro's text is formed
            // whether it fails or not, which costs more than the whole check.
            if ((Held & (1u << Card)) == 0)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) decodes to card %3 outside it")
                                     .arg(Unit.x())
                                     .arg(Unit.y())
                                     .arg(Card)));
            ++Found[static_cast<std::size_t>(Card)];
        }
    }
    for (int Card = 0; Card < Form.Hand().Count(); ++Card) {
        const int Pixels = static_cast<int>(Found[static_cast<std::size_t>(Card)] / Ratio / Ratio);
        QVERIFY2(
            Pixels >= MinimumPixels,
            qPrintable(QStringLiteral("card %1 shows %2 pixels of its own").arg(Card).arg(Pixels)));
    }
}

inline void EveryCardIsFoundByItsColour(TTableDriver& Table, int MinimumPixels) {
    EveryCardIsFoundByItsColour(Table.Form(), Table.Shown(), MinimumPixels);
}

// Runs Action, expecting it to bring up the error box; answers the box's text and title and
// closes it with its OK button. An empty text means no box came.
struct TErrorBox {
    QString Text;
    QString Title;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
};

inline TErrorBox ExpectErrorBox(const std::function<void()>& Action) {
    TErrorBox Seen;
    QTimer Poll;
    Poll.setInterval(10);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Seen.Text = Box->text();
            Seen.Title = Box->windowTitle();
            Seen.Icon = Box->icon();
            Seen.Buttons = static_cast<int>(Box->buttons().size());
            Box->button(QMessageBox::Ok)->click();
        }
    });
    Poll.start();
    Action();
    Poll.stop();
    return Seen;
}

// The window tests run inside the program's own application object, so a failure that
// escapes a handler reaches the error box exactly as in the program.
#define CARDTABLE_TEST_MAIN(Suite)                                                                 \
    int main(int argc, char** argv) {                                                              \
        Vcl::TApplication Application(argc, argv);                                                 \
        Application.Initialize();                                                                  \
        Suite Tests;                                                                               \
        return QTest::qExec(&Tests, argc, argv);                                                   \
    }
