// SPDX-License-Identifier: MIT
#include "app/MainWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixelFormat>
#include <QResizeEvent>
#include <QStyle>

#include <cmath>

#include "app/Accessibility.h"
#include "app/ColorKey.h"
#include "app/Deck.h"
#include "app/Fan.h"
#include "app/TableTouch.h"
#include "vcl/SysUtils.h"

TForm1* Form1 = nullptr;
int LastCursorX = 0;
int LastCursorY = 0;

namespace {

constexpr int ClientWidth = 973;
constexpr int ClientHeight = 568;
constexpr int ScreenLeft = 156;
constexpr int ScreenTop = 182;
constexpr Vcl::TColor Silver = 12632256;

QFont WindowFont() {
    QFont Font;
    // The nearest faces of the narrow desktop sans serif the layout was drawn for.
    Font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Sans Serif")});
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(11);
    return Font;
}

void SetBackground(QWidget* Widget, const QColor& Colour) {
    QPalette Palette = Widget->palette();
    Palette.setColor(QPalette::Window, Colour);
    Widget->setPalette(Palette);
    Widget->setAutoFillBackground(true);
}

// The status bar's report of a position.
QString PositionText(int X, int Y) {
    return QString::asprintf(" x = %d y = %d", X, Y);
}

} // namespace

TForm1::TForm1(QWidget* Parent) : QWidget(Parent), FHand(new TCardHand(FCards, this)) {
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    {
        // Controls read from the window description are loading until the whole window
        // exists; then each finishes its work once.
        Vcl::TLoadingScope Loading;
        setupUi(this);
    }
    Vcl::FinishLoading(this);
    // No title text: an empty title would make the toolkit show the program's name instead.
    setWindowTitle(QStringLiteral(" "));
    SetBackground(Table, QColor(0, 128, 128));
    SetBackground(Panel2, QColor(192, 192, 192));
    StatusBar1->setFont(QApplication::font());

    FHorizontalScroll = new QScrollBar(Qt::Horizontal, this);
    FVerticalScroll = new QScrollBar(Qt::Vertical, this);
    FHorizontalScroll->hide();
    FVerticalScroll->hide();
    connect(FHorizontalScroll, &QScrollBar::valueChanged, this, [this] { LayOut(); });
    connect(FVerticalScroll, &QScrollBar::valueChanged, this, [this] { LayOut(); });
    Table->installEventFilter(this);
    // The bars lie above the table for good; raising repaints, so it is done once.
    Panel2->raise();
    StatusBar1->raise();
    FHorizontalScroll->raise();
    FVerticalScroll->raise();

    ImageList1 = Deck::Load();
    FFinerDeck = Deck::LoadFiner();
    for (const QPixmap& Glyph : Deck::FinerHelpGlyphs()) {
        bAide->AddFinerGlyph(Glyph);
    }
    WireEvents();
    move(ScreenLeft, ScreenTop);
    resize(ClientWidth, ClientHeight);
    FormCreate(this);
    WireHands();
    new TTableAccessibility(*this);
    LayOut();
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
    // The hand reads the card array, which goes before the controls do: the focus leaving a card
    // as it is destroyed must find no hand.
    delete FHand;
    FHand = nullptr;
}

// Without a frame (no window manager, the headless platform) this is the client size.
int TForm1::Width() const {
    return frameGeometry().width();
}

int TForm1::Height() const {
    return frameGeometry().height();
}

void TForm1::WireEvents() {
    edInclinaison->OnKeyPress = [this](Vcl::TObject* Sender, QChar& Key) {
        edInclinaisonKeyPress(Sender, Key);
    };
    edNumCarte->OnKeyPress = edInclinaison->OnKeyPress;
    bJeuEnEventail->OnClick = [this](Vcl::TObject* Sender) { bJeuEnEventailClick(Sender); };
    bAide->OnClick = [this](Vcl::TObject* Sender) { bAideClick(Sender); };
    WireCard(RotateImage1);
}

