// SPDX-License-Identifier: MIT
// Thousands of random user actions on the real window, from a fixed seed: after every one the
// table still holds its five cards, the picked and hovered cards are cards or none, and the only
// failure a user ever sees is the conversion error of a number typed in the top bar. At the end
// every card, fanned out again, is still found by its own colour, and the program holds no more
// memory than it did once the first actions had warmed it up. SOAK_EVENTS sets how many actions
// (make soak runs a million), SOAK_SEED which. With SOAK_ACCESSIBLE=1 the accessibility layer
// is on as a screen reader would have it, every event it is told is read, and after every action
// each card's description tells the card's angle, place and stack as they are.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "TableDriver.h"
#include "app/Accessibility.h"
#include "vcl/SysUtils.h"
#include "vcl/tests/AccessibilityProbe.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Each action costs about twelve times as much under the address sanitizer, whose quarantine of
// freed blocks also makes the resident memory grow by design: it is not weighed there.
constexpr int DefaultEventCount = 5000;
constexpr bool WeighMemory = false;
#else
constexpr int DefaultEventCount = 20000;
constexpr bool WeighMemory = true;
#endif
constexpr unsigned DefaultSeed = 20240611;
// One action that takes longer than this has frozen the table.
constexpr qint64 FreezeMilliseconds = 10000;
// The resident memory is weighed after this many actions, once every kind of action has been
// done many times over and the toolkit's caches are full, and again at the end.
constexpr int WarmEvents = 10000;
// A growth beyond this over the rest of the soak is a leak or an unbounded cache.
constexpr long MostGrowthKiB = 4 * 1024;
constexpr int ProgressEvery = 100000;

unsigned SoakSeed() {
    bool Given = false;
    const unsigned Seed = qEnvironmentVariable("SOAK_SEED").toUInt(&Given);
    return Given ? Seed : DefaultSeed;
}

int SoakEvents() {
    bool Given = false;
    const int Count = qEnvironmentVariable("SOAK_EVENTS").toInt(&Given);
    return Given && Count > 0 ? Count : DefaultEventCount;
}

// The program's resident memory in KiB, from the second field of /proc/self/statm.
long ResidentKiB() {
    std::ifstream Statm("/proc/self/statm");
    long Size = 0;
    long Resident = 0;
    if (!(Statm >> Size >> Resident))
        return -1;
    return Resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QString IntegerErrorBox(const QString& Text) {
    return Vcl::ErrorBoxText(QStringLiteral("'%1' n'est pas une valeur entière correcte")
                                 .arg(Vcl::QuotedInMessage(Text)));
}

QString RealErrorBox(const QString& Text) {
    return Vcl::ErrorBoxText(
        QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte")
            .arg(Vcl::QuotedInMessage(Text)));
}

// Closes each error box as soon as it is up, as a user pressing OK would, and tells whether it
// was the conversion error for what the top bar holds. A menu of the toolkit's own (a right
// click on a scroll bar opens one and waits) is closed as a user pressing Escape would.
class TErrorBoxes {
public:
    explicit TErrorBoxes(TForm1& Form) : FForm(Form) {
        QObject::connect(&FPoll, &QTimer::timeout, [this] { CloseTheBox(); });
        FPoll.start(0);
    }

    int Count() const { return FCount; }
    // The first box that was not a conversion error, or empty.
    const QString& Unexpected() const { return FUnexpected; }

private:
    void CloseTheBox() {
        if (QWidget* Menu = QApplication::activePopupWidget()) {
            Menu->close();
            return;
        }
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Box == nullptr)
            return;
        ++FCount;
        const QString Text = Box->text();
        const bool Conversion = Text == IntegerErrorBox(FForm.edNumCarte->text()) ||
                                Text == RealErrorBox(FForm.edInclinaison->text());
        if ((!Conversion || Box->icon() != QMessageBox::Critical) && FUnexpected.isEmpty())
            FUnexpected = Text;
        Box->button(QMessageBox::Ok)->click();
    }

    TForm1& FForm;
    QTimer FPoll;
    int FCount = 0;
    QString FUnexpected;
};

// The random user: where the pointer goes, which button, what is typed.
class TRandomUser {
public:
    TRandomUser(TTableDriver& Table, unsigned Seed) : FTable(Table), FRandom(Seed) {}

