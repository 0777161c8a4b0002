// SPDX-License-Identifier: MIT
#include <QPluginLoader>
#include <QTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "rotimg/RotatedImage.h"
#include "ui_TurnedForm.h"

class TestDesignerPlugin : public QObject {
    Q_OBJECT
private slots:
    // What Designer does with the plugin: loads it, lists the widget and places one.
    void designerPlacesTheWidget() {
        QPluginLoader Loader(QStringLiteral(ROTIMG_DESIGNER_PLUGIN));
        QObject* Instance = Loader.instance();
        QVERIFY2(Instance != nullptr, qPrintable(Loader.errorString()));
        auto* Plugin = qobject_cast<QDesignerCustomWidgetInterface*>(Instance);
        QVERIFY(Plugin != nullptr);
        QCOMPARE(Plugin->name(), QStringLiteral("RotImg::RotatedImage"));
        QCOMPARE(Plugin->includeFile(), QStringLiteral("<rotimg/RotatedImage.h>"));
        QVERIFY(!Plugin->isContainer());
        QVERIFY(Plugin->domXml().contains(QStringLiteral("class=\"RotImg::RotatedImage\"")));
        QWidget Form;
        QWidget* Placed = Plugin->createWidget(&Form);
        QVERIFY(qobject_cast<RotImg::RotatedImage*>(Placed) != nullptr);
        QCOMPARE(Placed->parentWidget(), &Form);
    }

    // A form that holds the widget, compiled by uic, gives it the properties the form sets.
    void formSetsTheWidgetsProperties() {
        QWidget Window;
        Ui::TurnedForm Form;
        Form.setupUi(&Window);
        QCOMPARE(Form.rotatedImage->angle(), 30.0);
        QVERIFY(Form.rotatedImage->autoSize());
        QCOMPARE(Form.rotatedImage->parentWidget(), &Window);
    }
};

QTEST_MAIN(TestDesignerPlugin)
#include "DesignerPluginTest.moc"
