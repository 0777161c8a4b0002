// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QWidget>

#include <vector>

#include "app/CardHand.h"

class TForm1;
namespace RotImg {
class TRotateImage;
}

// Where the table's spoken messages come from: an object a reader meets as a notification,
// never drawn. A reader speaks a notification when it shows; the toolkit has no other way to
// have it say the result of a key that moves no focus.
class TAnnouncement : public QWidget {
    Q_OBJECT
public:
    explicit TAnnouncement(QWidget* Parent);
    void Say(const QString& Text);
    QString Said() const { return FText; }

private:
    QString FText;
};

// The card table as a screen reader and the keyboard alone meet it. Each card is a picture named
// after its card and described by its angle, its place and how it lies in the stack, and the
// accessibility layer hears of every turn, move and bring to the front. A handler moves a card
// by its left and then its top, and the fan turns, places and raises every card: what changed is
// told once the handler is done, so a reader hears each card's new state once, never the steps
// on the way. While no reader listens nothing is told and the descriptions wait; the layer's
// coming on brings them up to date at once.
//
// The two speed buttons, which never take the focus, answer keys that work wherever the focus
// is in the window: F1 shows or hides the help as "Aide" does; F5, the desktops' key for laying a
// view out afresh, lays the deck out as a fan as "Jeu en éventail" does.
//
// What a key or a reader's action does to a card, and what Enter, F1 and F5 do, is said at once
// through the table's notification; a drag by mouse or finger, which its user sees, says nothing.
class TTableAccessibility : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    explicit TTableAccessibility(TForm1& Form);
    ~TTableAccessibility() override;

    // What a screen reader hears of card Index after its name.
    QString Description(int Index) const;
    // Has a reader say Text now, wherever the focus is.
    void Announce(const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    enum TChange : unsigned char { Turned = 1, Moved = 2 };
    void Changed(int Index, unsigned char What);
    void Restacked();
    void TellSoon();
    void Tell(); // what changed since the last time
    void accessibilityActiveChanged(bool Active) override;
    void Describe(int Index);
    std::vector<int> Stacking() const; // card indices from the back to the front

    void WireAnnouncements();
    void AnnounceIncline();
    void AnnounceAct(int Index, TCardHand::TAction What);

    TForm1& FForm;
    TAnnouncement* FAnnouncement;
    std::vector<int> FStacking;
    std::vector<unsigned char> FChanges; // of each card, since the last time told
    bool FRestacked = false;
    bool FTellPending = false;
};

// What a card's description says, after its state, of the keys and fingers that act on it.
extern const QString CardUsage;

// An angle in degrees as the locale writes numbers, to the hundredth of a degree.
QString AngleText(long double Degrees, const QLocale& Locale = QLocale());

// Makes the window known to the accessibility layer as a window, and the table as the controls
// a user meets on it: the cards and the help text, not the hidden template nor the empty image,
// which show nothing. The table calls it when it is created, before anything can ask for it.
void InstallTableAccessibleFactory();
