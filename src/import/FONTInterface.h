#pragma once
// Text to curves: the outlines of a string's characters in a TrueType font (FreeType, the face
// found through fontconfig), scaled so that a capital M is as high as the requested height, laid
// out as one line or as a paragraph of lines or columns, placed by a justification code, rotated
// about the origin and appended to a CurveSet as closed traces, one per glyph contour. Glyphs
// are worked in the units of a font whose cell (ascent + descent) is 576 units high; a blank
// advances the pen by 192 of them. Stateless between calls.

#include <cstddef>
#include <string>

#include "core/bs.h"

struct CurveSet;

// Layout kinds of a request.
enum TextCurveKind : int {
  TEXT_KIND_NONE = 0,        // no curves
  TEXT_KIND_LINE = 1,        // one line (TEXT)
  TEXT_KIND_PARAGRAPH = 2,   // lines or columns (MTEXT, the text command)
  TEXT_KIND_RLINE = 3,       // one line (RTEXT)
};

// Font, size, layout and placement of one text. The caller owns it; fill it with
// FONTInterfaceInitTextRequest first.
struct TextCurveRequest {
  int kind = 0;
  std::string faceName = "Arial";   // at most 31 characters reach the font lookup
  int bold = 0;                     // not 0: the heaviest face (weight 900)
  int italic = 0;
  int charset = 0;                  // read from MTEXT codes; the font does not use it
  int pitch = 14;                   // read from MTEXT codes; the font does not use it
  int underline = 0;                // kept; outlines carry no underline
  Point3 origin{0, 0, 0};           // insertion point
  Point3 direction{0, 0, 0};        // MTEXT direction; the layout does not use it
  double height = 0.2;              // height of a capital M
  double boxWidth = 1.0;            // paragraph box width (justification of lines)
  double columnLimit = 0.2;         // column length limit and box height of columns
  double lineLimit = 1.0;           // line length limit; 0 (within 1e-6): no wrapping
  std::string styleName = "Standard";
  double rotation = 0;              // radians about Z through the origin
  double lineSpacing = 1.0;         // lines lie (lineSpacing + 1) x height apart
  int lineSpacingStyle = 0;
  int flow = 0;                     // 0, 1: lines; 2, 3: columns
  int justification = 0;            // 0 top left .. 8 bottom right, row by row
  int styleFlag = 0;
  int aligned = 0;
  int fit = 0;
  double extra1 = 0, extra2 = 0;

  ~TextCurveRequest();   // frees the face and style names
};

// Sets the defaults above; nothing for null.
void FONTInterfaceInitTextRequest(TextCurveRequest *request);

// Replaces request->faceName by the family of the installed font whose file is named fontFile
// (the last path component, compared ignoring case), cut by FONTInterfaceCutFaceName; unchanged
// when no installed font has that file. ST_OK; ST_NULL_REF for a null request.
int FONTInterfaceFaceNameOfFile(std::string fontFile, TextCurveRequest *request);

// Cuts a face name made of a name, blanks and a parenthesised remark ("Name (Remark)") to the
// name alone: the text before the first "(" with trailing blanks removed, when that leaves a name.
void FONTInterfaceCutFaceName(std::string *faceName);

// Appends the contour traces of text (UTF-8; invalid bytes taken as Latin-1) to curves, in the
// face fontconfig gives for the request's face name, bold and italic, and stores their number
// through count (may be null). ST_OK (count 0 and nothing added for a kind other than 1, 2, 3);
// ST_NULL_REF without a curve set or request; ST_BAD_ARGS when the text yields no outline (empty,
// blanks only, characters the font lacks) or the height is not a positive finite number;
// ST_FILE_NOT_FOUND when no scalable font is installed; ST_READ_FAILED when the font file does
// not open or its outlines are damaged; ST_NO_MEMORY. Traces are appended only once all are
// built; when appending fails part way, the traces appended stay and count says how many.
int FONTInterfaceTextToCurves(const TextCurveRequest *request, std::string text, CurveSet *curves, int *count);

// The same with the font file given as bytes (face 0), which are not trusted.
int FONTInterfaceTextToCurvesWithFont(const TextCurveRequest *request, const void *fontData, size_t fontSize,
                                      std::string text, CurveSet *curves, int *count);
