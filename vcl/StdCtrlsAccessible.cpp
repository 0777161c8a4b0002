// SPDX-License-Identifier: MIT
#include "vcl/StdCtrlsAccessible.h"

#include <QFontMetrics>

#include <algorithm>

#include "vcl/AccessibleFactory.h"
#include "vcl/StdCtrls.h"

namespace Vcl {

// Presents the status bar to a screen reader as one read-only text. A call for the text interface
// goes through interface_cast, and the offsets and places it then asks for are worked out from
// Shown, which reads the bar's current text at the time of the call, so no copy can go stale.
// Character places come from the painting strip's own font and position and are given in screen
// coordinates.
void InstallAccessibleFactory() {
    InstallAccessibleFactoryFor<TStatusBar, TStatusBarAccessible>();
}

TStatusBarAccessible::TStatusBarAccessible(TStatusBar* Bar)
    : QAccessibleWidget(Bar, QAccessible::StatusBar) {}

QString TStatusBarAccessible::Shown() const {
    return static_cast<const TStatusBar*>(widget())->SimpleText();
}

void* TStatusBarAccessible::interface_cast(QAccessible::InterfaceType Type) {
    if (Type == QAccessible::TextInterface) {
        // The cast comes before the conversion to void*: the text interface is a second base, so
        // its address may differ from that of this object.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(Type);
}

QString TStatusBarAccessible::text(QAccessible::Text Kind) const {
    return QAccessibleWidget::text(Kind);
}

void TStatusBarAccessible::selection(int, int* StartOffset, int* EndOffset) const {
    *StartOffset = 0;
    *EndOffset = 0;
}

// A negative EndOffset means up to the end. For "Ready", (1, 3) gives "ea", (3, -1) gives "dy" and
// (9, 2) gives nothing, as End is held at or after Start.
QString TStatusBarAccessible::text(int StartOffset, int EndOffset) const {
    const QString Text = Shown();
    const int Start = std::clamp(StartOffset, 0, static_cast<int>(Text.size()));
    const int End = EndOffset < 0 ? static_cast<int>(Text.size())
                                  : std::clamp(EndOffset, Start, static_cast<int>(Text.size()));
    return Text.mid(Start, End - Start);
}

int TStatusBarAccessible::characterCount() const {
    return static_cast<int>(Shown().size());
}

// Where each character stands on the screen, as the strip paints the text from its left edge.
QRect TStatusBarAccessible::characterRect(int Offset) const {
    const auto* Bar = static_cast<const TStatusBar*>(widget());
    const QString Text = Shown();
    if (Offset < 0 || Offset >= Text.size()) {
        return {};
    }
    const QWidget* Strip = Bar->TextStrip();
    const QFontMetrics Metrics = Strip->fontMetrics();
    const int Left = Metrics.horizontalAdvance(Text.left(Offset));
    const int Top = (Strip->height() - Metrics.height()) / 2;
    const QRect Local(Left, Top, Metrics.horizontalAdvance(Text.at(Offset)), Metrics.height());
    return QRect(Strip->mapToGlobal(Local.topLeft()), Local.size());
}

// Tries the characters from the left in screen coordinates; -1 when the point lies on none of
// them.
int TStatusBarAccessible::offsetAtPoint(const QPoint& Point) const {
    for (int Offset = 0; Offset < characterCount(); ++Offset) {
        if (characterRect(Offset).contains(Point)) {
            return Offset;
        }
    }
    return -1;
}

QString TStatusBarAccessible::attributes(int Offset, int* StartOffset, int* EndOffset) const {
    *StartOffset = Offset;
    *EndOffset = Offset;
    return {};
}

} // namespace Vcl
