// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

namespace Vcl {

class TStatusBar;

// The status bar as a screen reader meets it: a status bar named as its user named it, whose
// text is the one it shows. The strip that paints the text and the size grip are parts of the
// bar, not objects of their own.
class TStatusBarAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TStatusBarAccessible(TStatusBar* Bar);

    void* interface_cast(QAccessible::InterfaceType Type) override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Read-only text without a caret or a selection.
    void selection(int, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(QAccessible::Text Kind) const override;
    QString text(int StartOffset, int EndOffset) const override;
    int characterCount() const override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint& Point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

private:
    QString Shown() const;
};

// Makes the component layer's controls known to the accessibility layer; called by each such
// control when it is created, so that any program linking the layer gets them.
void InstallAccessibleFactory();

} // namespace Vcl
