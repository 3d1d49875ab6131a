#include "app/SheetPictures.h"
#include "dialogs/TurnSetupPictures.h"

#include "app/SheetPicturesTurning.h"

#include <algorithm>
#include <iterator>

namespace {

// Every drawing shares one frame: a 96 by 96 view, black strokes, the part grey.
#define SHEET_SVG_OPEN "<svg xmlns='http://www.w3.org/2000/svg' width='96' height='96' viewBox='0 0 96 96'>"
#define SHEET_SVG_PART "<rect x='8' y='40' width='80' height='48' fill='#d8d8d8' stroke='#404040'/>"
// A drill above the part: shank and a pointed tip at (48, 36).
#define SHEET_SVG_DRILL                                                                          \
  "<path d='M42 4 L54 4 L54 28 L48 36 L42 28 Z' fill='#b0c4de' stroke='black'/>"
#define SHEET_SVG_CLOSE "</svg>"
// A hole in the part below the tool.
#define SHEET_SVG_HOLE "<rect x='42' y='40' width='12' height='40' fill='white' stroke='black'/>"
// A tap: shank and a threaded body down to (48, 36).
#define SHEET_SVG_TAP                                                                            \
  "<path d='M43 4 L53 4 L53 36 L43 36 Z' fill='#b0c4de' stroke='black'/>"                        \
  "<path d='M43 24 L53 21 M43 28 L53 25 M43 32 L53 29' stroke='black'/>"
// A boring bar with its insert to the right at (56, 36).
#define SHEET_SVG_BAR "<path d='M44 4 L50 4 L50 32 L56 32 L56 36 L44 36 Z' fill='#b0c4de' stroke='black'/>"
// A back-boring bar: the insert on the top of its foot, under the part.
#define SHEET_SVG_BACK_BAR "<path d='M45 4 L51 4 L51 92 L60 92 L60 86 L45 86' fill='#b0c4de' stroke='black'/>"
// Transfer moves between two holes: at the skim distance just above the part, or at the
// clearance plane high above it (blue), and the feed down (red).
#define SHEET_SVG_SKIM "<path d='M20 34 L76 34' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
#define SHEET_SVG_CLEARANCE                                                                      \
  "<path d='M20 34 L20 6 L76 6 L76 34' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
// Holes on a plate seen from above, numbered by the order they are visited.
#define SHEET_SVG_PLATE "<rect x='4' y='4' width='88' height='88' fill='#d8d8d8' stroke='#404040'/>"
#define SHEET_SVG_HOLES                                                                          \
  "<g fill='white' stroke='black'><circle cx='24' cy='72' r='6'/><circle cx='48' cy='72' r='6'/>"  \
  "<circle cx='72' cy='72' r='6'/><circle cx='24' cy='24' r='6'/><circle cx='48' cy='24' r='6'/>"  \
  "<circle cx='72' cy='24' r='6'/></g>"

struct Picture {
  int number;
  const char *svg;
};

const Picture kPictures[] = {
    {SHEET_PICTURE_DEEP_DRILL,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_DRILL
     // the hole and the pecks: down, back out to the top, down deeper
     "<rect x='42' y='40' width='12' height='40' fill='white' stroke='black'/>"
     "<path d='M66 40 L66 56 M72 40 L72 68 M78 40 L78 80' stroke='#c00000' stroke-width='2'/>"
     "<path d='M62 52 L66 56 L70 52 M68 64 L72 68 L76 64 M74 76 L78 80 L82 76' fill='none' stroke='#c00000'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_BREAK_CHIP,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_DRILL
     // the hole and short steps with small retracts
     "<rect x='42' y='40' width='12' height='40' fill='white' stroke='black'/>"
     "<path d='M70 40 L70 54 L74 50 L74 66 L78 62 L78 80' fill='none' stroke='#c00000' stroke-width='2'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_COUNTERSINK,
     SHEET_SVG_OPEN SHEET_SVG_PART
     // a countersink tool and the cone it leaves, its diameter marked
     "<path d='M42 4 L54 4 L54 22 L60 22 L48 36 L36 22 L42 22 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M30 40 L48 58 L66 40' fill='white' stroke='black'/>"
     "<path d='M30 34 L66 34 M30 31 L30 37 M66 31 L66 37' stroke='#c00000' stroke-width='2'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_STANDARD_DRILL,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_DRILL
     // one feed straight to the depth
     "<rect x='42' y='40' width='12' height='40' fill='white' stroke='black'/>"
     "<path d='M72 40 L72 80' stroke='#c00000' stroke-width='2'/>"
     "<path d='M68 76 L72 80 L76 76' fill='none' stroke='#c00000' stroke-width='2'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_BORE,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_BAR
     "<rect x='40' y='40' width='18' height='40' fill='white' stroke='black'/>"
     "<path d='M72 40 L72 80' stroke='#c00000' stroke-width='2'/>" SHEET_SVG_CLOSE},
    {SHEET_PICTURE_DRILL_SKIM, SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_DRILL SHEET_SVG_SKIM SHEET_SVG_CLOSE},
    {SHEET_PICTURE_DRILL_CLEARANCE,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_DRILL SHEET_SVG_CLEARANCE SHEET_SVG_CLOSE},
    {SHEET_PICTURE_TAP_SKIM, SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_TAP SHEET_SVG_SKIM SHEET_SVG_CLOSE},
    {SHEET_PICTURE_TAP_CLEARANCE,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_TAP SHEET_SVG_CLEARANCE SHEET_SVG_CLOSE},
    {SHEET_PICTURE_BORE_SKIM, SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_BAR SHEET_SVG_SKIM SHEET_SVG_CLOSE},
    {SHEET_PICTURE_BORE_CLEARANCE,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_BAR SHEET_SVG_CLEARANCE SHEET_SVG_CLOSE},
    {SHEET_PICTURE_BACK_BORE_CLEARANCE,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_BACK_BAR SHEET_SVG_CLEARANCE SHEET_SVG_CLOSE},
    {SHEET_PICTURE_REVERSE_BORE,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_BACK_BAR
     // the cut goes up from the underside
     "<path d='M72 86 L72 60' stroke='#c00000' stroke-width='2'/>"
     "<path d='M68 64 L72 60 L76 64' fill='none' stroke='#c00000' stroke-width='2'/>" SHEET_SVG_CLOSE},
    {SHEET_PICTURE_BACK_BORE_SKIM,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_BACK_BAR SHEET_SVG_SKIM SHEET_SVG_CLOSE},
    {SHEET_PICTURE_TAP,
     SHEET_SVG_OPEN SHEET_SVG_PART SHEET_SVG_HOLE SHEET_SVG_TAP
     // in to the depth and back out
     "<path d='M68 40 L68 80 M76 80 L76 40' stroke='#c00000' stroke-width='2'/>" SHEET_SVG_CLOSE},
    {SHEET_PICTURE_SORT_LOW_ZIG,
     SHEET_SVG_OPEN SHEET_SVG_PLATE SHEET_SVG_HOLES
     "<path d='M24 72 L72 72 M24 24 L72 24 M72 72 L24 24' fill='none' stroke='#c00000' stroke-width='2'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_SORT_LOW_ZIGZAG,
     SHEET_SVG_OPEN SHEET_SVG_PLATE SHEET_SVG_HOLES
     "<path d='M24 72 L72 72 L72 24 L24 24' fill='none' stroke='#c00000' stroke-width='2'/>" SHEET_SVG_CLOSE},
    {SHEET_PICTURE_SORT_HIGH_ZIGZAG,
     SHEET_SVG_OPEN SHEET_SVG_PLATE SHEET_SVG_HOLES
     "<path d='M24 24 L72 24 L72 72 L24 72' fill='none' stroke='#c00000' stroke-width='2'/>" SHEET_SVG_CLOSE},
    {SHEET_PICTURE_SORT_OFF,
     SHEET_SVG_OPEN SHEET_SVG_PLATE SHEET_SVG_HOLES
     "<path d='M48 72 L24 24 L72 72 L48 24 L24 72' fill='none' stroke='#808080' stroke-width='2'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_SORT_HIGH_ZIG,
     SHEET_SVG_OPEN SHEET_SVG_PLATE SHEET_SVG_HOLES
     "<path d='M24 24 L72 24 M24 72 L72 72 M72 24 L24 72' fill='none' stroke='#c00000' stroke-width='2'/>"
     SHEET_SVG_CLOSE},
    {SHEET_PICTURE_PICK,
     "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
     // cross hairs on a point, and the arrow that picks it
     "<circle cx='9' cy='9' r='5' fill='none' stroke='black'/>"
     "<path d='M9 1 L9 17 M1 9 L17 9' stroke='black'/>"
     "<path d='M12 12 L22 18 L17 19 L20 23 L18 24 L15 20 L12 23 Z' fill='#c00000' stroke='black'/>"
     SHEET_SVG_CLOSE},
};

}  // namespace

const char *SheetPictureSvg(int number) {
  for (const Picture &p : kPictures) {
    if (p.number == number) return p.svg;
  }
  if (const char *svg = TurnSheetPictureSvg(number)) return svg;
  // The turning set-up dialogs keep their drawings beside them.
  return TurnSetupPictureSvg(number);
}

std::vector<int> SheetPictureNumbers() {
  std::vector<int> numbers;
  for (const Picture &p : kPictures) numbers.push_back(p.number);
  for (int n : TurnSheetPictureNumbers()) numbers.push_back(n);
  for (int n : TurnSetupPictureNumbers()) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}