    // Performs one action and answers what it was.
    QString Act() {
        const int Choice = Below(100);
        if (Choice < 34)
            return MovePointer();
        if (Choice < 44)
            return PressAButton();
        if (Choice < 54)
            return ReleaseAButton();
        if (Choice < 57)
            return DoubleClick();
        if (Choice < 69)
            return Type();
        if (Choice < 73)
            return Key(Qt::Key_Backspace, QStringLiteral("backspace"));
        if (Choice < 75)
            return ClearTheEdit();
        if (Choice < 82)
            return Key(Qt::Key_Return, QStringLiteral("enter"));
        if (Choice < 85)
            return Key(Qt::Key_Tab, QStringLiteral("tab"));
        if (Choice < 89)
            return CardKey();
        if (Choice < 92)
            return Fingers();
        if (Choice < 93)
            return Below(2) == 0 ? Key(Qt::Key_F1, QStringLiteral("F1"))
                                 : Key(Qt::Key_F5, QStringLiteral("F5"));
        if (Choice < 95)
            return ClickOn(Below(2) == 0 ? static_cast<QWidget*>(Form().edNumCarte)
                                         : static_cast<QWidget*>(Form().edInclinaison));
        if (Choice < 96)
            return ClickOn(Form().bJeuEnEventail);
        if (Choice < 98)
            return ClickOn(Form().bAide);
        return Resize();
    }

    // Lets go of every button still held.
    void ReleaseAll() {
        for (Qt::MouseButton Button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (Held(Button))
                FTable.Release(FLast, Button);
        }
    }

    // A click with the left button, which must be up for it.
    QString ClickOn(QWidget* Widget) {
        if (Held(Qt::LeftButton))
            return ReleaseAButton();
        QPoint At = Widget->mapTo(&Form(), Widget->rect().center());
        At.setX(std::clamp(At.x(), 0, Form().width() - 1));
        At.setY(std::clamp(At.y(), 0, Form().height() - 1));
        FTable.Press(At);
        FTable.Release(At);
        FLast = At;
        return QStringLiteral("click on ") + Widget->objectName();
    }

private:
    TForm1& Form() { return FTable.Form(); }
    int Below(int Bound) { return static_cast<int>(FRandom() % static_cast<unsigned>(Bound)); }
    int Between(int Low, int High) { return Low + Below(High - Low + 1); }
    static bool Held(Qt::MouseButton Button) { return QGuiApplication::mouseButtons() & Button; }

    // Inside the window (the toolkit warns of mouse events outside it): mostly a short step,
    // as in a drag, sometimes over a card, sometimes anywhere.
    QPoint Somewhere() {
        QPoint At;
        const int Kind = Below(10);
        if (Kind < 6) {
            At = FLast + QPoint(Between(-25, 25), Between(-25, 25));
        } else if (Kind < 8) {
            const RotImg::TRotateImage* Card = Form().Hand().Card(Below(5));
            At = Card->mapTo(&Form(), QPoint(Below(Card->width()), Below(Card->height())));
        } else {
            At = QPoint(Below(Form().width()), Below(Form().height()));
        }
        At.setX(std::clamp(At.x(), 0, Form().width() - 1));
        At.setY(std::clamp(At.y(), 0, Form().height() - 1));
        FLast = At;
        return At;
    }

    Qt::MouseButton AnyButton() {
        const int Kind = Below(10);
        return Kind < 6 ? Qt::LeftButton : Kind < 9 ? Qt::RightButton : Qt::MiddleButton;
    }

    static QString Name(Qt::MouseButton Button) {
        return Button == Qt::LeftButton    ? QStringLiteral("left")
               : Button == Qt::RightButton ? QStringLiteral("right")
                                           : QStringLiteral("middle");
    }

    static QString Place(QPoint At) { return QStringLiteral("(%1, %2)").arg(At.x()).arg(At.y()); }

    QString MovePointer() {
        const QPoint At = Somewhere();
        FTable.Move(At);
        return QStringLiteral("move to ") + Place(At);
    }

    // A button already held cannot be pressed again: the other one is, or the pointer moves.
    QString PressAButton() {
        const Qt::MouseButton Button = AnyButton();
        if (Held(Button))
            return MovePointer();
        const QPoint At = Somewhere();
        FTable.Press(At, Button);
        return QStringLiteral("press %1 at %2").arg(Name(Button), Place(At));
    }

    QString ReleaseAButton() {
        const Qt::MouseButton Button = AnyButton();
        if (!Held(Button))
            return MovePointer();
        const QPoint At = Somewhere();
        FTable.Release(At, Button);
        return QStringLiteral("release %1 at %2").arg(Name(Button), Place(At));
    }

