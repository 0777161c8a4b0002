// SPDX-License-Identifier: MIT
#pragma once

namespace RotImg {

// Makes the rotating image known to the accessibility layer as a picture that carries the
// accessible name and description its user gave it (QWidget::setAccessibleName and
// setAccessibleDescription). Each control calls it when it is created, so any program that
// links the control gets it.
void InstallAccessibleFactory();

} // namespace RotImg
