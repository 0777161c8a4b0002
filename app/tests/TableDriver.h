// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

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
        RotImg::TRotateImage* Card = FForm->FCards[static_cast<std::size_t>(Index)];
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
inline void EveryCardIsFoundByItsColour(TTableDriver& Table, int MinimumPixels) {
    TForm1& Form = Table.Form();
    const QImage Shown = Table.Shown();
    // Only the table itself: the bars and the help text are windowed controls over it, with
    // white edges of their own that mouse events over them never read.
    QRegion TableArea = QRegion(0, Form.Panel2->height(), Form.width(),
                                Form.StatusBar1->y() - Form.Panel2->height());
    if (Form.RE1->isVisible())
        TableArea -= QRect(Form.RE1->mapTo(&Form, QPoint(0, 0)), Form.RE1->size());
    for (const QScrollBar* Bar : Form.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (Bar->isVisible())
            TableArea -= Bar->geometry();
    std::vector<int> Found(static_cast<std::size_t>(Form.FCardCount), 0);
    // On a denser screen every device pixel of a logical pixel must carry the key.
    const int Ratio = static_cast<int>(Shown.devicePixelRatio());
    for (int DeviceY = 0; DeviceY < Shown.height(); ++DeviceY) {
        for (int DeviceX = 0; DeviceX < Shown.width(); ++DeviceX) {
            const int x = DeviceX / Ratio;
            const int y = DeviceY / Ratio;
            const int Card = Decoded(Shown.pixel(DeviceX, DeviceY));
            if (Card < 0 || Card >= Form.FCardCount || !TableArea.contains(QPoint(x, y))) {
                continue;
            }
            const Vcl::TRegion* Outline =
                Form.FCards[static_cast<std::size_t>(Card)]->GetClipRegion();
            // Outlines are in the client area's coordinates, as the cards' places are.
            QVERIFY2(Outline != nullptr && Outline->Contains(x, y),
                     qPrintable(QStringLiteral("(%1, %2) decodes to card %3 outside it")
                                    .arg(x)
                                    .arg(y)
                                    .arg(Card)));
            if (DeviceX % Ratio == 0 && DeviceY % Ratio == 0)
                ++Found[static_cast<std::size_t>(Card)];
        }
    }
    for (int Card = 0; Card < Form.FCardCount; ++Card) {
        QVERIFY2(Found[static_cast<std::size_t>(Card)] >= MinimumPixels,
                 qPrintable(QStringLiteral("card %1 shows %2 pixels of its own")
                                .arg(Card)
                                .arg(Found[static_cast<std::size_t>(Card)])));
    }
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