    QString DoubleClick() {
        if (Held(Qt::LeftButton))
            return ReleaseAButton();
        const QPoint At = Somewhere();
        FTable.DoubleClick(At);
        return QStringLiteral("double-click at ") + Place(At);
    }

    // Keys go to the window's focused control. (Once an error box has closed, the headless
    // platform gives no window back the activation, so the application's focus is empty.)
    QWidget* Focused() {
        QWidget* Widget = Form().focusWidget();
        return Widget != nullptr ? Widget : &Form();
    }

    // Pieces of numbers, of almost-numbers and of words, in both edits' alphabets.
    QString Type() {
        static const std::array<QString, 24> Pieces{
            "0", "1", "2", "3",   "4",   "5",    "6",          "9",
            " ", "+", "-", ".",   ",",   "e",    "E",          "$",
            "x", "é", "a", "nan", "inf", "1e39", "2147483648", "00000000000000000000"};
        QString Text;
        switch (Below(4)) {
        case 0:
            Text = QString::number(Between(1, 5));
            break;
        case 1:
            Text = QString::number(Between(-720, 720) / 4.0);
            break;
        default:
            Text = Pieces[static_cast<std::size_t>(Below(static_cast<int>(Pieces.size())))];
            break;
        }
        QWidget* Widget = Focused();
        for (QChar Char : Text) {
            // The test library types only plain ASCII by name; an accented letter is sent as
            // the text of its key.
            if (Char.unicode() < 128)
                QTest::keyClick(Widget, Char.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key_unknown, QString(Char),
                                    Qt::NoModifier);
        }
        return QStringLiteral("type \"%1\" into %2").arg(Text, Widget->objectName());
    }

    QString Key(Qt::Key Which, const QString& What) {
        QWidget* Widget = Focused();
        QTest::keyClick(Widget, Which);
        return What + QStringLiteral(" in ") + Widget->objectName();
    }

    // A key that acts on a card, with Shift or not, wherever the focus is.
    QString CardKey() {
        static const std::array<Qt::Key, 8> Keys{Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,
                                                 Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                                                 Qt::Key_Home, Qt::Key_Space};
        const Qt::Key Which = Keys[static_cast<std::size_t>(Below(static_cast<int>(Keys.size())))];
        const bool Shift = Below(3) == 0;
        QWidget* Widget = Focused();
        QTest::keyClick(Widget, Which, Shift ? Qt::ShiftModifier : Qt::NoModifier);
        return QStringLiteral("card key %1%2 in %3")
            .arg(Shift ? QStringLiteral("shift ") : QString())
            .arg(int(Which), 0, 16)
            .arg(Widget->objectName());
    }

    // A whole gesture of one or two fingers, the mouse's buttons up: a few moves, then off.
    QString Fingers() {
        if (Held(Qt::LeftButton) || Held(Qt::RightButton) || Held(Qt::MiddleButton))
            return ReleaseAButton();
        if (!FScreen)
            FScreen.reset(QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen));
        const QPoint First = Somewhere();
        const bool Two = Below(3) == 0;
        QPoint Second = Somewhere();
        QTest::touchEvent(&Form(), FScreen.get()).press(0, First, &Form());
        if (Two)
            QTest::touchEvent(&Form(), FScreen.get())
                .move(0, First, &Form())
                .press(1, Second, &Form());
        QPoint At = First;
        const int Steps = Below(4);
        for (int Step = 0; Step < Steps; ++Step) {
            At = Somewhere();
            auto Sequence = QTest::touchEvent(&Form(), FScreen.get());
            Sequence.move(0, At, &Form());
            if (Two) {
                Second = Somewhere();
                Sequence.move(1, Second, &Form());
            }
        }
        auto Lift = QTest::touchEvent(&Form(), FScreen.get());
        Lift.release(0, At, &Form());
        if (Two)
            Lift.release(1, Second, &Form());
        return QStringLiteral("%1 from %2, %3 moves")
            .arg(Two ? QStringLiteral("two fingers") : QStringLiteral("a finger"), Place(First))
            .arg(Steps);
    }

    QString ClearTheEdit() {
        QWidget* Widget = Focused();
        QTest::keyClick(Widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Widget, Qt::Key_Delete);
        return QStringLiteral("clear ") + Widget->objectName();
    }

    QString Resize() {
        const QSize Size(Between(300, 1400), Between(200, 900));
        Form().resize(Size);
        QCoreApplication::processEvents();
        return QStringLiteral("resize to %1 x %2").arg(Size.width()).arg(Size.height());
    }

    TTableDriver& FTable;
    std::mt19937 FRandom;
    std::unique_ptr<QPointingDevice> FScreen;
    QPoint FLast{480, 200};
};

