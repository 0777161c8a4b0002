// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace Vcl {

using TKeyPressEvent = std::function<void(TObject* Sender, QChar& Key)>;

// The desktop's tooltip timing: shown after the pointer rests 500 ms, hidden after 2 500 ms.
inline constexpr int HintPauseMs = 500;
inline constexpr int HintHideMs = 2500;

// A bar with a raised one-pixel bevel, in its own colour.
class TPanel : public QFrame, public TObject {
    Q_OBJECT
public:
    explicit TPanel(QWidget* Parent = nullptr);
};

// Static text painted on its parent's colour, sized to its caption.
class TLabel : public QLabel, public TObject {
    Q_OBJECT
public:
    explicit TLabel(QWidget* Parent = nullptr);

protected:
    void changeEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void FitCaption();
};

// A push button on a bar that never takes the keyboard focus. A glyph's bottom-left colour
// is left transparent, so the glyph's background takes the button's face.
class TSpeedButton : public QToolButton, public TObject {
    Q_OBJECT
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
public:
    TNotifyEvent OnClick;
    explicit TSpeedButton(QWidget* Parent = nullptr);
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap& Value);
    // The same glyph drawn finer, shown on screens of the density its size gives: twice the
    // glyph's pixels each way for a ratio of 2; a glyph that carries a device pixel ratio of
    // its own is shown at that one. Masked as the glyph is.
    void AddFinerGlyph(const QPixmap& Value);

private:
    QPixmap FGlyph;
    QIcon FIcon;
};

// A single-line text box. Gaining the focus other than by a click of the left button
// selects the whole text, so typing replaces it; the focus coming back from a menu opened
// over the edit was never lost and leaves the selection alone. Every typed character is
// first offered to OnKeyPress, which may change it or swallow it by setting it to 0.
class TEdit : public QLineEdit, public TObject {
    Q_OBJECT
public:
    TKeyPressEvent OnKeyPress;
    explicit TEdit(QWidget* Parent = nullptr);
    QString Text() const { return text(); }
    void SetText(const QString& Value) { setText(Value); }

protected:
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // The focus came with a press whose button is only known when the press itself arrives.
    bool FFocusedByPress = false;
};

// A multi-line text box with word wrap and a vertical scroll bar; Tab moves the focus on.
class TRichEdit : public QTextEdit, public TObject {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* Parent = nullptr);
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool Value) { setVisible(Value); }
};

// One line of text on an opaque strip, drawn as a label draws it. A new text repaints only
// the stretch the old and the new text cover, not the whole width: the status text changes
// on every pointer move.
class TStatusText : public QWidget {
    Q_OBJECT
public:
    explicit TStatusText(QWidget* Parent = nullptr);
    QString Text() const { return FText; }
    void SetText(const QString& Value);
    void RepaintNow(); // what has changed, at once
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    int Reach(const QString& Text) const; // how far from the left edge Text may paint
    QString FText;
    int FReach = 0; // Reach(FText)
    int FStale = 0; // the strip [0, FStale) no longer shows the text
};

// The strip at the bottom showing one text across its width, with a size grip. A screen reader
// reads the text as the bar's own and is told each time it changes.
class TStatusBar : public QStatusBar, public TObject {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* Parent = nullptr);
    QString SimpleText() const { return FText->Text(); }
    void SetSimpleText(const QString& Value);
    void Repaint();
    const QWidget* TextStrip() const { return FText; }

private:
    TStatusText* FText;
};

// A picture control that holds no picture here and draws nothing.
class TImage : public TGraphicControl {
    Q_OBJECT
public:
    explicit TImage(QWidget* AOwner) : TGraphicControl(AOwner) {}
};

// The holder of equally sized pictures, each with a one-bit mask; never drawn by itself.
class TImageList : public TObject {
public:
    TImageList(int Width, int Height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }
    // Adds a picture whose alpha channel is its mask (0 leaves a pixel out). A picture of
    // another size than the list's is refused.
    bool Add(const QImage& Image);
    // Picture Index on a new white bitmap of the list's size: masked pixels stay white, all
    // others come with their exact colour. An index out of range gives a white bitmap.
    void GetBitmap(int Index, TBitmap& Bitmap) const;

private:
    int FWidth;
    int FHeight;
    std::vector<QImage> FImages;
};

} // namespace Vcl
