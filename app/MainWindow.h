// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollBar>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/CardHand.h"
#include "app/Deck.h"
#include "app/FocusMark.h"
#include "app/TableSurface.h"
#include "rotimg/RotImg.h"
#include "ui_MainWindow.h"
#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

// The card table's main window.
class TForm1 : public QWidget, public Vcl::TObject, public Ui::TForm1Description {
    Q_OBJECT
public:
    std::unique_ptr<Vcl::TImageList> ImageList1;

    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // The window's outer size, frame included; the client size where there is no frame.
    int Width() const;
    int Height() const;
    TTableSurface* TableSurface() const { return Table; }

    void FormCreate(Vcl::TObject* Sender);
    void edInclinaisonKeyPress(Vcl::TObject* Sender, QChar& Key);
    void RotateImage1MouseDown(Vcl::TObject* Sender, Vcl::TMouseButton Button,
                               Vcl::TShiftState Shift, int X, int Y);
    void RotateImage1MouseMove(Vcl::TObject* Sender, Vcl::TShiftState Shift, int X, int Y);
    void RotateImage1MouseUp(Vcl::TObject* Sender, Vcl::TMouseButton Button, Vcl::TShiftState Shift,
                             int X, int Y);
    void RotateImage1DblClick(Vcl::TObject* Sender);
    void bJeuEnEventailClick(Vcl::TObject* Sender);
    void bAideClick(Vcl::TObject* Sender);

    // Every card's picture made again for a screen of device pixel ratio Ratio, each card
    // keeping its place, angle and order; nothing happens when they are made for it already.
    void FollowScreenRatio(qreal Ratio);
    qreal CardsRatio() const { return FCardsRatio; }

    // The cards, by card index.
    int FCardCount = 0;
    std::vector<RotImg::TRotateImage*> FCards;
    // What the mouse, a finger, the keys and a reader do to the cards, and the grab.
    TCardHand& Hand() const { return *FHand; }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void WireEvents();
    void WireCard(RotImg::TRotateImage* Card);
    // The keyboard and touch on the cards: the cards take the focus by Tab after the help
    // text, show the focus mark, answer their keys, and follow fingers.
    void WireHands();
    // The status text for card Index as the keys and the focus leave it: its place and number.
    void ShowCardStatus(int Index);
    void LayOut();
    void UpdateScrollBars();
    // The pointer's angle about card Index's middle, for an event at X, Y of Sender.
    long double PointerAngle(int Index, Vcl::TObject* Sender, int X, int Y) const;
    void Grab(Vcl::TObject* Sender, int X, int Y);
    // Card Index's picture for a screen of device pixel ratio Ratio, with the colour key baked in.
    void CardPicture(int Index, qreal Ratio, Vcl::TBitmap& Picture) const;

    TCardHand* FHand;
    TFocusMark* FFocusMark = nullptr;
    QScrollBar* FHorizontalScroll;
    QScrollBar* FVerticalScroll;
    bool FLayingOut = false;
    bool FShownOnce = false;
    std::vector<Deck::TFinerDeck> FFinerDeck;
    qreal FCardsRatio = 1; // the screen's device pixel ratio the cards' pictures are made for
};

// The main window of the running program, as the colour key reads it.
extern TForm1* Form1;

// The cursor's screen position at the last handled press or grabbing move.
extern int LastCursorX;
extern int LastCursorY;

// The colour the window shows under the mouse cursor, and the cursor's screen position (X
// from one reading, Y from a second). Outside the window it is the table's colour.
Vcl::TColor ScreenPixelAtCursor(int& X, int& Y);

// The colour Window shows at Local, a point in its own coordinates inside it; none when the
// window cannot be read.
std::optional<QRgb> ShownPixel(QWidget& Window, QPoint Local);

// The same colour as the window paints it afresh into a raster of 8 bits a channel, whatever
// its own surface keeps.
std::optional<QRgb> RenderedPixel(QWidget& Window, QPoint Local);

// The card shown under the cursor, or -1, and the cursor's screen position.
int CardUnderCursor(int& X, int& Y);

// The card the window shows at Screen, a screen position (a finger's, a reader's point), read
// by colour as under the cursor; -1 for none.
int CardShownAt(QPoint Screen);
