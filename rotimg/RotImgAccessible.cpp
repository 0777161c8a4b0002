// SPDX-License-Identifier: MIT
#include "rotimg/RotImgAccessible.h"

#include <QAccessibleWidget>

#include "rotimg/RotImg.h"

namespace RotImg {

namespace {

// A picture, named and described by the control's user. Its place and size are the control's:
// the square the turned picture is drawn in.
class TRotateImageAccessible : public QAccessibleWidget {
public:
    explicit TRotateImageAccessible(TRotateImage* Control)
        : QAccessibleWidget(Control, QAccessible::Graphic) {}
};

QAccessibleInterface* CreateAccessible(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String(TRotateImage::staticMetaObject.className())) {
        return new TRotateImageAccessible(static_cast<TRotateImage*>(Object));
    }
    return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
    // The toolkit keeps one entry for a factory however often it is installed.
    static const bool Installed = [] {
        QAccessible::installFactory(CreateAccessible);
        return true;
    }();
    (void)Installed;
}

} // namespace RotImg
