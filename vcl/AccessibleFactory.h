// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QString>

namespace Vcl {

// Makes the accessibility layer build a TInterface for every TWidget it meets. The toolkit keeps
// one entry for a factory however often it is installed, so each kind installs its own once.
template <class TWidget, class TInterface> void InstallAccessibleFactoryFor() {
    static const bool Installed = [] {
        QAccessible::installFactory(
            [](const QString& ClassName, QObject* Object) -> QAccessibleInterface* {
                if (ClassName == QLatin1String(TWidget::staticMetaObject.className())) {
                    return new TInterface(static_cast<TWidget*>(Object));
                }
                return nullptr;
            });
        return true;
    }();
    (void)Installed;
}

} // namespace Vcl