void TForm1::WireCard(RotImg::TRotateImage* Card) {
    Card->OnMouseDown = [this](Vcl::TObject* Sender, Vcl::TMouseButton Button,
                               Vcl::TShiftState Shift, int X,
                               int Y) { RotateImage1MouseDown(Sender, Button, Shift, X, Y); };
    Card->OnMouseMove = [this](Vcl::TObject* Sender, Vcl::TShiftState Shift, int X, int Y) {
        RotateImage1MouseMove(Sender, Shift, X, Y);
    };
    Card->OnMouseUp = [this](Vcl::TObject* Sender, Vcl::TMouseButton Button, Vcl::TShiftState Shift,
                             int X, int Y) { RotateImage1MouseUp(Sender, Button, Shift, X, Y); };
    Card->OnDblClick = [this](Vcl::TObject* Sender) { RotateImage1DblClick(Sender); };
}

void TForm1::WireHands() {
    FFocusMark = new TFocusMark(Table);
    // A click on a card slides or turns it and leaves the focus where it was: only Tab gives a
    // card the focus, from the help text on (from the last box while the help is hidden).
    QWidget* Previous = RE1;
    for (RotImg::TRotateImage* Card : FCards) {
        Card->setFocusPolicy(Qt::TabFocus);
        setTabOrder(Previous, Card);
        Previous = Card;
        Card->OnRotation = [this, Card,
                            Before = std::move(Card->OnRotation)](Vcl::TObject* Sender) {
            if (Before) {
                Before(Sender);
            }
            if (FFocusMark->Followed() == Card) {
                FFocusMark->CardChanged();
            }
        };
    }
    connect(FHand, &TCardHand::FocusMoved, this, [this](int Index) {
        FFocusMark->Follow(FHand->Card(Index));
        if (Index >= 0) {
            ShowCardStatus(Index);
        }
    });
    connect(FHand, &TCardHand::Acted, this,
            [this](int Index, TCardHand::TAction, TCardHand::TBy By) {
                if (By == TCardHand::TBy::Keys) {
                    ShowCardStatus(Index);
                }
            });
    new TTableTouch(*Table, *RE1, *FHand);
}

void TForm1::ShowCardStatus(int Index) {
    const RotImg::TRotateImage* Card = FHand->Card(Index);
    StatusBar1->SetSimpleText(PositionText(Card->Left(), Card->Top()) +
                              QString::asprintf(" Carte n°%d", Index + 1));
}

void TForm1::FormCreate(Vcl::TObject*) {
    // Qt paints every window double-buffered already.
    FCardCount = ImageList1->Count();
    FCards.assign(static_cast<std::size_t>(FCardCount), nullptr);
    FHand->Release();
    const int Spacing = static_cast<int>(std::lrint(ImageList1->Width() * 2.0L / 3.0L));
    // Built for the screen the window opens on; a move to another screen builds them again.
    FCardsRatio = devicePixelRatioF();
    bAide->AddFinerGlyph(Deck::HelpGlyphAt(FCardsRatio));
    for (int Index = 0; Index < FCardCount; ++Index) {
        auto* Card = new RotImg::TRotateImage(this);
        FCards[static_cast<std::size_t>(Index)] = Card;
        Card->SetParent(Table);
        Card->SetTag(Index);
        Card->SetLeft(30 + Index * Spacing);
        Card->SetTop(80);
        Card->SetTransparent(false);
        Card->SetCenter(true);
        Card->SetUniqueSize(true);
        Card->SetVisible(true);
        Card->SetAutoSize(true);
        WireCard(Card);
        Vcl::TBitmap Picture;
        CardPicture(Index, FCardsRatio, Picture);
        Card->Picture()->SetGraphic(&Picture);
    }
    // The help text is a windowed control and always lies above the cards.
    RE1->raise();
}

