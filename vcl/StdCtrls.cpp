// SPDX-License-Identifier: MIT
#include "vcl/StdCtrls.h"

#include <QAccessible>
#include <QBitmap>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "vcl/StdCtrlsAccessible.h"

namespace Vcl {

TPanel::TPanel(QWidget* Parent) : QFrame(Parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
}

TLabel::TLabel(QWidget* Parent) : QLabel(Parent) {
    setTextFormat(Qt::PlainText);
}

void TLabel::FitCaption() {
    const QSize Caption = fontMetrics().size(Qt::TextSingleLine, text());
    resize(std::max(Caption.width(), 1), std::max(Caption.height(), height()));
}

void TLabel::changeEvent(QEvent* Event) {
    QLabel::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) {
        FitCaption();
    }
}

bool TLabel::event(QEvent* Event) {
    // Sized to the caption in the font it is finally shown with, before it first appears.
    const bool Handled = QLabel::event(Event);
    if (Event->type() == QEvent::Polish) {
        FitCaption();
    }
    return Handled;
}

TSpeedButton::TSpeedButton(QWidget* Parent) : QToolButton(Parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTipDuration(HintHideMs);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick) {
            RunHandler([this] { OnClick(this); });
        }
    });
}

namespace {

QPixmap MaskedGlyph(const QPixmap& Glyph) {
    QPixmap Masked = Glyph;
    if (!Glyph.isNull()) {
        const QImage Image = Glyph.toImage();
        const QColor Background = Image.pixelColor(0, Image.height() - 1);
        Masked.setMask(
            QBitmap::fromImage(Image.createMaskFromColor(Background.rgb(), Qt::MaskInColor)));
    }
    return Masked;
}

} // namespace

void TSpeedButton::SetGlyph(const QPixmap& Value) {
    FGlyph = Value;
    FIcon = QIcon(MaskedGlyph(Value));
    setIcon(FIcon);
    setIconSize(Value.size());
}

void TSpeedButton::AddFinerGlyph(const QPixmap& Value) {
    if (Value.isNull() || FGlyph.isNull()) {
        return;
    }
    QPixmap Finer = MaskedGlyph(Value);
    if (Value.devicePixelRatio() == 1) {
        Finer.setDevicePixelRatio(static_cast<qreal>(Value.width()) / FGlyph.width());
    }
    FIcon.addPixmap(Finer);
    setIcon(FIcon);
}

TEdit::TEdit(QWidget* Parent) : QLineEdit(Parent) {
    setToolTipDuration(HintHideMs);
}

void TEdit::focusInEvent(QFocusEvent* Event) {
    QLineEdit::focusInEvent(Event);
    switch (Event->reason()) {
    case Qt::MouseFocusReason:
        FFocusedByPress = true; // the toolkit focuses before it delivers the press
        break;
    case Qt::PopupFocusReason:
        break;
    default:
        selectAll();
        break;
    }
}

void TEdit::focusOutEvent(QFocusEvent* Event) {
    FFocusedByPress = false;
    QLineEdit::focusOutEvent(Event);
}

void TEdit::mousePressEvent(QMouseEvent* Event) {
    const bool FocusedByPress = std::exchange(FFocusedByPress, false);
    QLineEdit::mousePressEvent(Event);
    // A left press places the caret; any other button that brought the focus selects all,
    // before a menu it opens shows what Cut and Copy would take.
    if (FocusedByPress && Event->button() != Qt::LeftButton) {
        selectAll();
    }
}

void TEdit::keyPressEvent(QKeyEvent* Event) {
    const QString Typed = Event->text();
    if (!OnKeyPress || Typed.size() != 1) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    QChar Key = Typed.front();
    if (!RunHandler([&] { OnKeyPress(this, Key); }) || Key.isNull()) {
        return; // swallowed by the handler, or the handler failed
    }
    if (Key == Typed.front()) {
        QLineEdit::keyPressEvent(Event);
        return;
    }
    QKeyEvent Changed(Event->type(), 0, Event->modifiers(), QString(Key));
    QLineEdit::keyPressEvent(&Changed);
}

TRichEdit::TRichEdit(QWidget* Parent) : QTextEdit(Parent) {
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

TStatusText::TStatusText(QWidget* Parent) : QWidget(Parent) {
    setAutoFillBackground(true);
}

int TStatusText::Reach(const QString& Text) const {
    if (Text.isEmpty()) {
        return 0;
    }
    // The advances of the characters one by one, with no shaping of the whole text; a
    // line's height of slack covers kerning and the overhang of the last glyph.
    const QFontMetrics Metrics = fontMetrics();
    int Advance = 0;
    for (const QChar Character : Text) {
        Advance += Metrics.horizontalAdvance(Character);
    }
    return Advance + Metrics.height();
}

void TStatusText::SetText(const QString& Value) {
    if (Value == FText) {
        return;
    }
    const int NewReach = Reach(Value);
    FStale = std::max({FStale, FReach, NewReach});
    FText = Value;
    FReach = NewReach;
    update(0, 0, FStale, height());
}

void TStatusText::RepaintNow() {
    if (FStale > 0) {
        repaint(0, 0, FStale, height());
    }
}

// One line high; the bar stretches it across its width.
QSize TStatusText::sizeHint() const {
    return {0, fontMetrics().height()};
}

void TStatusText::paintEvent(QPaintEvent*) {
    FStale = 0;
    if (FText.isEmpty()) {
        return;
    }
    // One line from its base line, centred as a label centres it: no text layout to build
    // on every pointer move.
    QPainter Painter(this);
    const QFontMetrics Metrics = fontMetrics();
    Painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    Painter.drawText(QPoint(0, (height() - Metrics.height()) / 2 + Metrics.ascent()), FText);
}

TStatusBar::TStatusBar(QWidget* Parent) : QStatusBar(Parent), FText(new TStatusText(this)) {
    setSizeGripEnabled(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true); // its own face colour, not the table beneath
    addWidget(FText, 1);
    InstallAccessibleFactory();
}

void TStatusBar::SetSimpleText(const QString& Value) {
    if (!QAccessible::isActive()) {
        FText->SetText(Value);
        return;
    }
    const QString Old = FText->Text();
    FText->SetText(Value);
    if (Old != Value) {
        QAccessibleTextUpdateEvent Changed(this, 0, Old, Value);
        QAccessible::updateAccessibility(&Changed);
    }
}

void TStatusBar::Repaint() {
    FText->RepaintNow();
}

TImageList::TImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

bool TImageList::Add(const QImage& Image) {
    if (Image.width() != FWidth || Image.height() != FHeight) {
        return false;
    }
    FImages.push_back(Image.convertToFormat(QImage::Format_ARGB32));
    return true;
}

void TImageList::GetBitmap(int Index, TBitmap& Bitmap) const {
    QImage Picture(FWidth, FHeight, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    if (Index >= 0 && Index < Count()) {
        // Through the mask: a left-out pixel keeps the white below, every other pixel its
        // exact colour, so no colour of the card is ever blended.
        const QImage& Source = FImages[static_cast<std::size_t>(Index)];
        for (int y = 0; y < FHeight; ++y) {
            const auto* In = reinterpret_cast<const QRgb*>(Source.constScanLine(y));
            auto* Out = reinterpret_cast<QRgb*>(Picture.scanLine(y));
            for (int x = 0; x < FWidth; ++x) {
                if (qAlpha(In[x]) != 0) {
                    Out[x] = In[x] | 0xFF000000u;
                }
            }
        }
    }
    Bitmap.SetHandle(Picture.convertToFormat(QImage::Format_BGR888));
}

} // namespace Vcl
