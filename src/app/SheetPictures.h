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

// Numbers of the hole-making pages.
enum : int {
  SHEET_PICTURE_BORE = 299,             // boring cycle
  SHEET_PICTURE_DRILL_SKIM = 300,       // drill: transfer at the skim distance
  SHEET_PICTURE_DRILL_CLEARANCE = 301,  // drill: transfer at the clearance plane
  SHEET_PICTURE_TAP_SKIM = 302,
  SHEET_PICTURE_TAP_CLEARANCE = 303,
  SHEET_PICTURE_BORE_SKIM = 304,
  SHEET_PICTURE_BORE_CLEARANCE = 305,
  SHEET_PICTURE_BACK_BORE_CLEARANCE = 308,
  SHEET_PICTURE_REVERSE_BORE = 312,     // reverse boring cycle
  SHEET_PICTURE_BACK_BORE_SKIM = 313,
  SHEET_PICTURE_TAP = 315,              // tapping cycle
  SHEET_PICTURE_SORT_LOW_ZIG = 578,     // hole order: rows low to high, every row the same way
  SHEET_PICTURE_SORT_LOW_ZIGZAG = 582,  // rows low to high, alternate rows reversed
  SHEET_PICTURE_SORT_HIGH_ZIGZAG = 583,
  SHEET_PICTURE_SORT_OFF = 584,         // holes in the order they were selected
  SHEET_PICTURE_SORT_HIGH_ZIG = 585,
};
