// SPDX-License-Identifier: MIT
#include "RotatedImagePlugin.h"

#include <QIcon>

#include "rotimg/RotatedImage.h"

RotatedImagePlugin::RotatedImagePlugin(QObject* Parent) : QObject(Parent) {}

QString RotatedImagePlugin::name() const {
    return QStringLiteral("RotImg::RotatedImage");
}

QString RotatedImagePlugin::group() const {
    return QStringLiteral("Display Widgets");
}

QString RotatedImagePlugin::toolTip() const {
    return QStringLiteral("A picture turned by any angle, pixel for pixel");
}

QString RotatedImagePlugin::whatsThis() const {
    return QStringLiteral("Shows its image turned by angle degrees counter-clockwise, every pixel "
                          "a copy of one of the picture's.");
}

QString RotatedImagePlugin::includeFile() const {
    return QStringLiteral("<rotimg/RotatedImage.h>");
}

QIcon RotatedImagePlugin::icon() const {
    return {};
}

bool RotatedImagePlugin::isContainer() const {
    return false;
}

QWidget* RotatedImagePlugin::createWidget(QWidget* Parent) {
    return new RotImg::RotatedImage(Parent);
}

// The image is a QImage, which Designer has no editor for: the form sets the angle and the
// automatic size, and the program gives the picture.
QString RotatedImagePlugin::domXml() const {
    return QStringLiteral(R"(<ui language="c++">
 <widget class="RotImg::RotatedImage" name="rotatedImage">
  <property name="angle">
   <double>0.000000000000000</double>
  </property>
 </widget>
</ui>
)");
}
