// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>

#include "rastercore/RotatePixels.h"
#include "rotimg/RotImg.h"
#include "vcl/Graphics.h"

// Shows a two-colour picture a quarter turn to the left and checks what the window shows:
// the picture's top row, red, must come out as the left column, as the renderer core's own
// reckoning of the turned size has it; and that a screen reader meets the control as a
// picture, with the name and description given it.
int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QWidget Window;
    Window.resize(200, 200);
    QImage Picture(40, 20, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 0, 255));
    for (int x = 0; x < 40; ++x)
        Picture.setPixel(x, 0, qRgb(255, 0, 0));
    Vcl::TBitmap Bitmap;
    Bitmap.SetHandle(Picture);
    RotImg::TRotateImage Control(&Window);
    Control.SetAutoSize(true);
    Control.SetUniqueSize(false);
    Control.Picture()->SetGraphic(&Bitmap);
    Control.SetAngle(90);
    Control.setAccessibleName(QStringLiteral("Arrow"));
    Control.setAccessibleDescription(QStringLiteral("Turned a quarter to the left"));
    Window.show();
    const QImage Shown = Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const bool Turned = RotImg::RotatedSize(40, 20, 90) == RotImg::TRasterSize{20, 40} &&
                        Control.Width() == 20 && Control.Height() == 40 &&
                        Shown.pixel(0, 20) == qRgb(255, 0, 0) &&
                        Shown.pixel(1, 20) == qRgb(0, 0, 255);
    if (!Turned) {
        std::fprintf(stderr, "turned picture: control %dx%d, left column %08x, next %08x\n",
                     Control.Width(), Control.Height(), Shown.pixel(0, 20), Shown.pixel(1, 20));
        return 1;
    }
    const QAccessibleInterface* Read = QAccessible::queryAccessibleInterface(&Control);
    if (Read == nullptr || Read->role() != QAccessible::Graphic ||
        Read->text(QAccessible::Name) != QStringLiteral("Arrow") ||
        Read->text(QAccessible::Description) != QStringLiteral("Turned a quarter to the left")) {
        std::fprintf(stderr, "the control is not read as the picture it was named\n");
        return 1;
    }
    return 0;
}
