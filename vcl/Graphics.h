// SPDX-License-Identifier: MIT
#pragma once

// The graphics of the component layer: regions, the canvas, bitmaps and the other picture
// kinds with the picture that holds one.
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Pictures.h"
#include "vcl/Regions.h"
