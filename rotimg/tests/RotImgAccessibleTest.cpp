// SPDX-License-Identifier: MIT
// The rotating image as the accessibility layer shows it to a screen reader: a picture that
// carries the name and description its user set, wherever the control stands.
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "rotimg/RotImg.h"
#include "vcl/tests/AccessibilityProbe.h"

// Checks what a screen reader learns from the rotating image control through Qt's accessibility
// interface. One data-driven test puts a control in a window, sets its name, description and
// visibility from a table row, and compares role, texts, state, parent and screen rectangle with
// what was set. The other changes the description after the window is up and searches the recorded
// events for the matching notice. The tests share no state, since each builds its own window,
// which owns and deletes its control.
class TestRotateImageAccessible : public QObject {
    Q_OBJECT

private slots:
    void isAPictureWithWhatItsUserSet_data();
    void isAPictureWithWhatItsUserSet();
    void tellsAReaderOfANewDescription();
};

void TestRotateImageAccessible::isAPictureWithWhatItsUserSet_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("visible");
    QTest::newRow("nothing set") << QString() << QString() << true;
    QTest::newRow("named and described") << "Roi de cœur"
                                         << "Inclinée à 30 degrés" << true;
    QTest::newRow("hidden") << "Modèle" << QString() << false;
}

void TestRotateImageAccessible::isAPictureWithWhatItsUserSet() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(bool, visible);
    QWidget Window;
    Window.resize(300, 300);
    auto* Control = new RotImg::TRotateImage(&Window);
    Control->SetBounds(30, 40, 120, 90);
    // Set before the window is shown: a child hidden explicitly stays hidden when its parent
    // appears.
    Control->SetVisible(visible);
    Control->setAccessibleName(name);
    Control->setAccessibleDescription(description);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));

    QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Control);
    QVERIFY(Interface != nullptr);
    QCOMPARE(Interface->role(), QAccessible::Graphic);
    QCOMPARE(Interface->text(QAccessible::Name), name);
    QCOMPARE(Interface->text(QAccessible::Description), description);
    QCOMPARE(Interface->state().invisible, !visible);
    QCOMPARE(Interface->parent()->object(), &Window);
    // Rectangles are in screen coordinates, so the expected corner goes through the window's
    // position.
    if (visible)
        QCOMPARE(Interface->rect(), QRect(Window.mapToGlobal(QPoint(30, 40)), QSize(120, 90)));
}

void TestRotateImageAccessible::tellsAReaderOfANewDescription() {
    QWidget Window;
    auto* Control = new RotImg::TRotateImage(&Window);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    TAccessibilityProbe Probe;
    Control->setAccessibleDescription(QStringLiteral("Inclinée à 45 degrés"));
    // Without this flag the test would pass when no matching event arrived at all.
    bool Told = false;
    for (const auto& Event : Probe.Events()) {
        if (Event.Type == QAccessible::DescriptionChanged && Event.Object == Control) {
            QCOMPARE(Event.Description, QStringLiteral("Inclinée à 45 degrés"));
            Told = true;
        }
    }
    QVERIFY(Told);
}

QTEST_MAIN(TestRotateImageAccessible)
#include "RotImgAccessibleTest.moc"
