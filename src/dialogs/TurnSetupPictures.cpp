#include "dialogs/TurnSetupPictures.h"

namespace {

#define TS_OPEN "<svg xmlns='http://www.w3.org/2000/svg' width='96' height='96' viewBox='0 0 96 96'>"
#define TS_CLOSE "</svg>"
// The spindle axis, dash-dotted, and the chuck's jaws at the left.
#define TS_AXIS "<path d='M2 60 L94 60' stroke='#606060' stroke-dasharray='6 2 1 2'/>"
#define TS_CHUCK "<rect x='2' y='34' width='6' height='52' fill='#909090' stroke='black'/>"
// A stock bar from z 10 to z 88 with radius 22 (upper half above the axis, lower half below).
#define TS_STOCK "<rect x='10' y='38' width='78' height='44' fill='#f0c890' stroke='black'/>"
// The part inside it: a shaft with a shoulder.
#define TS_PART "<path d='M10 44 L50 44 L50 50 L80 50 L80 70 L50 70 L50 76 L10 76 Z' fill='#d8d8d8' stroke='#404040'/>"
// The origin marker: a small triad.
#define TS_ORIGIN(x)                                                                                  \
  "<path d='M" #x " 60 L" #x " 24 M" #x " 24 L" #x " 20' stroke='#00a000' stroke-width='2'/>"          \
  "<circle cx='" #x "' cy='60' r='3' fill='#00a000'/>"
#define TS_TEXT(x, y, t) "<text x='" #x "' y='" #y "' font-family='sans-serif' font-size='9'>" t "</text>"

struct Picture {
  int number;
  const char *svg;
};

const Picture kPictures[] = {
    // Turn Cylinder Stock: radius R, length L from the reference point, a bore r deep l at the far end.
    {465, TS_OPEN TS_AXIS "<rect x='10' y='38' width='78' height='44' fill='#f0c890' stroke='black'/>"
          "<rect x='64' y='50' width='24' height='20' fill='white' stroke='black'/>"
          "<circle cx='10' cy='60' r='2' fill='#00a000'/>"
          "<path d='M10 30 L88 30 M92 38 L92 60 M64 90 L88 90 M58 50 L58 60' stroke='#0050c0'/>"
          TS_TEXT(44, 28, "L") TS_TEXT(86, 52, "R") TS_TEXT(72, 95, "l") TS_TEXT(52, 58, "r") TS_CLOSE},
    // Part Bound Turn Cylinder Stock: the radial offset above the part and the axial one beyond it.
    {763, TS_OPEN TS_AXIS TS_STOCK TS_PART
          "<path d='M30 38 L30 44 M80 30 L88 30' stroke='#0050c0' stroke-width='2'/>" TS_TEXT(33, 35, "radial")
          TS_TEXT(62, 26, "axial") TS_CLOSE},
    // Part Offset Stock: the profile grown by the offset all round.
    {762, TS_OPEN TS_AXIS
          "<path d='M10 38 L54 38 L54 44 L86 44 L86 76 L54 76 L54 82 L10 82 Z' fill='#f0c890' stroke='black'/>"
          TS_PART TS_TEXT(56, 40, "offset") TS_CLOSE},
    // Set MCS: the origin at the right or left end of the stock box or the part box, or picked.
    {798, TS_OPEN TS_CHUCK TS_AXIS TS_STOCK TS_ORIGIN(88) TS_CLOSE},
    {799, TS_OPEN TS_CHUCK TS_AXIS TS_STOCK TS_ORIGIN(10) TS_CLOSE},
    {801, TS_OPEN TS_CHUCK TS_AXIS TS_PART TS_ORIGIN(80) TS_CLOSE},
    {803, TS_OPEN TS_CHUCK TS_AXIS TS_PART TS_ORIGIN(10) TS_CLOSE},
    {802, TS_OPEN TS_CHUCK TS_AXIS TS_PART TS_ORIGIN(60)
          "<path d='M66 66 L80 78 L74 79 L78 86 L75 87 L71 80 L66 84 Z' fill='#c00000' stroke='black'/>" TS_CLOSE},
};

}  // namespace

const char *TurnSetupPictureSvg(int number) {
  for (const Picture &p : kPictures)
    if (p.number == number) return p.svg;
  return nullptr;
}

std::vector<int> TurnSetupPictureNumbers() {
  std::vector<int> numbers;
  for (const Picture &p : kPictures) numbers.push_back(p.number);
  return numbers;
}