// What must hold after any action; empty when it does.
QString Broken(TForm1& Form, const std::array<QPointer<RotImg::TRotateImage>, 5>& Cards) {
    if (Form.Hand().Count() != 5)
        return QStringLiteral("the table holds %1 cards").arg(Form.Hand().Count());
    if (Form.Hand().Picked() < -1 || Form.Hand().Picked() > Form.Hand().Count() - 1)
        return QStringLiteral("the picked card is %1").arg(Form.Hand().Picked());
    if (Form.Hand().Hover() < -1 || Form.Hand().Hover() > Form.Hand().Count() - 1)
        return QStringLiteral("the card under the pointer is %1").arg(Form.Hand().Hover());
    if (Form.Hand().Cards().size() != Cards.size())
        return QStringLiteral("the table lists %1 card controls").arg(Form.Hand().Cards().size());
    for (std::size_t Index = 0; Index < Cards.size(); ++Index) {
        if (Cards[Index].isNull() || Form.Hand().Cards()[Index] != Cards[Index].data())
            return QStringLiteral("card %1 is gone").arg(Index);
        if (Cards[Index]->parentWidget() != Form.TableSurface())
            return QStringLiteral("card %1 left the table").arg(Index);
    }
    return {};
}

// The edits keep every keystroke for undo, without bound, as the toolkit's line edit does: a
// million random actions type some hundred thousand. Setting each edit's text to itself forgets
// that history, so that what the soak weighs is what the table holds.
void ForgetTheTyping(TForm1& Form) {
    for (QLineEdit* Edit :
         {static_cast<QLineEdit*>(Form.edNumCarte), static_cast<QLineEdit*>(Form.edInclinaison)})
        Edit->setText(Edit->text());
}

// What a screen reader would hear wrong of a card, told once the action is done: its
// description against its angle, its place and the number of cards stacked over it. Empty when
// every card is described as it is.
QString StaleDescription(TForm1& Form) {
    const QObjectList Stack = Form.TableSurface()->children();
    for (int Index = 0; Index < Form.Hand().Count(); ++Index) {
        RotImg::TRotateImage* Card = Form.Hand().Card(Index);
        int Above = 0;
        for (qsizetype At = Stack.indexOf(Card) + 1; At < Stack.size(); ++At)
            Above +=
                std::count(Form.Hand().Cards().begin(), Form.Hand().Cards().end(), Stack[At]) > 0
                    ? 1
                    : 0;
        // Its state, then how a hand acts on it.
        const QString Described = Card->accessibleDescription();
        const QString Tail = QStringLiteral(". ") + CardUsage;
        const QString Said =
            Described.endsWith(Tail) ? Described.chopped(Tail.size()) : Described + Tail;
        const QString Place = QStringLiteral("Inclinée à %1 degrés, en x = %2 y = %3, ")
                                  .arg(AngleText(Card->Angle()))
                                  .arg(Card->Left())
                                  .arg(Card->Top());
        const bool StackSaid = Above == 0
                                   ? Said.endsWith(QStringLiteral("au premier plan"))
                                   : Said.endsWith(QStringLiteral(" %1 carte").arg(Above)) ||
                                         Said.endsWith(QStringLiteral(" %1 cartes").arg(Above));
        if (!Said.startsWith(Place) || !StackSaid)
            return QStringLiteral("card %1 is described \"%2\" at %3 degrees, (%4, %5), under %6")
                .arg(Index)
                .arg(Said)
                .arg(double(Card->Angle()))
                .arg(Card->Left())
                .arg(Card->Top())
                .arg(Above);
    }
    return {};
}

struct TCardState {
    int Left, Top;
    long double Angle;
    friend bool operator==(const TCardState&, const TCardState&) = default;
};

std::array<TCardState, 5> StateOf(TForm1& Form) {
    std::array<TCardState, 5> State{};
    for (std::size_t Index = 0; Index < State.size(); ++Index) {
        const RotImg::TRotateImage* Card = Form.Hand().Cards()[Index];
        State[Index] = {Card->Left(), Card->Top(), Card->Angle()};
    }
    return State;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void randomUseKeepsEveryCard();
};

