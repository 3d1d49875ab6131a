#pragma once
// G-code reader: a G-code program turned back into a cutter-location list (rapids, lines, arcs,
// feed rates and spindle words), as the reverse post operation needs it.

#include <cstddef>

#include "core/bs.h"

struct ClsList;
struct ClsCircle;
struct ClsPostWord;
struct ToolRef;

enum GCodePlane { GCODE_PLANE_YZ = 0, GCODE_PLANE_ZX = 1, GCODE_PLANE_XY = 2 };
enum GCodeArcDirection { GCODE_ARC_CW = 2, GCODE_ARC_CCW = 3 };
enum GCodeCentreState { GCODE_CENTRE_NONE = 0, GCODE_CENTRE_R = 1, GCODE_CENTRE_IJK = 2, GCODE_CENTRE_BOTH = 3 };
enum GCodeSpindleDir { GCODE_SPINDLE_NONE = 0, GCODE_SPINDLE_CLW = 3, GCODE_SPINDLE_CCLW = 4, GCODE_SPINDLE_OFF = 5 };
// How I, J, K give the arc centre: absolute, start point + IJK, start point - IJK.
enum GCodeCentreMode { GCODE_IJK_ABSOLUTE = 0, GCODE_IJK_FROM_START = 1, GCODE_IJK_TO_START = 2 };

constexpr size_t kGCodeMaxLine = 1024;   // characters of a line, line end not counted
constexpr size_t kGCodeMaxNumber = 64;   // bytes of a word's number text, terminator counted

// Reads the file into a new list with the operation's header records (origin and matrix may be
// null: world frame). rpm: 1 RPM, 0 RPS in spindle words. commentChar cuts every line.
// -2 for a missing path or out pointer, a bad centre mode or an overlong number; -45 when the
// file does not open; -18 for a line over kGCodeMaxLine characters, a NUL byte or a malformed
// number; -7 without memory. On failure *out is null.
int GCodeReadFile(const char *path, int metric, const char *operationName, const char *toolName,
                  const ToolRef *tool, const Point3 *origin, const Matrix3 *matrix, int rpm, int centreMode,
                  int commentChar, ClsList **out);

// Copies the number of the word whose letter is at text[*cursor] into out (outSize bytes) and
// leaves *cursor on the first character after it. The number starts after the letter and any
// blanks with one of "+-.0123456789" and runs over ".0123456789". 1 copied, 0 no number (the
// cursor is just past the letter), -2 for a number that does not fit or a null argument.
int GCodeScanNumber(const char *text, char *out, size_t outSize, size_t *cursor);

// Fills a post word "SPINDL" with "RPM,<speed>,CLW" and the like, or "OFF".
int GCodeAddSpindle(unsigned speed, int rpm, int direction, ClsPostWord *payload);

// Fills an arc payload. The axis is the plane's normal, negated for a clockwise arc. R only: the
// centre on the chord's bisector (a negative R takes the long way), radius |R|; I/J/K given:
// `centre` is the absolute centre, moved into the start point's plane, radius the distance to
// the start. The radius stays 0 where no centre exists (no centre data, |R| below half the
// chord, a zero chord or a zero radius): the caller writes such a move as a line.
int GCodeBuildArc(const Point3 *start, const Point3 *end, const Point3 *centre, double radius, int plane,
                  int direction, int centreState, ClsCircle *payload);
