#pragma once
// The greyed image of a disabled toolbar button.

#include "platform/ui/bitmap.h"

namespace lumexo {

// Every pixel that is not the mask colour becomes grey: gray = 0.299 red + 0.587 green +
// 0.114 blue (truncated), then a quarter of the way to white, value = gray + (255 - gray) ×
// 0.25 (truncated). Pixels of the mask colour are kept, so the copy stays transparent there.
Bitmap MakeGreyedBitmap(const Bitmap& bitmap, COLORREF maskColor);

}  // namespace lumexo