void TForm1::CardPicture(int Index, qreal Ratio, Vcl::TBitmap& Picture) const {
    Deck::GetBitmap(*ImageList1, FFinerDeck, Index, Ratio, Picture);
    // The band of the picture's edge, at the picture's own density.
    const qreal Scale = static_cast<qreal>(Picture.Width()) / ImageList1->Width();
    const auto Pixels = [Scale](int Units) { return static_cast<int>(std::lround(Units * Scale)); };
    const Vcl::TRect Band{Pixels(5), Pixels(5), Picture.Width() - Pixels(10),
                          Picture.Height() - Pixels(10)};
    // Pure black in the outer band would read as a card where the outline should not.
    ColorKey::ReplaceColorInFrame(Picture, Vcl::clBlack, Silver, false, Band);
    ColorKey::EncodeCardIndex(Picture, static_cast<std::uint8_t>(Index & 0xFF));
    // Turned bitmaps are rendered from 32-bit pixels: handing the card its picture in that
    // form, every colour kept, spares a conversion on each move of a turn.
    Picture.SetPixelFormat(Vcl::pf32bit);
}

void TForm1::FollowScreenRatio(qreal Ratio) {
    if (Ratio == FCardsRatio) {
        return;
    }
    FCardsRatio = Ratio;
    bAide->AddFinerGlyph(Deck::HelpGlyphAt(Ratio));
    // A new picture leaves a card's place, angle and order as they are.
    for (int Index = 0; Index < FCardCount; ++Index) {
        Vcl::TBitmap Picture;
        CardPicture(Index, Ratio, Picture);
        FCards[static_cast<std::size_t>(Index)]->Picture()->SetGraphic(&Picture);
    }
}

bool TForm1::event(QEvent* Event) {
    // A move to a screen of another density tells the window; a density that changes under it
    // shows at the latest when the window is next painted.
    if (Event->type() == QEvent::ScreenChangeInternal || Event->type() == QEvent::UpdateRequest) {
        FollowScreenRatio(devicePixelRatioF());
    }
    return QWidget::event(Event);
}

void TForm1::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    LayOut();
}