void TestSoak::randomUseKeepsEveryCard() {
    const unsigned Seed = SoakSeed();
    TTableDriver Table;
    QVERIFY(Table.Ready());
    TForm1& Form = Table.Form();
    std::array<QPointer<RotImg::TRotateImage>, 5> Cards;
    for (std::size_t Index = 0; Index < Cards.size(); ++Index)
        Cards[Index] = Form.Hand().Cards()[Index];

    const bool Accessible = qEnvironmentVariableIntValue("SOAK_ACCESSIBLE") != 0;
    std::unique_ptr<TAccessibilityProbe> Reader;
    if (Accessible)
        Reader = std::make_unique<TAccessibilityProbe>(false);
    TErrorBoxes Boxes(Form);
    TRandomUser User(Table, Seed);
    // The window's size and the allocator's free pages move the figure by several megabytes
    // either way: weighed both times at the starting size, fanned out, with the free pages
    // handed back, what stays is what the program holds.
    const auto SettledKiB = [&] {
        User.ReleaseAll();
        Form.resize(973, 568);
        QCoreApplication::processEvents();
        User.ClickOn(Form.bJeuEnEventail);
        QCoreApplication::processEvents();
        ForgetTheTyping(Form);
        malloc_trim(0);
        return ResidentKiB();
    };
    const int EventCount = SoakEvents();
    int Changes = 0;
    long WarmKiB = -1;
    QElapsedTimer Soaking;
    Soaking.start();
    for (int Event = 0; Event < EventCount; ++Event) {
        const auto Before = StateOf(Form);
        QElapsedTimer Clock;
        Clock.start();
        const QString Action = User.Act();
        QCoreApplication::processEvents();
        QString Problem = Broken(Form, Cards);
        if (Problem.isEmpty() && !Boxes.Unexpected().isEmpty())
            Problem = QStringLiteral("an error box said \"%1\"").arg(Boxes.Unexpected());
        if (Problem.isEmpty() && Accessible)
            Problem = StaleDescription(Form);
        if (Problem.isEmpty() && Clock.elapsed() > FreezeMilliseconds)
            Problem = QStringLiteral("the table froze for %1 ms").arg(Clock.elapsed());
        if (!Problem.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("seed %1, event %2 (%3): %4; replay with SOAK_SEED=%1")
                                 .arg(Seed)
                                 .arg(Event)
                                 .arg(Action, Problem)));
        }
        Changes += StateOf(Form) != Before ? 1 : 0;
        const int Done = Event + 1;
        if (Done % WarmEvents == 0)
            ForgetTheTyping(Form);
        if (Done == WarmEvents && WeighMemory)
            WarmKiB = SettledKiB();
        if (Done % ProgressEvery == 0 || Done == EventCount) {
            // Straight to the output: the test library stops passing messages on after the
            // first few thousand warnings of the headless platform.
            std::printf("soak: %d of %d actions in %lld s, %d moved or turned a card, %d error "
                        "boxes, resident %ld KiB\n",
                        Done, EventCount, static_cast<long long>(Soaking.elapsed() / 1000), Changes,
                        Boxes.Count(), ResidentKiB());
            std::fflush(stdout);
        }
    }
    if (Reader) {
        std::printf("soak: a screen reader read %lld events\n", Reader->Count());
        std::fflush(stdout);
        QVERIFY2(Reader->Count() > 0, "no event reached the accessibility layer");
    }
    // A soak that never reached a card or the error box proved nothing about them.
    QVERIFY2(Changes > 0, qPrintable(QStringLiteral("seed %1: no card ever moved").arg(Seed)));
    QVERIFY2(Boxes.Count() > 0, qPrintable(QStringLiteral("seed %1: no error box came").arg(Seed)));

    // Back at the starting size and fanned out, every card shows enough of itself to be found.
    const long EndKiB = SettledKiB();
    QVERIFY(!Form.RE1->isVisible());
    QVERIFY(Broken(Form, Cards).isEmpty());
    EveryCardIsFoundByItsColour(Table, 1000);
    if (QTest::currentTestFailed())
        QFAIL(qPrintable(QStringLiteral("seed %1; replay with SOAK_SEED=%1").arg(Seed)));

    if (WarmKiB > 0) {
        std::printf("soak: resident %ld KiB after %d actions, %ld KiB at the end of %d\n", WarmKiB,
                    WarmEvents, EndKiB, EventCount);
        std::fflush(stdout);
        QVERIFY2(EndKiB - WarmKiB <= MostGrowthKiB,
                 qPrintable(QStringLiteral("seed %1: resident memory grew from %2 KiB to %3 KiB")
                                .arg(Seed)
                                .arg(WarmKiB)
                                .arg(EndKiB)));
    }
}

CARDTABLE_TEST_MAIN(TestSoak)
#include "SoakTest.moc"
