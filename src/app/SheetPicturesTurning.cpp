/*
 * Turning drawings are kept here as SVG text in one constant table, and two functions read it: one
 * finds the text for a number, the other lists the numbers in ascending order. The macros ahead of
 * the table are string pieces for the shared background, which the compiler joins with an entry's
 * own paths into a single literal. Nothing is built, cached or changed at run time, so the
 * functions can be called in any order. A new drawing needs just a new table row, because lookup
 * and list both follow from it.
 */
#include "app/SheetPicturesTurning.h"

#include <algorithm>

namespace {
// One frame for all: a 96 by 96 view, the part's half section grey above the dash-dot centre
// line, the stock dashed, the insert blue; cuts red, exits green, transfers blue.
#define TURN_SVG_OPEN "<svg xmlns='http://www.w3.org/2000/svg' width='96' height='96' viewBox='0 0 96 96'>"
// The centre line lies at y 88, and SVG y grows downwards, so a radius in these drawings is 88
// minus y. This piece has to come after the part: the outer and face outlines close along the same
// y 88, and SVG paints later elements over earlier ones. Placed first, the line would vanish under
// the part's solid edge between x 8 and 88 and show just as stubs at the ends. The four in-feed
// drawings, 804 and 808 to 810, leave it out because they show a single thread flank pair close
// up.
#define TURN_SVG_AXIS "<path d='M2 88 L94 88' stroke='black' stroke-dasharray='8 2 2 2'/>"
// A stepped shaft: the surface is at y 46 left of the shoulder at x 46 and at y 60 right of it, so
// the radii are 42 and 28. The paths in the entries are fixed numbers fitted to this outline and
// don't follow it when it changes. In 736, for instance, the passes at y 28, 34 and 40 run on to x
// 12 above the large diameter, while those at y 50 and 55 stop at x 50, four units short of the
// shoulder. Move the shoulder or a surface and those ends must move too.
#define TURN_SVG_OD_PART "<path d='M8 88 L8 46 L46 46 L46 60 L88 60 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
// An open path with no fill: it starts and ends on the part's own corners, (8,46) and (88,60), so
// the part outline closes the shape and the grey stays visible. With its top at y 22, it leaves 24
// units to remove over the large diameter and 38 over the small one. The single cut of 647 runs at
// y 34, halfway between the stock top and the large diameter. Moving a part corner means moving
// the matching end here, or a gap appears between the two outlines.
#define TURN_SVG_OD_STOCK "<path d='M8 46 L8 22 L88 22 L88 60' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
// The insert is parked with its lower edge at y 16, six units above the stock top at y 22, and its
// right corner at x 95 just fits the 96 wide view. The paths of an entry follow this piece, so
// transfers are painted over the insert where they meet it. The drawings tell their two transfers
// apart by height alone: in 646 the link climbs to y 4, above the insert, and in 653 it stays at y
// 20, two units over the stock.
#define TURN_SVG_OD_TOOL "<path d='M84 16 L88 8 L95 8 L91 16 Z' fill='#b0c4de' stroke='black'/>"
// The bore drawings show the wall above an open space: the grey ends at y 70 left of the step at x
// 50 and at y 56 right of it, so the bore radii are 18 and 32, and nothing is filled from there
// down to the centre line. Material is removed upwards here, the reverse of the outer drawings. In
// 738 the pass at y 74 can run to x 12, but those at y 67 and 62 stop at x 54, since further left
// they would enter the grey.
#define TURN_SVG_ID_PART "<path d='M8 12 L88 12 L88 56 L50 56 L50 70 L8 70 Z' fill='#d8d8d8' stroke='#404040'/>"
// One line is enough, as the stock in the bore ends at the same x 8 and 88 as the part. At y 76 it
// leaves 6 units to cut below the narrow section at y 70 and 20 below the wide one at y 56. That
// thin left layer is why the bore passes sit so close together: the single cut of 649 runs at y
// 73, midway between wall and stock line, and a shift of more than 3 units either way would put it
// outside the layer.
#define TURN_SVG_ID_STOCK "<path d='M8 76 L88 76' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
// The bar reaches in from the right edge of the view, between the stock line at y 76 and the
// centre line at y 88, with its cutting corner at (70,76). Unlike the outer insert it stands where
// moves are drawn, so it must come before them. The link of 651 returns along y 84, straight
// across the bar's body between y 80 and 86, and the one of 654 along y 79 crosses its tip. With
// the bar painted last, its blue fill would hide those stretches.
#define TURN_SVG_ID_TOOL "<path d='M95 80 L74 80 L70 76 L70 86 L95 86 Z' fill='#b0c4de' stroke='black'/>"
// A plain block with its finished face at x 64 and its outer surface at y 30, a radius of 58. In
// the face drawings x gives the depth of a pass and y the way it travels, the other way round from
// the outer and bore ones. The passes of 679 stand at x 78, 73 and 68: five units apart, the last
// one four units off the face. They run from y 24, just outside the block, to y 84, just short of
// the centre line.
#define TURN_SVG_FACE_PART "<path d='M8 88 L8 30 L64 30 L64 88 Z' fill='#d8d8d8' stroke='#404040'/>"
// The stock stands 18 units proud of the face, from x 64 to x 82, and its path stays open because
// the part and the centre line complete the shape. Its right edge is the reference for the
// transfers between face passes: the skim link of 652 runs down x 86, four units clear of it, and
// the clearance link of 650 runs at x 93 beside a dotted line marking the plane. If this edge
// moves right, check both links, since they are separate fixed numbers.
#define TURN_SVG_FACE_STOCK "<path d='M64 30 L82 30 L82 88' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
// The same slanted insert as in the outer drawings, two units higher, so its lower edge at y 14
// stays above the paths that begin at y 22 or 24. Its left corner at x 84 is also two units right
// of the stock edge at x 82, which keeps it clear of the stock in both directions. The block is
// lower than the outer stock, at y 30 against y 22, so there is room for the passes to start
// between insert and block.
#define TURN_SVG_FACE_TOOL "<path d='M84 14 L88 6 L95 6 L91 14 Z' fill='#b0c4de' stroke='black'/>"
// Each row must end with the closing tag, because the stored text is a whole SVG document and an
// XML parser rejects one whose root is left open. The compiler can't notice a missing tag: the row
// would still be a valid string, and the fault would show only when the drawing is parsed. Rows
// 769 and 811 spell out their own opening and closing tags, as they are 24 by 24 icons and can't
// use the 96 by 96 frame. These macros ignore the namespace around them and stay defined to the
// end of the translation unit.
#define TURN_SVG_CLOSE "</svg>"

// One row of the table. It is a plain aggregate, so a row is written as a number and a text in
// braces, in the order of the fields. The pieces of a text are joined only when no comma stands
// between them: a stray comma after a piece makes a third initializer, which this two-field struct
// refuses to compile. The unnamed namespace keeps the type private to this translation unit, so
// another source file can have its own struct of the same name.
struct Picture {
  // The lookup key, which has to be unique in the table. Nothing checks this: if a number were
  // entered twice, the lookup would return the earlier row for good, the later drawing could not
  // be reached, and the number list would hold the number twice. Values need not be consecutive.
  // There is no row for 635, 640 or 643, for example, although their neighbours have one.
  int number;
  // Points to a string literal, which lives as long as the program, so nobody frees it and it must
  // not be written to. Attributes use single quotes so that the C++ literal needs no escapes.
  // Arrowheads are separate paths with the tip as the middle point: in 647 the cut ends at (18,34)
  // and its head runs (23,37), (18,34), (23,31). Turning a pass round therefore means moving the
  // head to the other end as well, since reversing the points of a solid line changes nothing on
  // screen.
  const char *svg;
};

// Rows may stand in any order, and they aren't sorted: the numbers climb from 637 to 811, start
// again at 634 up to 810, and again at 687 up to 784. Groove rows repeat their outline in full, so
// a change to a groove's shape must be made in each of them. The groove roughing moves in the bore
// mirror the outer ones about y 48, y becoming 96 minus y: the plunge of 687 from y 20 to 59 is
// the one of 690 from y 76 to 37.
const Picture kPictures[] = {
    // the entry move into an outer pass and the exit move out of it
    {637, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M88 26 L80 34' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M86 33 L80 34 L81 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M80 34 L20 34' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M20 34 L12 26' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M13 32 L12 26 L18 27' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // the entry move onto the face and the exit move off it
    {638, TURN_SVG_OPEN TURN_SVG_FACE_PART TURN_SVG_FACE_STOCK TURN_SVG_AXIS TURN_SVG_FACE_TOOL
     "<path d='M86 22 L74 30' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M80 30 L74 30 L76 25' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M74 30 L74 78' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M74 78 L86 84' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M83 79 L86 84 L80 84' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // the entry move into a pass in the bore and the exit move out of it
    {645, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M86 66 L78 73' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M84 72 L78 73 L80 67' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M78 73 L20 73' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M20 73 L14 66' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M15 72 L14 66 L20 68' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // between outer passes by the clearance plane
    {646, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M4 4 L92 4' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M84 28 L12 28' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M84 36 L12 36' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M12 28 L12 4 L84 4 L84 36' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M87 31 L84 36 L81 31' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // the outer diameter cut from outside, along the axis
    {647, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M78 34 L18 34' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M23 37 L18 34 L23 31' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // the face cut from outside towards the centre
    {648, TURN_SVG_OPEN TURN_SVG_FACE_PART TURN_SVG_FACE_STOCK TURN_SVG_AXIS TURN_SVG_FACE_TOOL
     "<path d='M74 22 L74 82' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M77 77 L74 82 L71 77' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // the inner diameter cut from inside the bore
    {649, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M62 73 L14 73' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M19 76 L14 73 L19 70' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // between face passes by the clearance plane
    {650, TURN_SVG_OPEN TURN_SVG_FACE_PART TURN_SVG_FACE_STOCK TURN_SVG_AXIS TURN_SVG_FACE_TOOL
     "<path d='M93 2 L93 94' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M78 24 L78 84' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M72 24 L72 84' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M78 84 L93 84 L93 22 L72 24' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M77 27 L72 24 L77 21' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // between passes in the bore by the clearance plane
    {651, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M94 2 L94 94' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M84 74 L12 74' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M84 67 L54 67' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M12 74 L12 84 L94 84 L94 67 L84 67' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M89 70 L84 67 L89 64' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // between face passes at the skim distance
    {652, TURN_SVG_OPEN TURN_SVG_FACE_PART TURN_SVG_FACE_STOCK TURN_SVG_AXIS TURN_SVG_FACE_TOOL
     "<path d='M78 24 L78 84' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M72 24 L72 84' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M78 84 L86 84 L86 22 L72 24' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M77 26 L72 24 L77 20' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // between outer passes at the skim distance
    {653, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M84 28 L12 28' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M84 36 L12 36' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M12 28 L12 20 L84 20 L84 36' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M87 31 L84 36 L81 31' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // between passes in the bore at the skim distance
    {654, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M84 74 L12 74' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M84 67 L54 67' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M12 74 L12 79 L84 79 L84 67' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M81 72 L84 67 L87 72' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // passes offset from the outer profile, every pass the same way
    {677, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M84 42 L55 42 L55 28 L12 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 31 L12 28 L17 25' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 48 L52 48 L52 34 L12 34' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 37 L12 34 L17 31' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 54 L49 54 L49 40 L12 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 43 L12 40 L17 37' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // passes offset from the bore's profile, every pass the same way
    {678, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M84 60 L48 60 L48 74 L12 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 77 L12 74 L17 71' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 60 L46 60 L46 73 L12 73' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 76 L12 73 L17 70' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // passes down the face, every pass the same way
    {679, TURN_SVG_OPEN TURN_SVG_FACE_PART TURN_SVG_FACE_STOCK TURN_SVG_AXIS TURN_SVG_FACE_TOOL
     "<path d='M78 24 L78 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M81 79 L78 84 L75 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M73 24 L73 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M76 79 L73 84 L70 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M68 24 L68 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M71 79 L68 84 L65 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // passes down the face, alternate passes reversed
    {680, TURN_SVG_OPEN TURN_SVG_FACE_PART TURN_SVG_FACE_STOCK TURN_SVG_AXIS TURN_SVG_FACE_TOOL
     "<path d='M78 24 L78 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M81 79 L78 84 L75 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M73 84 L73 24' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M70 29 L73 24 L76 29' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M68 24 L68 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M71 79 L68 84 L65 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // passes offset from the bore's profile, alternate passes reversed
    {681, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M84 60 L48 60 L48 74 L12 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 77 L12 74 L17 71' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M12 73 L46 73 L46 60 L84 60' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M79 57 L84 60 L79 63' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // passes offset from the outer profile, alternate passes reversed
    {682, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M84 42 L55 42 L55 28 L12 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 31 L12 28 L17 25' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M12 34 L52 34 L52 48 L84 48' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M79 45 L84 48 L79 51' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 54 L49 54 L49 40 L12 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 43 L12 40 L17 37' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // linear passes along the outer diameter, every pass the same way
    {736, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M84 28 L12 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 31 L12 28 L17 25' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 34 L12 34' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 37 L12 34 L17 31' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 40 L12 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 43 L12 40 L17 37' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 50 L50 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M55 53 L50 50 L55 47' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 55 L50 55' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M55 58 L50 55 L55 52' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // linear passes along the outer diameter, alternate passes reversed
    {737, TURN_SVG_OPEN TURN_SVG_OD_PART TURN_SVG_OD_STOCK TURN_SVG_AXIS TURN_SVG_OD_TOOL
     "<path d='M84 28 L12 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 31 L12 28 L17 25' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M12 34 L84 34' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M79 31 L84 34 L79 37' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 40 L12 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 43 L12 40 L17 37' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M50 50 L84 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M79 47 L84 50 L79 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 55 L50 55' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M55 58 L50 55 L55 52' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // linear passes in the bore, every pass the same way
    {738, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M84 74 L12 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 77 L12 74 L17 71' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 67 L54 67' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M59 70 L54 67 L59 64' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 62 L54 62' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M59 65 L54 62 L59 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // linear passes in the bore, alternate passes reversed
    {739, TURN_SVG_OPEN TURN_SVG_ID_PART TURN_SVG_ID_STOCK TURN_SVG_AXIS TURN_SVG_ID_TOOL
     "<path d='M84 74 L12 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M17 77 L12 74 L17 71' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M54 67 L84 67' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M79 64 L84 67 L79 70' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M84 62 L54 62' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M59 65 L54 62 L59 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // the pick buttons' icon: two corners of a box picked
    {769,
     "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
     "<rect x='3' y='5' width='14' height='12' fill='none' stroke='black' stroke-dasharray='2 1'/>"
     "<circle cx='3' cy='17' r='2' fill='#c00000'/>"
     "<circle cx='17' cy='5' r='2' fill='#c00000'/>"
     "<path d='M14 14 L22 19 L18 20 L21 23 L19 24 L16 21 L14 23 Z' fill='#c00000' stroke='black'/>"
     "</svg>"
    },
    // the pick buttons' icon: a start and an end point picked
    {811,
     "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
     "<path d='M3 17 L17 5' stroke='black'/>"
     "<circle cx='3' cy='17' r='2' fill='#c00000'/>"
     "<circle cx='17' cy='5' r='2' fill='#c00000'/>"
     "<path d='M14 14 L22 19 L18 20 L21 23 L19 24 L16 21 L14 23 Z' fill='#c00000' stroke='black'/>"
     "</svg>"
    },
    // finishing passes along the outer profile, every pass the same way
    {634, TURN_SVG_OPEN
     TURN_SVG_OD_PART
     TURN_SVG_OD_STOCK
     TURN_SVG_AXIS
     TURN_SVG_OD_TOOL
     "<path d='M88 56 L50 56 L50 42 L8 42' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M13 39 L8 42 L13 45' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M88 52 L54 52 L54 38 L8 38' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M13 35 L8 38 L13 41' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // finishing passes along the outer profile, alternate passes reversed
    {636, TURN_SVG_OPEN
     TURN_SVG_OD_PART
     TURN_SVG_OD_STOCK
     TURN_SVG_AXIS
     TURN_SVG_OD_TOOL
     "<path d='M88 56 L50 56 L50 42 L8 42' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M13 39 L8 42 L13 45' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M8 38 L54 38 L54 52 L88 52' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M83 49 L88 52 L83 55' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // finishing passes down the face, every pass the same way
    {639, TURN_SVG_OPEN
     TURN_SVG_FACE_PART
     TURN_SVG_FACE_STOCK
     TURN_SVG_AXIS
     TURN_SVG_FACE_TOOL
     "<path d='M68 24 L68 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M65 79 L68 84 L71 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M74 24 L74 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M71 79 L74 84 L77 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // finishing passes down the face, alternate passes reversed
    {641, TURN_SVG_OPEN
     TURN_SVG_FACE_PART
     TURN_SVG_FACE_STOCK
     TURN_SVG_AXIS
     TURN_SVG_FACE_TOOL
     "<path d='M68 24 L68 84' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M65 79 L68 84 L71 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M74 84 L74 24' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M71 29 L74 24 L77 29' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // finishing passes along the bore, every pass the same way
    {642, TURN_SVG_OPEN
     TURN_SVG_ID_PART
     TURN_SVG_ID_STOCK
     TURN_SVG_AXIS
     TURN_SVG_ID_TOOL
     "<path d='M88 60 L46 60 L46 74 L10 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M15 71 L10 74 L15 77' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M88 64 L42 64 L42 80 L10 80' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M15 77 L10 80 L15 83' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // finishing passes along the bore, alternate passes reversed
    {644, TURN_SVG_OPEN
     TURN_SVG_ID_PART
     TURN_SVG_ID_STOCK
     TURN_SVG_AXIS
     TURN_SVG_ID_TOOL
     "<path d='M88 60 L46 60 L46 74 L10 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M15 71 L10 74 L15 77' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M10 80 L42 80 L42 64 L88 64' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M83 61 L88 64 L83 67' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // an outer thread: the teeth on the diameter, the threading insert above
    {700, TURN_SVG_OPEN
     "<path d='M8 88 L8 30 L16 30 L20 38 L24 30 L28 38 L32 30 L36 38 L40 30 L44 38 L48 30 L52 38 L56 30 L60 38 L64 30 L88 30 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M70 12 L74 22 L78 12 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M74 24 L14 24' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M19 21 L14 24 L19 27' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing in the outer diameter, every plunge from outside
    {701, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M42 22 L42 58' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M39 53 L42 58 L45 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M49 22 L49 58' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M46 53 L49 58 L52 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M56 22 L56 58' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M53 53 L56 58 L59 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing in the bore, every plunge from the axis side
    {704, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M42 76 L42 38' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M39 43 L42 38 L45 43' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M49 76 L49 38' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M46 43 L49 38 L52 43' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M56 76 L56 38' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M53 43 L56 38 L59 43' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing in the face, every plunge along the axis
    {710, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M80 50 L44 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M49 47 L44 50 L49 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M80 56 L44 56' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M49 53 L44 56 L49 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M80 62 L44 62' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M49 59 L44 62 L49 65' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // an inner thread: the teeth in the bore, the threading insert below
    {725, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L64 60 L60 52 L56 60 L52 52 L48 60 L44 52 L40 60 L36 52 L32 60 L28 52 L24 60 L20 52 L16 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M70 78 L74 68 L78 78 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M74 66 L14 66' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M19 63 L14 66 L19 69' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // a thread on the face: the teeth across the face
    {726, TURN_SVG_OPEN
     "<path d='M8 88 L8 20 L60 20 L52 26 L60 32 L52 38 L60 44 L52 50 L60 56 L52 62 L60 68 L52 74 L60 80 L60 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M78 14 L68 18 L78 22 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M66 18 L66 82' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M63 77 L66 82 L69 77' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // parting off: the blade cuts down at the part-off position and leaves the stub
    {768, TURN_SVG_OPEN
     "<path d='M8 88 L8 30 L44 30 L44 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     "<path d='M54 88 L54 30 L88 30 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M45 4 L53 4 L53 20 L49 24 L45 20 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M49 26 L49 74' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M46 69 L49 74 L52 69' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M44 80 L54 80' stroke='#0050c0'/>"
     TURN_SVG_CLOSE},
    // groove roughing in the outer diameter, cutting across both ways
    {770, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M40 22 L40 46' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M37 41 L40 46 L43 41' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M40 50 L58 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M53 47 L58 50 L53 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M58 56 L40 56' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M45 53 L40 56 L45 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing in the face, cutting across both ways
    {771, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M80 48 L56 48' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M61 45 L56 48 L61 51' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M50 48 L50 64' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M47 59 L50 64 L53 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M44 64 L44 48' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M41 53 L44 48 L47 53' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing in the bore, cutting across both ways
    {772, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M40 76 L40 52' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M37 57 L40 52 L43 57' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M40 48 L58 48' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M53 45 L58 48 L53 51' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M58 40 L40 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M45 37 L40 40 L45 43' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing in the outer diameter, every pass the same way
    {785, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M32 30 L32 66 L66 66 L66 30' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M63 35 L66 30 L69 35' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M28 30 L28 70 L70 70 L70 30' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M67 35 L70 30 L73 35' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing in the outer diameter, alternate passes reversed
    {786, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M32 30 L32 66 L66 66 L66 30' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M63 35 L66 30 L69 35' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M70 30 L70 70 L28 70 L28 30' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M25 35 L28 30 L31 35' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing in the face, every pass the same way
    {787, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M78 40 L36 40 L36 72 L78 72' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M73 69 L78 72 L73 75' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M78 36 L32 36 L32 76 L78 76' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M73 73 L78 76 L73 79' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing in the face, alternate passes reversed
    {788, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M78 40 L36 40 L36 72 L78 72' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M73 69 L78 72 L73 75' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M78 76 L32 76 L32 36 L78 36' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M73 33 L78 36 L73 39' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing in the bore, every pass the same way
    {789, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M32 66 L32 30 L66 30 L66 66' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M63 61 L66 66 L69 61' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M28 66 L28 26 L70 26 L70 66' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M67 61 L70 66 L73 61' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing in the bore, alternate passes reversed
    {791, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M32 66 L32 30 L66 30 L66 66' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M63 61 L66 66 L69 61' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M70 66 L70 26 L28 26 L28 66' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M25 61 L28 66 L31 61' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // in-feed along one flank, each pass the same cut volume: the passes closer as they go deeper
    {804, TURN_SVG_OPEN
     "<path d='M8 20 L30 20 L48 76 L66 20 L88 20 L88 8 L8 8 Z' fill='#ffffff' stroke='#404040'/>"
     "<path d='M30 20 L48 76 L66 20' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
     "<path d='M30 20 L48 20' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M36 38 L60 38' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M40 50 L56 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M43 59 L53 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M45 65 L51 65' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M50 62 L45 65 L50 68' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // in-feed on both flanks in turn, each pass the same cut volume
    {808, TURN_SVG_OPEN
     "<path d='M8 20 L30 20 L48 76 L66 20 L88 20 L88 8 L8 8 Z' fill='#ffffff' stroke='#404040'/>"
     "<path d='M30 20 L48 76 L66 20' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
     "<path d='M30 20 L48 20' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M36 38 L60 38' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M40 50 L56 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M43 59 L53 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M45 65 L51 65' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M48 30 L40 44' fill='none' stroke='#008000' stroke-width='2'/>"
     "<path d='M52 44 L46 56' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // in-feed along one flank, each pass the same depth
    {809, TURN_SVG_OPEN
     "<path d='M8 20 L30 20 L48 76 L66 20 L88 20 L88 8 L8 8 Z' fill='#ffffff' stroke='#404040'/>"
     "<path d='M30 20 L48 76 L66 20' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
     "<path d='M30 20 L48 20' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M33 30 L63 30' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M37 40 L59 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M40 50 L56 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M43 60 L53 60' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M48 57 L43 60 L48 63' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // in-feed on both flanks in turn, each pass the same depth
    {810, TURN_SVG_OPEN
     "<path d='M8 20 L30 20 L48 76 L66 20 L88 20 L88 8 L8 8 Z' fill='#ffffff' stroke='#404040'/>"
     "<path d='M30 20 L48 76 L66 20' fill='none' stroke='#404040' stroke-dasharray='3 2'/>"
     "<path d='M30 20 L48 20' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M33 30 L63 30' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M37 40 L59 40' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M40 50 L56 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M43 60 L53 60' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M48 26 L38 36' fill='none' stroke='#008000' stroke-width='2'/>"
     "<path d='M52 46 L44 56' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: the plunge in the outer diameter
    {687, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M49 20 L49 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M46 54 L49 59 L52 54' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: the plunge in the bore
    {690, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M49 76 L49 37' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M52 42 L49 37 L46 42' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: the entry move, the plunge and the exit move in the outer diameter
    {693, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M23 13 L44 33' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M38 32 L44 33 L42 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M44 33 L44 59' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M44 33 L65 13' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M63 18 L65 13 L59 14' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: the entry move, the plunge and the exit move in the bore
    {694, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M23 83 L44 63' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M42 68 L44 63 L38 64' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M44 63 L44 37' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M44 63 L65 83' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M59 82 L65 83 L63 78' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: between plunges by the clearance plane in the outer diameter
    {695, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M5 6 L93 6' fill='none' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M42 33 L42 59' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M53 33 L53 59' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M42 33 L42 6 L53 6 L53 33' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M50 28 L53 33 L56 28' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: between plunges at the skim distance in the outer diameter
    {696, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M42 33 L42 59' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M53 33 L53 59' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M42 33 L42 27 L53 27 L53 33' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M50 28 L53 33 L56 28' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: between plunges by the clearance plane in the bore
    {697, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M5 90 L93 90' fill='none' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M42 63 L42 37' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M53 63 L53 37' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M42 63 L42 90 L53 90 L53 63' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M56 68 L53 63 L50 68' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: between plunges at the skim distance in the bore
    {698, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M42 63 L42 37' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M53 63 L53 37' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M42 63 L42 69 L53 69 L53 63' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M56 68 L53 63 L50 68' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: the plunge in the face
    {707, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M82 56 L43 56' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M48 53 L43 56 L48 59' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: between plunges by the clearance plane in the face
    {713, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M96 15 L96 97' fill='none' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M69 50 L43 50' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 60 L43 60' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 50 L96 50 L96 60 L69 60' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M74 57 L69 60 L74 63' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: between plunges at the skim distance in the face
    {714, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M69 50 L43 50' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 60 L43 60' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 50 L75 50 L75 60 L69 60' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M74 57 L69 60 L74 63' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove roughing: the entry move, the plunge and the exit move in the face
    {724, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M89 32 L69 51' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M70 46 L69 51 L74 50' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M69 51 L43 51' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 51 L89 70' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M84 69 L89 70 L88 65' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: the entry move, the pass along the walls and the exit move in the outer diameter
    {773, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M23 13 L38 33' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M33 31 L38 33 L38 28' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M38 33 L38 60 L60 60 L60 33' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M60 33 L75 13' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M74 18 L75 13 L70 15' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: back to the next pass at the skim distance in the outer diameter
    {774, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M38 33 L38 60 L60 60 L60 33' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M41 33 L41 57 L57 57 L57 33' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M60 33 L60 27 L41 27 L41 33' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M38 28 L41 33 L44 28' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: back to the next pass by the clearance plane in the outer diameter
    {775, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M5 6 L93 6' fill='none' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M38 33 L38 60 L60 60 L60 33' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M41 33 L41 57 L57 57 L57 33' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M60 33 L60 6 L41 6 L41 33' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M38 28 L41 33 L44 28' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: down one wall, across the bottom, up the other in the outer diameter
    {776, TURN_SVG_OPEN
     "<path d='M8 88 L8 36 L36 36 L36 62 L62 62 L62 36 L88 36 L88 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M44 4 L44 16 L54 16 L54 4 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M38 20 L38 60 L60 60 L60 33 L60 20' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M63 25 L60 20 L57 25' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: down one wall, across the bottom, up the other in the bore
    {777, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M38 76 L38 36 L60 36 L60 63 L60 76' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M57 71 L60 76 L63 71' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: back to the next pass by the clearance plane in the bore
    {778, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M5 90 L93 90' fill='none' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M38 63 L38 36 L60 36 L60 63' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M41 63 L41 39 L57 39 L57 63' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M60 63 L60 90 L41 90 L41 63' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M44 68 L41 63 L38 68' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: back to the next pass at the skim distance in the bore
    {779, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M38 63 L38 36 L60 36 L60 63' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M41 63 L41 39 L57 39 L57 63' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M60 63 L60 69 L41 69 L41 63' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M44 68 L41 63 L38 68' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: the entry move, the pass along the walls and the exit move in the bore
    {780, TURN_SVG_OPEN
     "<path d='M8 12 L88 12 L88 60 L62 60 L62 34 L36 34 L36 60 L8 60 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M95 74 L54 74 L54 82 L95 82 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M23 83 L38 63' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M38 68 L38 63 L33 65' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M38 63 L38 36 L60 36 L60 63' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M60 63 L75 83' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M70 81 L75 83 L74 78' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: down one wall, across the bottom, up the other in the face
    {781, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M82 46 L42 46 L42 66 L69 66 L82 66' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M77 69 L82 66 L77 63' fill='none' stroke='#c00000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: back to the next pass by the clearance plane in the face
    {782, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M96 15 L96 97' fill='none' stroke='#0050c0' stroke-dasharray='1 2'/>"
     "<path d='M69 46 L42 46 L42 66 L69 66' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 48 L45 48 L45 64 L69 64' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 66 L96 66 L96 48 L69 48' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M74 45 L69 48 L74 51' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: back to the next pass at the skim distance in the face
    {783, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M69 46 L42 46 L42 66 L69 66' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 48 L45 48 L45 64 L69 64' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 66 L75 66 L75 48 L69 48' fill='none' stroke='#0050c0' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M74 45 L69 48 L74 51' fill='none' stroke='#0050c0' stroke-width='2'/>"
     TURN_SVG_CLOSE},
    // groove finishing: the entry move, the pass along the walls and the exit move in the face
    {784, TURN_SVG_OPEN
     "<path d='M8 88 L8 24 L66 24 L66 44 L40 44 L40 68 L66 68 L66 88 Z' fill='#d8d8d8' stroke='#404040'/>"
     TURN_SVG_AXIS
     "<path d='M84 52 L94 52 L94 60 L84 60 Z' fill='#b0c4de' stroke='black'/>"
     "<path d='M89 32 L69 46' fill='none' stroke='#c00000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M71 41 L69 46 L74 46' fill='none' stroke='#c00000' stroke-width='2'/>"
     "<path d='M69 46 L42 46 L42 66 L69 66' fill='none' stroke='black' stroke-width='2'/>"
     "<path d='M69 66 L89 80' fill='none' stroke='#008000' stroke-width='2' stroke-dasharray='4 2'/>"
     "<path d='M84 80 L89 80 L87 75' fill='none' stroke='#008000' stroke-width='2'/>"
     TURN_SVG_CLOSE},
};

}  // namespace

// Returns the stored pointer itself, so a call allocates nothing, and the text stays valid until
// the program ends, however many other calls follow. The caller must neither free nor alter it.
// Asking for 647 gives the outer cut as a complete document ready for an SVG parser, while 635
// gives null, so a caller has to test the result before using it as a string. The table holds
// nothing but constants, so it is ready even for calls made while other globals are still being
// initialized.
const char *TurnSheetPictureSvg(int number) {
  // A straight walk through the table, because its rows aren't in number order. A binary search
  // would go wrong here: 634 is the lowest number, yet its row comes after the one for 811. An
  // unknown number costs a full pass over the rows, which is just a few dozen integer comparisons,
  // as the texts themselves are not touched. The reference avoids copying a row at each step.
  for (const Picture &p : kPictures) {
    // Only an exact match counts; there is no nearest or default drawing. The walk stops at the
    // first hit, so asking for 637 ends at the first row, and 784 is found at the last one.
    if (p.number == number) return p.svg;
  }
  // Reached when no row matched, which is an ordinary answer and not an error. Zero, negative
  // numbers and those in the gaps end here alike, so the caller need not check the range
  // beforehand. The numbers named in SheetPictures.h also give null, as the highest of them is 585
  // and the lowest row in this table is 634.
  return nullptr;
}

// Builds the list from the same table that the lookup reads, so a number in the result is sure to
// have a drawing, and a new row appears here without further work. The vector is made afresh on
// each call and belongs to the caller, who may change it without affecting the table or later
// calls. A caller that needs the list often can keep the first result, since the table can't
// change while the program runs.
std::vector<int> TurnSheetPictureNumbers() {
  // Starts empty and grows as numbers are added. Should memory run out, the exception leaves this
  // function and the partly filled vector is released on the way.
  std::vector<int> numbers;
  // Takes the numbers in table order, so at this point the list begins 637, 638, 645 and has 634
  // well behind 811. Only the number is copied; the drawing is left for the lookup to fetch.
  // Nothing is filtered out, so a number entered in two rows would be added twice.
  for (const Picture &p : kPictures) numbers.push_back(p.number);
  // Needed because the table consists of several ascending runs and not a single one. After it the
  // list begins 634, 636, 637, 638, 639, 641 and ends with 811, so it can be merged with another
  // ascending list or searched by halves. Sorting here lets new rows go wherever they fit best by
  // subject. Equal numbers would end up side by side but both remain, so the result is strictly
  // ascending only while the numbers in the table are unique.
  std::sort(numbers.begin(), numbers.end());
  // The local vector is handed over by move or built directly in the caller's place, so returning
  // it by value doesn't copy the numbers again.
  return numbers;
}
