// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QGuiApplication>
#include <QPointer>
#include <QString>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

// Stands where a screen reader stands: while it lives the accessibility layer is on, as when a
// reader has asked for it, and each event the program tells the layer is read as a reader
// reads it: the object's name, description, state and text, and its parent's children. The
// events are kept, unless Keep is off (a long run only counts them). (The headless platform has
// no reader to turn the layer on, so its own switch is thrown.)
class TAccessibilityProbe {
public:
    struct TEvent {
        QAccessible::Event Type;
        QPointer<QObject> Object;
        QString Name;
        QString Description;
        QString Text; // of a text event: the text after it
    };

    explicit TAccessibilityProbe(bool Keep = true) : FKeep(Keep) {
        Platform()->setActive(true);
        FPrevious = QAccessible::installUpdateHandler(&TAccessibilityProbe::Keep);
        Current = this;
    }
    ~TAccessibilityProbe() {
        Current = nullptr;
        QAccessible::installUpdateHandler(FPrevious);
        Platform()->setActive(false);
    }
    TAccessibilityProbe(const TAccessibilityProbe&) = delete;
    TAccessibilityProbe& operator=(const TAccessibilityProbe&) = delete;

    const std::vector<TEvent>& Events() const { return FEvents; }
    long long Count() const { return FCount; }
    void Clear() { FEvents.clear(); }

    // The events of Type about Object, in the order they came.
    std::vector<TEvent> Of(QAccessible::Event Type, const QObject* Object) const {
        std::vector<TEvent> Found;
        for (const TEvent& Event : FEvents) {
            if (Event.Type == Type && Event.Object == Object)
                Found.push_back(Event);
        }
        return Found;
    }

private:
    static QPlatformAccessibility* Platform() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static void Keep(QAccessibleEvent* Event) {
        if (Current == nullptr)
            return;
        ++Current->FCount;
        TEvent Kept{Event->type(), Event->object(), {}, {}, {}};
        if (QAccessibleInterface* Interface = Event->accessibleInterface()) {
            Kept.Name = Interface->text(QAccessible::Name);
            Kept.Description = Interface->text(QAccessible::Description);
            (void)Interface->state();
            if (QAccessibleTextInterface* Text = Interface->textInterface())
                (void)Text->text(0, Text->characterCount());
            if (QAccessibleInterface* Parent = Interface->parent()) {
                for (int Index = 0; Index < Parent->childCount(); ++Index) {
                    if (QAccessibleInterface* Sibling = Parent->child(Index))
                        (void)Sibling->text(QAccessible::Name);
                }
            }
        }
        if (Event->type() == QAccessible::TextUpdated)
            Kept.Text = static_cast<QAccessibleTextUpdateEvent*>(Event)->textInserted();
        if (Current->FKeep)
            Current->FEvents.push_back(std::move(Kept));
    }

    static inline TAccessibilityProbe* Current = nullptr;
    bool FKeep;
    long long FCount = 0;
    QAccessible::UpdateHandler FPrevious = nullptr;
    std::vector<TEvent> FEvents;
};
