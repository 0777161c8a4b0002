// SPDX-License-Identifier: MIT
// Every public header of the widget's library, read as C++17.
#include "rotimg/RotImgGlobal.h"
#include "rotimg/RotatedImage.h"

static_assert(__cplusplus == 201703L, "the public headers are read as C++17 here");
