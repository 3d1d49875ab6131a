/*
 * Turns G-code text into a list of tool path records. The words of each line update a reader state
 * that lasts to the next line; at the end of the line the pending spindle and feed records are
 * written, then the move. That order matters, because a speed or feed applies to the moves after
 * it. Arcs go through a builder that works out centre, axis and radius, and a radius of 0 from it
 * turns the move into a straight line. The first failure stops the reading and frees the partial
 * list.
 */
#include "milling/GCode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bslist.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsHeader.h"
#include "machining/cls.h"
#include "machining/mop.h"

namespace {

constexpr int ST_NO_FILE = -45;
// Letters missing from this set are stepped over one character at a time, and so are the digits
// after them: N10 disappears without being read as a number.
constexpr char kWordLetters[] = "MSFGXYZIJKR";
constexpr double kArcEps = 1e-9;

// The values equal the G numbers. The two arc values are also passed to GCodeBuildArc as its
// direction, so MOTION_CW has to stay equal to GCODE_ARC_CW.
enum Motion { MOTION_NONE = -1, MOTION_RAPID = 0, MOTION_LINE = 1, MOTION_CW = 2, MOTION_CCW = 3 };

Point3 add(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 scale(Point3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(Point3 a, Point3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Point3 planeNormal(int plane) {
  if (plane == GCODE_PLANE_ZX) return {0, 1, 0};
  if (plane == GCODE_PLANE_YZ) return {1, 0, 0};
  return {0, 0, 1};
}

// The number text as a double, in the C locale whatever the process locale; false when the
// text is not one number throughout.
bool parseNumber(const char *text, double *value) {
  const char *p = text;
  bool negative = false;
  // The sign is taken off by hand because from_chars does not accept a leading plus.
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  const char *end = p + std::strlen(p);
  if (p == end) return false;
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(p, end, v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  *value = negative ? -v : v;
  return true;
}

// A G or M number: integral values only, others give -1 (ignored).
int codeOf(double v) {
  if (v < 0.0 || v > 9999.0 || v != std::floor(v)) return -1;
  return int(v);
}

// Motion, plane, position, feed and speed carry over between lines, as G-code is modal. The
// pending flags hold a feed or spindle change back until it can be written; the centre words are
// cleared once an arc has used them.
struct Reader {
  ClsList *list = nullptr;
  int metric = 1, rpm = 1, centreMode = 0;
  int motion = MOTION_NONE;
  int plane = GCODE_PLANE_XY;
  Point3 cur{};
  Point3 ijk{};
  double radius = 0.0;
  int centreState = GCODE_CENTRE_NONE;
  double feed = 0.0;
  bool feedPending = false;
  unsigned speed = 0;
  int direction = GCODE_SPINDLE_NONE;
  int running = GCODE_SPINDLE_NONE;   // last M3/M4 until M5: an S word alone keeps it
  bool spindlePending = false;
  bool incremental = false;
};

// The list holds the record after a successful append; otherwise it is recycled here, so the
// callers have no cleanup to do.
int append(ClsRecord *r, ClsList *list) {
  const int st = bslistAppend(r, &list->records);
  if (st != ST_OK) clsRecycleRecord(list, &r);
  return st;
}

int addRapid(ClsList *list) {
  ClsRecord *r = nullptr;
  const int st = clsAllocRecord(CLS_RAPID, list, &r);
  return st != ST_OK ? st : append(r, list);
}

int addFeed(double feed, int metric, ClsList *list) {
  ClsRecord *r = nullptr;
  const int st = clsAllocRecord(CLS_FEDRAT, list, &r);
  if (st != ST_OK) return st;
  auto *f = static_cast<ClsFedrat *>(r->payload);
  f->feed = feed;
  f->feedFlag = 1;
  std::snprintf(f->unitWord, sizeof f->unitWord, "%s", metric ? "MMPM" : "IPM");
  return append(r, list);
}

int addCircle(const ClsCircle &arc, ClsList *list) {
  ClsRecord *r = nullptr;
  const int st = clsAllocRecord(CLS_CIRCLE, list, &r);
  if (st != ST_OK) return st;
  *static_cast<ClsCircle *>(r->payload) = arc;
  return append(r, list);
}

int addSpindle(const Reader &rd, int direction) {
  ClsPostWord word{};
  const int st = GCodeAddSpindle(rd.speed, rd.rpm, direction, &word);
  return st != ST_OK ? st : clsAddPostWord(word.major, word.minor, rd.list);
}

void logLine(long lineNo, const char *what) {
  char text[160];
  std::snprintf(text, sizeof text, "G-code line %ld: %s, written as a straight line", lineNo, what);
  WriteLogLine(text);
}

// The arc move from `start` to the current point, or a line where the arc has no centre.
int writeArc(Reader &rd, const Point3 &start, long lineNo) {
  Point3 centre = rd.ijk;
  // From the start point 10, 0 the centre 0, 0 is I-10 when measured from the start and I10 when
  // measured to it; in the absolute mode the words are the centre itself.
  if (rd.centreMode == GCODE_IJK_FROM_START) centre = add(start, rd.ijk);
  if (rd.centreMode == GCODE_IJK_TO_START) centre = sub(start, rd.ijk);
  ClsCircle arc{};
  int st = GCodeBuildArc(&start, &rd.cur, &centre, rd.radius, rd.plane, rd.motion, rd.centreState, &arc);
  // Cleared before the status is looked at, so that no centre word reaches the next arc.
  rd.centreState = GCODE_CENTRE_NONE;
  rd.ijk = Point3{};
  if (st != ST_OK) return st;
  if (arc.radius > kArcEps) {
    st = addCircle(arc, rd.list);
    if (st != ST_OK) return st;
  } else {
    logLine(lineNo, "arc without a centre");
  }
  return clsAddPoint(&rd.cur, rd.list);
}

int endOfLine(Reader &rd, const Point3 &start, bool coordSeen, bool arcOnLine, long lineNo) {
  int st = ST_OK;
  bool wrote = false;
  // Spindle off is written even on a line without coordinates. Other changes wait for coordinates
  // and a known direction, so an S word before the first M3 or M4 stays pending.
  if (rd.spindlePending && rd.direction == GCODE_SPINDLE_OFF) {
    st = addSpindle(rd, GCODE_SPINDLE_OFF);
    rd.spindlePending = false;
    rd.direction = GCODE_SPINDLE_NONE;
    wrote = true;
  } else if (coordSeen && rd.spindlePending && rd.running != GCODE_SPINDLE_NONE) {
    st = addSpindle(rd, rd.running);
    rd.spindlePending = false;
    rd.direction = GCODE_SPINDLE_NONE;
    wrote = true;
  }
  if (st != ST_OK) return st;
  if (coordSeen && rd.feedPending) {
    st = addFeed(rd.feed, rd.metric, rd.list);
    if (st != ST_OK) return st;
    rd.feedPending = false;
    wrote = true;
  }
  // Spindle or feed records now sit between the last point and the arc. Writing the start point
  // again puts it directly before the circle record.
  if (wrote && arcOnLine) {
    st = clsAddPoint(&start, rd.list);
    if (st != ST_OK) return st;
  }
  if (!coordSeen || rd.motion == MOTION_NONE) return ST_OK;
  switch (rd.motion) {
    case MOTION_RAPID:
      st = addRapid(rd.list);
      return st != ST_OK ? st : clsAddPoint(&rd.cur, rd.list);
    case MOTION_LINE: return clsAddPoint(&rd.cur, rd.list);
    default: return writeArc(rd, start, lineNo);
  }
}

int readLine(Reader &rd, char *line, long lineNo) {
  mopToUpper(line);
  const Point3 start = rd.cur;   // the move starts where the last line left off
  bool coordSeen = false, arcOnLine = false;
  const size_t n = std::strlen(line);
  size_t i = 0;
  while (i < n) {
    const char letter = line[i];
    if (!std::strchr(kWordLetters, letter)) {
      ++i;
      continue;
    }
    char number[kGCodeMaxNumber];
    const int found = GCodeScanNumber(line, number, sizeof number, &i);
    if (found < 0) return found;
    if (found == 0) continue;   // a letter without a number
    double v = 0.0;
    if (!parseNumber(number, &v)) return STATUS_ERR(ST_READ_FAILED);
    switch (letter) {
      case 'F':
        rd.feed = v;
        rd.feedPending = true;
        break;
      case 'G':
        switch (codeOf(v)) {
          case 0: rd.motion = MOTION_RAPID; break;
          case 1: rd.motion = MOTION_LINE; break;
          case 2: rd.motion = MOTION_CW; arcOnLine = true; break;
          case 3: rd.motion = MOTION_CCW; arcOnLine = true; break;
          case 17: rd.plane = GCODE_PLANE_XY; break;
          case 18: rd.plane = GCODE_PLANE_ZX; break;
          case 19: rd.plane = GCODE_PLANE_YZ; break;
          case 90: rd.incremental = false; break;
          case 91: rd.incremental = true; break;
          default: break;
        }
        break;
      case 'I': case 'J': case 'K':
        (letter == 'I' ? rd.ijk.x : letter == 'J' ? rd.ijk.y : rd.ijk.z) = v;
        // I, J, K and R for the same arc give BOTH in either order, and GCodeBuildArc then goes by
        // I, J, K.
        rd.centreState = (rd.centreState == GCODE_CENTRE_NONE || rd.centreState == GCODE_CENTRE_IJK)
                             ? GCODE_CENTRE_IJK : GCODE_CENTRE_BOTH;
        break;
      case 'M': {
        const int m = codeOf(v);
        if (m == 3 || m == 4 || m == 5) {
          rd.direction = m;
          rd.running = m == 5 ? GCODE_SPINDLE_NONE : m;
          rd.spindlePending = true;
        } else if (m == 90) {
          rd.incremental = false;
        } else if (m == 91) {
          rd.incremental = true;
        } else {
          rd.spindlePending = false;
        }
        break;
      }
      case 'R':
        rd.radius = v;
        rd.centreState = (rd.centreState == GCODE_CENTRE_NONE || rd.centreState == GCODE_CENTRE_R)
                             ? GCODE_CENTRE_R : GCODE_CENTRE_BOTH;
        break;
      case 'S':
        // Limits the value to what a 32-bit unsigned can hold, since converting a double outside
        // that range is undefined. A fraction is cut off.
        if (v < 0.0 || v > 4294967295.0) return STATUS_ERR(ST_READ_FAILED);
        rd.speed = unsigned(v);
        rd.spindlePending = true;
        break;
      default: {   // X, Y, Z
        double &c = letter == 'X' ? rd.cur.x : letter == 'Y' ? rd.cur.y : rd.cur.z;
        // Words act in their order on the line: in X5 G91 Y5 the X is absolute and the Y is added
        // to the old Y.
        c = rd.incremental ? c + v : v;
        coordSeen = true;
        break;
      }
    }
  }
  return endOfLine(rd, start, coordSeen, arcOnLine, lineNo);
}

}  // namespace

int GCodeScanNumber(const char *text, char *out, size_t outSize, size_t *cursor) {
  if (!text || !out || outSize == 0 || !cursor) return STATUS_ERR(ST_BAD_ARGS);
  size_t i = *cursor + 1;   // past the letter
  out[0] = '\0';
  size_t j = i;
  while (text[j] == ' ' || text[j] == '\t') ++j;
  // The test for the end has to come first, because strchr also finds the terminating zero. With
  // no number the cursor rests just after the letter, so the next character is read as a new word.
  if (text[j] == '\0' || !std::strchr("+-.0123456789", text[j])) {
    *cursor = i;
    return 0;
  }
  // A sign counts in the first place only: X1-2 yields 1 and leaves the cursor on the minus.
  size_t len = 1;
  while (text[j + len] != '\0' && std::strchr(".0123456789", text[j + len])) ++len;
  if (len >= outSize) return STATUS_ERR(ST_BAD_ARGS);
  std::memcpy(out, text + j, len);
  out[len] = '\0';
  *cursor = j + len;
  return 1;
}

int GCodeAddSpindle(unsigned speed, int rpm, int direction, ClsPostWord *payload) {
  if (!payload) return STATUS_ERR(ST_BAD_ARGS);
  char minor[64];
  if (direction == GCODE_SPINDLE_OFF) {
    std::snprintf(minor, sizeof minor, "OFF");
  } else {
    std::snprintf(minor, sizeof minor, "%s,%u,%s", rpm ? "RPM" : "RPS", speed,
                  direction == GCODE_SPINDLE_CCLW ? "CCLW" : "CLW");
  }
  return clsSetPostWord(payload, "SPINDL", minor);
}

int GCodeBuildArc(const Point3 *start, const Point3 *end, const Point3 *centre, double radius, int plane,
                  int direction, int centreState, ClsCircle *payload) {
  if (!start || !end || !centre || !payload) return STATUS_ERR(ST_BAD_ARGS);
  *payload = ClsCircle{};
  const Point3 n = planeNormal(plane);
  // The axis is reversed for clockwise, so the sweep is counter-clockwise about the stored axis in
  // both cases.
  const Point3 axis = direction == GCODE_ARC_CW ? scale(n, -1.0) : n;
  payload->axis[0] = axis.x;
  payload->axis[1] = axis.y;
  payload->axis[2] = axis.z;
  Point3 c{};
  double r = 0.0;
  if (centreState == GCODE_CENTRE_R) {
    const Point3 d0 = sub(*end, *start);
    const Point3 d = sub(d0, scale(n, dot(d0, n)));   // the chord in the arc's plane
    const double chord = std::sqrt(dot(d, d));
    const double half = 0.5 * chord;
    const double rr = std::fabs(radius);
    // A chord too long for the radius, or no chord at all, leaves the radius at 0 and still
    // returns ST_OK; writeArc reads that as no arc.
    if (!std::isfinite(radius) || chord <= kArcEps || rr <= kArcEps || half > rr + kArcEps) return ST_OK;
    const double h = std::sqrt(std::fmax(0.0, rr * rr - half * half));
    // The centre lies on the chord's perpendicular bisector. For counter-clockwise XY from 0, 0 to
    // 6, 0 with R5 the half chord is 3 and h = 4, so the centre is 3, 4. R-5 takes the other side,
    // 3, -4, and with it the longer arc.
    const Point3 side = cross(axis, scale(d, 1.0 / chord));
    c = add(add(*start, scale(d, 0.5)), scale(side, radius < 0.0 ? -h : h));
    r = rr;
  } else if (centreState == GCODE_CENTRE_IJK || centreState == GCODE_CENTRE_BOTH) {
    c = sub(*centre, scale(n, dot(sub(*centre, *start), n)));   // into the start point's plane
    const Point3 s = sub(*start, c);
    r = std::sqrt(dot(s, s));
    if (!std::isfinite(r) || r <= kArcEps) return ST_OK;
  } else {
    return ST_OK;
  }
  payload->centre[0] = c.x;
  payload->centre[1] = c.y;
  payload->centre[2] = c.z;
  payload->radius = r;
  return ST_OK;
}

int GCodeReadFile(const char *path, int metric, const char *operationName, const char *toolName,
                  const ToolRef *tool, const Point3 *origin, const Matrix3 *matrix, int rpm, int centreMode,
                  int commentChar, ClsList **out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (centreMode < GCODE_IJK_ABSOLUTE || centreMode > GCODE_IJK_TO_START) return STATUS_ERR(ST_BAD_ARGS);
  FILE *file = std::fopen(path, "rb");
  if (!file) return STATUS_ERR(ST_NO_FILE);
  Reader rd;
  rd.metric = metric;
  rd.rpm = rpm;
  rd.centreMode = centreMode;
  int st = clsCreateForOperation(metric, operationName, toolName, tool, origin, matrix, &rd.list);
  char line[kGCodeMaxLine + 2];
  long lineNo = 0;
  while (st == ST_OK) {
    size_t len = 0;
    int ch = 0;
    bool any = false;
    while ((ch = std::fgetc(file)) != EOF) {
      any = true;
      if (ch == '\n') break;
      // A zero byte would end the string early and hide the rest of the line, so it fails the
      // read.
      if (ch == '\0' || len > kGCodeMaxLine) {   // the CR of a full-length line still fits
        st = STATUS_ERR(ST_READ_FAILED);
        break;
      }
      line[len++] = char(ch);
    }
    // any is false when the end of the file came before a character, so a last line without a
    // newline is still processed.
    if (st != ST_OK || !any) break;
    line[len] = '\0';
    ++lineNo;
    mopStripNewline(line);
    if (std::strlen(line) > kGCodeMaxLine) {
      st = STATUS_ERR(ST_READ_FAILED);
      break;
    }
    if (commentChar > 0 && commentChar < 256) {
      char cut[kGCodeMaxLine + 2];
      if (mopCopyUntilChar(line, commentChar, cut, sizeof cut)) std::memcpy(line, cut, std::strlen(cut) + 1);
    }
    if (line[0] == '\0') continue;
    st = readLine(rd, line, lineNo);
  }
  // fgetc returns EOF for a read error as well as for the end, so the two are told apart here.
  if (st == ST_OK && std::ferror(file)) st = STATUS_ERR(ST_READ_FAILED);
  std::fclose(file);
  if (st != ST_OK) {
    clsFree(&rd.list);
    return st;
  }
  *out = rd.list;
  return ST_OK;
}
