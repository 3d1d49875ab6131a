#pragma once
// The pictures of the turning stock dialogs and the coordinate-system page: our own line
// drawings as SVG text (96 by 96), the lathe's Z axis running left to right.

#include <vector>

// The drawing of a picture number; null for a number that has none.
const char *TurnSetupPictureSvg(int number);
std::vector<int> TurnSetupPictureNumbers();
