// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// What every public header of the rotating image library needs: its export macro.

#include <QtCore/qglobal.h>

/// Marks a class or function of the library's interface. The library is built with every
/// other symbol hidden; building it defines @c ROTIMG_BUILDING_LIBRARY, its users see the
/// imported form.
#if defined(ROTIMG_BUILDING_LIBRARY)
#define ROTIMG_EXPORT Q_DECL_EXPORT
#else
#define ROTIMG_EXPORT Q_DECL_IMPORT
#endif