void TForm1::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!FShownOnce) {
        FShownOnce = true;
        // No control is named to hold the focus: the first in tab order takes it.
        edInclinaison->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TForm1::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // The window offers no maximising. Some frames show a maximise button whatever the
    // window's flags ask for (the toolkit's own frame on Wayland, drawn where the compositor
    // draws none, and KWin's and openbox's for any window that can be resized); the window
    // goes straight back to its own size when such a button (or a desktop shortcut) maximises
    // it.
    if (Event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); },
            Qt::QueuedConnection);
    }
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        const int Card = FHand->IndexOf(Watched);
        if (Card >= 0 && FHand->KeyPress(Card, Key->key(), Key->modifiers())) {
            return true;
        }
    }
    // Every control put on the table is watched, so the scroll bars follow it.
    if (Watched == Table && Event->type() == QEvent::ChildAdded) {
        if (auto* Child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(Event)->child()))
            Child->installEventFilter(this);
    }
    if (Watched != Table && Watched->parent() == Table && !Table->Scrolling()) {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            UpdateScrollBars();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// The top bar follows the width, the status bar the bottom edge; the table lies under both
// and scrolls when a control reaches past the right edge or below the status bar. Scrolling
// moves the controls on the table, not the table.
void TForm1::LayOut() {
    if (FLayingOut) {
        return;
    }
    FLayingOut = true;
    const int W = width();
    const int H = height();
    Panel2->setGeometry(0, 0, W, Panel2->height());
    StatusBar1->setGeometry(0, H - StatusBar1->height(), W, StatusBar1->height());
    UpdateScrollBars();
    FLayingOut = false;
}

void TForm1::UpdateScrollBars() {
    const int W = width();
    const int H = height();
    const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int Top = Panel2->height();
    const int StatusTop = H - StatusBar1->height();
    // The extents of the whole table, scrolled or not: client places plus the scroll.
    const QPoint Scrolled = Table->ScrollPosition();
    int Right = 0;
    int Bottom = 0;
    for (QObject* Child : Table->children()) {
        auto* Widget = qobject_cast<QWidget*>(Child);
        if (Widget != nullptr && !Widget->isHidden()) {
            Right = std::max(Right, Widget->geometry().right() + 1 + Scrolled.x());
            Bottom = std::max(Bottom, Widget->geometry().bottom() + 1 + Scrolled.y());
        }
    }
    bool NeedVertical = Bottom > StatusTop;
    bool NeedHorizontal = Right > W - (NeedVertical ? Bar : 0);
    NeedVertical = NeedVertical || (NeedHorizontal && Bottom > StatusTop - Bar);
    const int ViewWidth = W - (NeedVertical ? Bar : 0);
    const int ViewBottom = StatusTop - (NeedHorizontal ? Bar : 0);
    FHorizontalScroll->setRange(0, NeedHorizontal ? Right - ViewWidth : 0);
    FHorizontalScroll->setPageStep(std::max(1, ViewWidth));
    FVerticalScroll->setRange(0, NeedVertical ? Bottom - ViewBottom : 0);
    FVerticalScroll->setPageStep(std::max(1, ViewBottom - Top));
    FHorizontalScroll->setVisible(NeedHorizontal);
    FVerticalScroll->setVisible(NeedVertical);
    FHorizontalScroll->setGeometry(0, ViewBottom, ViewWidth, Bar);
    FVerticalScroll->setGeometry(ViewWidth, Top, Bar, ViewBottom - Top);
    const int ScrollX = NeedHorizontal ? FHorizontalScroll->value() : 0;
    const int ScrollY = NeedVertical ? FVerticalScroll->value() : 0;
    Table->setGeometry(0, 0, W, H);
    Table->ScrollTo(QPoint(ScrollX, ScrollY));
}

long double TForm1::PointerAngle(int Index, Vcl::TObject* Sender, int X, int Y) const {
    const RotImg::TRotateImage* Card = FHand->Card(Index);
    // The event's place is in the receiving control's coordinates; the turn is about the
    // grabbed card's middle, so a move received by another card's square is moved over.
    if (const auto* Receiver = dynamic_cast<const Vcl::TGraphicControl*>(Sender)) {
        X += Receiver->Left() - Card->Left();
        Y += Receiver->Top() - Card->Top();
    }
    return TCardHand::PointerAngle(*Card, QPointF(X, Y));
}

namespace {

// Where on the screen the pointer of the event at X, Y of Sender is, to fractions of a unit
// where the event says so: on a screen of a fractional ratio X and Y are rounded, and a slide
// summed from rounded steps drifts from the pointer.
QPointF EventOnScreen(Vcl::TObject* Sender, int X, int Y) {
    if (const std::optional<QPointF> Delivered = Vcl::DeliveredScreenPosition()) {
        return *Delivered;
    }
    if (const auto* Receiver = dynamic_cast<const QWidget*>(Sender)) {
        return Receiver->mapToGlobal(QPointF(X, Y));
    }
    return QPointF(QCursor::pos());
}

} // namespace

void TForm1::Grab(Vcl::TObject* Sender, int X, int Y) {
    int ScreenX = 0;
    int ScreenY = 0;
    const int Card = CardUnderCursor(ScreenX, ScreenY);
    LastCursorX = ScreenX;
    LastCursorY = ScreenY;
    StatusBar1->SetSimpleText(PositionText(ScreenX, ScreenY));
    FHand->Grab(Card, EventOnScreen(Sender, X, Y),
                Card >= 0 ? PointerAngle(Card, Sender, X, Y) : 0);
}

void TForm1::RotateImage1MouseDown(Vcl::TObject* Sender, Vcl::TMouseButton, Vcl::TShiftState, int X,
                                   int Y) {
    Grab(Sender, X, Y);
}

void TForm1::RotateImage1MouseMove(Vcl::TObject* Sender, Vcl::TShiftState Shift, int X, int Y) {
    StatusBar1->SetSimpleText(QString());
    StatusBar1->Repaint();
    QString Status = PositionText(X, Y);
    if (FHand->Picked() < 0) {
        Grab(Sender, X, Y);
    }
    if (!FHand->Dragging()) {
        return;
    }
    int ScreenX = 0;
    int ScreenY = 0;
    const int Hover = CardUnderCursor(ScreenX, ScreenY);
    FHand->SetHover(Hover);
    // A quick hand is off its card by the time the move is read: a left drag slides the card
    // it holds wherever the pointer is, so the card catches up. Anything else over no card
    // stops here.
    const bool Sliding = Shift.Contains(Vcl::ssLeft);
    if (FHand->Picked() < 0 || (Hover < 0 && !Sliding)) {
        return;
    }
    RotImg::TRotateImage* Card = FHand->Card(FHand->Picked());
    Card->SetCursor(Vcl::crHandPoint);
    if (Hover >= 0) {
        Status += QString::asprintf(" Carte n°%d", Hover + 1);
    }
    const QPointF OnScreen = EventOnScreen(Sender, X, Y);
    if (Sliding) {
        FHand->SlideTo(OnScreen);
    } else {
        if (Shift.Contains(Vcl::ssRight)) {
            FHand->TurnTo(PointerAngle(FHand->Picked(), Sender, X, Y));
        }
        FHand->Follow(OnScreen);
    }
    LastCursorX = ScreenX;
    LastCursorY = ScreenY;
    StatusBar1->SetSimpleText(Status);
}

void TForm1::RotateImage1MouseUp(Vcl::TObject*, Vcl::TMouseButton, Vcl::TShiftState, int, int) {
    FHand->Release();
}

void TForm1::RotateImage1DblClick(Vcl::TObject*) {
    int ScreenX = 0;
    int ScreenY = 0;
    const int Card = CardUnderCursor(ScreenX, ScreenY);
    if (Card >= 0) {
        FHand->BringToFront(Card, TCardHand::TBy::Mouse);
    }
}

void TForm1::bJeuEnEventailClick(Vcl::TObject*) {
    if (RE1->Visible()) {
        RE1->SetVisible(false);
    }
    const Fan::TCentre Centre =
        Fan::Centre(Width(), Height(), StatusBar1->height(), Panel2->height());
    // The fan's places are points of the client area, as the cards' places are. Moving the
    // cards can end a scroll that is no longer needed, which moves every control back; the
    // cards are then placed again. A scroll only ever shrinks that way, so this settles.
    QPoint Scrolled;
    do {
        Scrolled = Table->ScrollPosition();
        for (int Index = 0; Index < FCardCount; ++Index) {
            RotImg::TRotateImage* Card = FCards[static_cast<std::size_t>(Index)];
            const Fan::TPlace Place = Fan::Place(Centre, Index, FCardCount);
            Card->SetAngle(Place.Angle);
            Card->SetLeft(Place.Left);
            Card->SetTop(Place.Top);
            Card->BringToFront();
        }
    } while (Table->ScrollPosition() != Scrolled);
    Table->MarkOnce(QPoint(Centre.cx, Centre.cy));
}

void TForm1::edInclinaisonKeyPress(Vcl::TObject*, QChar& Key) {
    if (Key != QChar(13)) {
        return;
    }
    const QString Number = edNumCarte->Text();
    const QString Degrees = edInclinaison->Text();
    if (Number.isEmpty() || Degrees.isEmpty()) {
        return;
    }
    // Formed in 64 bits: the lowest integer minus one does not fit in 32.
    const long long Card = static_cast<long long>(Vcl::StrToInt(Number)) - 1;
    const float Angle = static_cast<float>(Vcl::StrToFloat(Degrees));
    if (!std::isfinite(Angle)) {
        // A real that no 32-bit float holds would leave the card without a turn.
        throw Vcl::InvalidFloatError(Degrees);
    }
    if (0 <= Card && Card < FCardCount) {
        RotImg::TRotateImage* Target = FCards[static_cast<std::size_t>(Card)];
        Target->SetAutoSize(true);
        Target->SetAngle(Angle);
    }
}

void TForm1::bAideClick(Vcl::TObject*) {
    RE1->SetVisible(!RE1->Visible());
}

namespace {

Vcl::TColor ScreenPixelAt(QPoint Screen) {
    if (Form1 == nullptr) {
        return Vcl::clTeal;
    }
    const QPoint Local = Form1->mapFromGlobal(Screen);
    if (!Form1->rect().contains(Local)) {
        return Vcl::clTeal;
    }
    const std::optional<QRgb> Shown = ShownPixel(*Form1, Local);
    return Shown ? Vcl::RGB(qRed(*Shown), qGreen(*Shown), qBlue(*Shown)) : Vcl::clTeal;
}

int CardOfColour(Vcl::TColor Colour) {
    const int Card = ColorKey::DecodeCardIndex(Vcl::GetRValue(Colour), Vcl::GetGValue(Colour),
                                               Vcl::GetBValue(Colour));
    const int Count = Form1 != nullptr ? Form1->FCardCount : 0;
    return Card >= 0 && Card <= Count - 1 ? Card : -1;
}

} // namespace

Vcl::TColor ScreenPixelAtCursor(int& X, int& Y) {
    X = QCursor::pos().x();
    Y = QCursor::pos().y();
    return ScreenPixelAt(QPoint(X, Y));
}

namespace {

// A raster that holds 8 bits or more of each colour channel gives the key's colours back as
// they were painted; a 16-bit one folds 251-255 to 255 and 0-4 to 0.
bool KeepsEveryColour(const QImage& Raster) {
    const QPixelFormat Format = Raster.pixelFormat();
    return (Format.colorModel() == QPixelFormat::RGB || Format.colorModel() == QPixelFormat::BGR) &&
           Format.redSize() >= 8 && Format.greenSize() >= 8 && Format.blueSize() >= 8;
}

// The nearest logical place at or before Logical that begins on a device pixel's edge.
// Painting laid from there falls on the same device pixels as the window's own painting,
// whose offsets in the window are the same: at a ratio of 1.5 an odd place would shift
// every edge by half a pixel.
int DeviceEdgeAtOrBefore(int Logical, qreal Ratio) {
    for (int Start = Logical; Start > Logical - 8; --Start) {
        const qreal Edge = Start * Ratio;
        if (Edge == std::floor(Edge)) {
            return Start;
        }
    }
    return Logical;
}

} // namespace

// The colour the window shows at Local. Where its backing store keeps every colour it holds
// exactly what it last put on the screen; repaints still pending are done first, so a change
// of a moment ago is seen. Elsewhere (a 16-bit display, no image to read) the window renders
// that pixel itself.
std::optional<QRgb> ShownPixel(QWidget& Window, QPoint Local) {
    QCoreApplication::sendPostedEvents(&Window, QEvent::UpdateRequest);
    if (QBackingStore* Store = Window.backingStore()) {
        QPaintDevice* Device = Store->paintDevice();
        if (Device != nullptr && Device->devType() == QInternal::Image) {
            const auto* Shown = static_cast<const QImage*>(Device);
            const qreal Ratio = Shown->devicePixelRatio();
            const QPoint At(static_cast<int>(std::floor(Local.x() * Ratio)),
                            static_cast<int>(std::floor(Local.y() * Ratio)));
            if (KeepsEveryColour(*Shown) && Shown->rect().contains(At)) {
                return Shown->pixel(At);
            }
        }
    }
    return RenderedPixel(Window, Local);
}

std::optional<QRgb> RenderedPixel(QWidget& Window, QPoint Local) {
    const qreal Ratio = Window.devicePixelRatioF();
    const QPoint At(static_cast<int>(std::floor(Local.x() * Ratio)),
                    static_cast<int>(std::floor(Local.y() * Ratio)));
    const QPoint Start(DeviceEdgeAtOrBefore(Local.x(), Ratio),
                       DeviceEdgeAtOrBefore(Local.y(), Ratio));
    // Exact from an edge; at a ratio with no edge near, the device pixel the start lies in.
    const QPoint Origin(static_cast<int>(std::floor(Start.x() * Ratio)),
                        static_cast<int>(std::floor(Start.y() * Ratio)));
    // From the edge to the pixel wanted: one device pixel at a whole ratio.
    QImage Raster(At.x() - Origin.x() + 1, At.y() - Origin.y() + 1, QImage::Format_RGB32);
    if (Raster.isNull()) {
        return std::nullopt;
    }
    Raster.setDevicePixelRatio(Ratio);
    Window.render(&Raster, QPoint(), QRegion(QRect(Start, Local)));
    return Raster.pixel(Raster.width() - 1, Raster.height() - 1);
}

int CardUnderCursor(int& X, int& Y) {
    return CardOfColour(ScreenPixelAtCursor(X, Y));
}

int CardShownAt(QPoint Screen) {
    return CardOfColour(ScreenPixelAt(Screen));
}
