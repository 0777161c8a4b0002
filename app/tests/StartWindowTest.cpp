// SPDX-License-Identifier: MIT
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include "app/MainWindow.h"
#include "app/Start.h"
#include "vcl/Forms.h"

// The window on a screen of 1280 x 720 units, what 3840 x 2160 pixels make at a scale of 3.
class TestStartWindow : public QObject {
    Q_OBJECT

private slots:
    void opensMovedUpJustEnoughOnAShortScreen();
    void workAfterTheFirstPaintRunsOnceAfterIt();
};

namespace {

class TPaintCount : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            ++Count;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

} // namespace

void TestStartWindow::opensMovedUpJustEnoughOnAShortScreen() {
    TForm1 Form;
    QCOMPARE(Form.size(), QSize(973, 568));
    QCOMPARE(Form.pos(), QPoint(156, 152));
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    // The headless platform frames its windows with 2 pixels each side: the frame, once
    // known, is fitted too, so the client area stands 2 + 2 pixels higher.
    const QMargins Frame = Form.windowHandle()->frameMargins();
    QVERIFY(!Frame.isNull());
    QTRY_COMPARE(Form.frameGeometry().bottom(), 719);
    QCOMPARE(Form.frameGeometry().left(), 156);
    QCOMPARE(Form.size(), QSize(973, 568));
}

void TestStartWindow::workAfterTheFirstPaintRunsOnceAfterIt() {
    QWidget Window;
    Window.resize(300, 200);
    TPaintCount Paints;
    Window.installEventFilter(&Paints);
    int Runs = 0;
    int PaintsBefore = -1;
    Window.show();
    Start::AfterFirstPaint(Window, [&] {
        ++Runs;
        PaintsBefore = Paints.Count;
    });
    QCOMPARE(Runs, 0);
    QTRY_COMPARE(Runs, 1);
    QVERIFY2(PaintsBefore >= 1, "the work ran before the window was painted");
    // Shown again, the window is exposed again; the work is done for good.
    Window.hide();
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    QTest::qWait(50);
    QCOMPARE(Runs, 1);
}

int main(int argc, char** argv) {
    QTemporaryFile Screens;
    if (!Screens.open() ||
        Screens.write(R"({"screens": [{"name": "short", "x": 0, "y": 0, "width": 1280,
                          "height": 720}]})") <= 0 ||
        !Screens.flush()) {
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + Screens.fileName().toLocal8Bit());
    Vcl::TApplication Application(argc, argv);
    Application.Initialize();
    TestStartWindow Tests;
    return QTest::qExec(&Tests, argc, argv);
}

#include "StartWindowTest.moc"
