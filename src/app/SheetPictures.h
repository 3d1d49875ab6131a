#pragma once
// The numbered pictures of the parameter pages: our own line drawings, one for each choice a
// page explains with a picture, kept as SVG text. No window code: the pages make bitmaps of them.

#include <vector>

// The drawing of a picture number; null for a number that has none.
const char *SheetPictureSvg(int number);
// Every number that has a drawing, ascending.
std::vector<int> SheetPictureNumbers();

// Numbers the pattern itself uses.
enum : int {
  SHEET_PICTURE_PICK = 490,             // the pick buttons' icon
  SHEET_PICTURE_DEEP_DRILL = 286,       // drill: pecking out to the depth
  SHEET_PICTURE_BREAK_CHIP = 306,       // drill: short retracts that break the chip
  SHEET_PICTURE_COUNTERSINK = 309,      // drill: to a countersink diameter
  SHEET_PICTURE_STANDARD_DRILL = 310,   // drill: straight to the depth
};
