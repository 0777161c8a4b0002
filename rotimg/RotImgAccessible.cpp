// SPDX-License-Identifier: MIT
#include "rotimg/RotImgAccessible.h"

#include <QAccessibleWidget>

#include "rotimg/RotImg.h"
#include "vcl/AccessibleFactory.h"

namespace RotImg {

namespace {

// A picture, named and described by the control's user. Its place and size are the control's:
// the square the turned picture is drawn in.
class TRotateImageAccessible : public QAccessibleWidget {
public:
    explicit TRotateImageAccessible(TRotateImage* Control)
        : QAccessibleWidget(Control, QAccessible::Graphic) {}
};

} // namespace

void InstallAccessibleFactory() {
    Vcl::InstallAccessibleFactoryFor<TRotateImage, TRotateImageAccessible>();
}

} // namespace RotImg
