#pragma once
// The numbered pictures of the turning pages: the approach of the global page, the linear and
// offset passes, the entry and exit moves and the transfer between passes, each for the outer
// diameter, the inner diameter and the face, for turning and for grooves; the finishing passes,
// groove roughing and finishing, threads and their in-feed, and the parting off. The half section of the part lies above its
// centre line, the spindle axis running left to right. SVG text, no window code.

#include <vector>

// The 24 by 24 icons of the turning pages' pick buttons (the point pick is SHEET_PICTURE_PICK).
enum : int {
  TURN_PICTURE_PICK_CORNERS = 769,   // two corners of a box
  TURN_PICTURE_PICK_LINE = 811,      // a start and an end point
};

// The drawing of a turning picture number; null for a number that has none.
const char *TurnSheetPictureSvg(int number);
// Every turning number that has a drawing, ascending.
std::vector<int> TurnSheetPictureNumbers();
