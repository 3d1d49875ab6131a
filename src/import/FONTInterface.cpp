/*
 * Turns a string into closed outline traces in a CurveSet, using fontconfig to find a font file
 * and FreeType to read its glyphs. Both conversion entries validate the request, open a face and
 * end in textToCurves, which decodes the text, strokes the glyphs into words, scales them to the
 * requested capital height, lays them out, rotates them and hands over the traces. Up to the
 * scaling step, lengths are in cell units; after it they are in drawing units. Traces are all
 * built before the first one is added, so a failure while building leaves the CurveSet untouched.
 */
#include "import/FONTInterface.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "core/CrvStroker.h"
#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/DxfCrvGeom.h"
#include "trace/trace.h"

namespace {

constexpr double kCell = 576.0;          // glyphs are worked in a font whose cell is this high
constexpr double kBlank = 192.0;         // pen advance of a blank, in cell units
constexpr size_t kMaxFaceName = 31;      // characters of a face name that reach the lookup
constexpr double kMinTolerance = 0.01;   // finest stroking, in cell units (1/57600 of the cell)
constexpr double kMaxGlyphCells = 64.0;  // a glyph reaching further than this many cells is damaged
constexpr size_t kMaxGlyphPoints = 200000;   // points of one glyph beyond which its outline is damaged
constexpr size_t kMaxTextPoints = 10000000;   // points of one text beyond which memory is refused
constexpr double kNoLimit = 1e300;       // limits at or beyond this count as none

// Bounds that start inverted (low ends at +infinity, high ends at -infinity), so the first point
// added sets all four. The initialisers of y0, x1 and y1 read x0, so x0 must stay declared first.
// Width and height of an empty box are 0 rather than -infinity.
struct Box {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -x0, y1 = -x0;
  bool empty() const { return !(x0 <= x1); }
  void add(const Point3 &p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  void add(const Box &b) {
    // Adding the corners of an empty box would put infinities into this one and spoil its width
    // and height.
    if (b.empty()) return;
    add(Point3{b.x0, b.y0, 0});
    add(Point3{b.x1, b.y1, 0});
  }
  double width() const { return empty() ? 0 : x1 - x0; }
  double height() const { return empty() ? 0 : y1 - y0; }
};

typedef std::vector<Point3> Contour;   // closed: the last point repeats the first

// Contours of one placed character. Its box covers the drawn outline, not the pen advance, so side
// bearings do not count in widths or centring.
struct Glyph {
  std::vector<Contour> contours;
  Box box() const {
    Box b;
    for (const Contour &c : contours)
      for (const Point3 &p : c) b.add(p);
    return b;
  }
  void move(double dx, double dy) {
    for (Contour &c : contours)
      for (Point3 &p : c) {
        p.x += dx;
        p.y += dy;
      }
  }
};

// Glyphs between blanks, and the unit that wrapping never splits. The layout functions reuse the
// type for a whole line or column.
struct Word {
  std::vector<Glyph> glyphs;
  Box box() const {
    Box b;
    for (const Glyph &g : glyphs) b.add(g.box());
    return b;
  }
};

struct FtLibrary {
  FT_Library lib = nullptr;
  ~FtLibrary() {
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
};

// Must be destroyed before the FtLibrary it was opened from, because FT_Done_FreeType also
// discards the library's faces.
struct FtFace {
  FT_Face face = nullptr;
  ~FtFace() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

struct FcPatternOwner {
  FcPattern *p = nullptr;
  ~FcPatternOwner() {
    if (p != nullptr) FcPatternDestroy(p);
  }
};

// Cubic pieces (CFF and Type 1 faces) are stroked as well.
struct CubicSegment {
  Point3 p0, p1, p2, p3;
};

int cubicPoint(void *segment, double t, Point3 *out) {
  if (segment == nullptr || out == nullptr) return STATUS_ERR(ST_NULL_REF);
  if (!(t >= 0.0 && t <= 1.0)) return STATUS_ERR(ST_BAD_ARGS);
  const auto *s = static_cast<const CubicSegment *>(segment);
  // Bernstein weights, which sum to 1: t = 0.5 gives 0.125, 0.375, 0.375 and 0.125.
  const double u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  out->x = a * s->p0.x + b * s->p1.x + c * s->p2.x + d * s->p3.x;
  out->y = a * s->p0.y + b * s->p1.y + c * s->p2.y + d * s->p3.y;
  out->z = 0;
  return ST_OK;
}

// The font's kerning pairs, looked up pair by pair; amounts in cell units.
class KerningTable {
 public:
  KerningTable(FT_Face face, double cellFactor) : face_(face), factor_(cellFactor), has_(FT_HAS_KERNING(face)) {}
  double Amount(FT_UInt previous, FT_UInt current) const {
    // Glyph index 0 means the font lacks the character, so a missing neighbour gives no kerning.
    if (!has_ || previous == 0 || current == 0) return 0;
    FT_Vector v{};
    // Unscaled mode returns font units, matching the unscaled outlines, so the same factor
    // converts both to cell units.
    if (FT_Get_Kerning(face_, previous, current, FT_KERNING_UNSCALED, &v) != 0) return 0;
    return static_cast<double>(v.x) * factor_;
  }

 private:
  FT_Face face_;
  double factor_;
  bool has_;
};

// One glyph's outline, in cell units.
class GlyphOutline {
 public:
  GlyphOutline(FT_Face face, double cellFactor, double tolerance)
      : face_(face), factor_(cellFactor), tolerance_(tolerance) {}

  // Loads the glyph of a character and adds its advance to *advance. False when the font has no
  // glyph for it or refuses to load it.
  bool Load(FT_UInt index, double *advance) {
    // The outline stays in the face's single glyph slot, so ToTraces has to follow its Load before
    // another glyph is loaded on that face. Clearing the flag first keeps a failed load from
    // exposing the previous glyph.
    loaded_ = false;
    if (index == 0) return false;
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    const double a = static_cast<double>(face_->glyph->metrics.horiAdvance) * factor_;
    if (!std::isfinite(a) || std::fabs(a) > kMaxGlyphCells * kCell) return false;
    *advance += a;
    // A glyph in another format, such as a bitmap, still counts as loaded: it moves the pen but
    // yields no contours.
    loaded_ = face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    return true;
  }

  // The contours of the loaded glyph at x offset xOffset. ST_READ_FAILED for an outline that
  // reaches too far or needs too many points; ST_NO_MEMORY.
  int ToTraces(double xOffset, Glyph *out) {
    out->contours.clear();
    if (!loaded_) return ST_OK;
    FT_Outline *outline = &face_->glyph->outline;
    FT_BBox cbox;
    FT_Outline_Get_CBox(outline, &cbox);
    // The limit expressed in font units, to compare with the raw control box: 64 x 576 = 36864
    // cell units become 147456 font units at a factor of 0.25. The control box encloses the curves
    // as well as their control points, so checking it first stops a wild outline before any
    // stroking.
    const double reach = kMaxGlyphCells * kCell / factor_;
    if (outline->n_points > 0 &&
        (std::fabs(static_cast<double>(cbox.xMin)) > reach || std::fabs(static_cast<double>(cbox.xMax)) > reach ||
         std::fabs(static_cast<double>(cbox.yMin)) > reach || std::fabs(static_cast<double>(cbox.yMax)) > reach))
      return STATUS_ERR(ST_READ_FAILED);
    static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    // glyph_, status_ and points_ carry the state of this one decomposition; the static callbacks
    // reach them through the user pointer.
    glyph_ = out;
    status_ = ST_OK;
    points_ = 0;
    const FT_Error error = FT_Outline_Decompose(outline, &funcs, this);
    // moveTo closes the contour before it, so the last contour has to be closed here.
    closeContour();
    glyph_ = nullptr;
    // Tested before FreeType's error, because a callback that stops the walk makes both fail, and
    // status_ holds the more precise reason.
    if (status_ != ST_OK) return status_;
    if (error != 0) return STATUS_ERR(ST_READ_FAILED);
    // Contours of fewer than three distinct points enclose nothing.
    std::erase_if(out->contours, [](const Contour &c) { return c.size() < 4; });
    for (Contour &c : out->contours)
      for (Point3 &p : c) p.x += xOffset;
    return ST_OK;
  }

 private:
  Point3 at(const FT_Vector *v) const {
    return {static_cast<double>(v->x) * factor_, static_cast<double>(v->y) * factor_, 0};
  }

  bool add(const Point3 &p) {
    // Counts points before duplicates are dropped, so an outline made of endless repeats still
    // reaches the limit.
    if (++points_ > kMaxGlyphPoints) {
      status_ = STATUS_ERR(ST_READ_FAILED);
      return false;
    }
    Contour &c = glyph_->contours.back();
    if (c.empty() || c.back().x != p.x || c.back().y != p.y) c.push_back(p);
    return true;
  }

  void closeContour() {
    if (glyph_->contours.empty()) return;
    Contour &c = glyph_->contours.back();
    // Adds the first point again unless the contour already ends there, which keeps repeated calls
    // harmless and gives a triangle four stored points.
    if (c.size() > 1 && (c.back().x != c.front().x || c.back().y != c.front().y)) c.push_back(c.front());
  }

  // Appends the stroked points of a curve after its start.
  int stroke(void *segment, StrokeEvalFn evaluate) {
    double *params = nullptr;
    int count = 0;
    StrokeRequest r{segment, tolerance_, 0.0, 1.0, &params, &count, evaluate, DxfCrvGeomAllocInterval};
    int status = CrvStrokerStrokeCurve(r);
    // Starts at 1 because the curve's start is already the contour's last point. When add refuses
    // a point it has set status_, which becomes the result here; params is freed on success and
    // failure alike.
    for (int k = 1; status == ST_OK && k < count; ++k) {
      Point3 p{};
      status = evaluate(segment, params[k], &p);
      if (status == ST_OK && !add(p)) status = status_;
    }
    std::free(params);
    return status;
  }

  static int moveTo(const FT_Vector *to, void *user) {
    auto *self = static_cast<GlyphOutline *>(user);
    self->closeContour();
    self->glyph_->contours.emplace_back();
    return self->add(self->at(to)) ? 0 : 1;
  }
  static int lineTo(const FT_Vector *to, void *user) {
    auto *self = static_cast<GlyphOutline *>(user);
    if (self->glyph_->contours.empty()) return 1;
    return self->add(self->at(to)) ? 0 : 1;
  }
  static int conicTo(const FT_Vector *control, const FT_Vector *to, void *user) {
    auto *self = static_cast<GlyphOutline *>(user);
    if (self->glyph_->contours.empty() || self->glyph_->contours.back().empty()) return 1;
    // The last stored point is the current pen position, even when a duplicate was dropped, since
    // the two coincide. The guard above ensures there is one.
    QuadBezierSegment s{self->glyph_->contours.back().back(), self->at(control), self->at(to)};
    const int status = self->stroke(&s, DxfCrvGeomQuadBezierPoint);
    // Keeps the first failure, so the point limit recorded by add is not overwritten.
    if (status != ST_OK && self->status_ == ST_OK) self->status_ = status;
    return status == ST_OK ? 0 : 1;
  }
  static int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    auto *self = static_cast<GlyphOutline *>(user);
    if (self->glyph_->contours.empty() || self->glyph_->contours.back().empty()) return 1;
    CubicSegment s{self->glyph_->contours.back().back(), self->at(c1), self->at(c2), self->at(to)};
    const int status = self->stroke(&s, cubicPoint);
    if (status != ST_OK && self->status_ == ST_OK) self->status_ = status;
    return status == ST_OK ? 0 : 1;
  }

  FT_Face face_;
  double factor_;
  double tolerance_;
  bool loaded_ = false;
  Glyph *glyph_ = nullptr;
  int status_ = ST_OK;
  size_t points_ = 0;
};

// Code points of UTF-8 text; a byte that does not start a valid sequence stands for itself.
std::vector<uint32_t> decode(const std::string &text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    // The lead byte gives the sequence length, 0 for a byte that cannot start one. C3 A9 decodes
    // to (3 << 6) | 0x29 = 0xE9. A lone E9 announces three bytes, fails the continuation test and
    // is kept as 0xE9, so such single-byte text gives the same character.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : len == 4 ? c & 0x07 : c;
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is never read past it.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3f);
    }
    if (ok && len > 1) {
      // Smallest code point for each length; a lower value is an overlong encoding. Those,
      // surrogates and values above 0x10ffff are refused, and the scan then resumes one byte
      // further on.
      static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= least[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
    }
    if (!ok) {
      out.push_back(c);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

// Cell units per font unit: the cell is the font's Windows ascent + descent, else its ascent -
// descent, else its em.
double cellFactor(FT_Face face) {
  double cell = 0;
  const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xffff. An ascent of 1800 and a descent of
  // 504 make a cell of 2304 font units, hence a factor of 576 / 2304 = 0.25.
  if (os2 != nullptr && os2->version != 0xffff) cell = static_cast<double>(os2->usWinAscent) + os2->usWinDescent;
  // The descender is normally negative, so subtracting it adds the depth below the baseline.
  if (!(cell > 0)) cell = static_cast<double>(face->ascender) - face->descender;
  if (!(cell > 0)) cell = face->units_per_EM;
  return cell > 0 ? kCell / cell : 0;
}

// Height of a capital, in cell units: the outline of M, else the font's cap height, else its
// ascent; with the width of M (its advance, else the same height).
bool capital(FT_Face face, double factor, double *height, double *widthOfM) {
  *height = 0;
  *widthOfM = 0;
  const FT_UInt m = FT_Get_Char_Index(face, 'M');
  // Loading M overwrites the face's glyph slot, so this has to run before the outlines of the text
  // are loaded.
  if (m != 0 && FT_Load_Glyph(face, m, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    if (FT_Outline_Get_BBox(&face->glyph->outline, &box) == 0 && face->glyph->outline.n_points > 0)
      *height = static_cast<double>(box.yMax - box.yMin) * factor;
    *widthOfM = static_cast<double>(face->glyph->metrics.horiAdvance) * factor;
  }
  if (!(*height > 0)) {
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version >= 2 && os2->version != 0xffff && os2->sCapHeight > 0)
      *height = os2->sCapHeight * factor;
    else
      *height = static_cast<double>(face->ascender) * factor;
  }
  if (!(*widthOfM > 0)) *widthOfM = *height;
  // The height becomes a divisor in textToCurves, so zero, non-finite and absurdly large values
  // are refused here.
  return *height > 0 && std::isfinite(*height) && *height < kMaxGlyphCells * kCell && std::isfinite(*widthOfM) &&
         *widthOfM < kMaxGlyphCells * kCell;
}

bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Shift of a justification code's column (0 left, 1 centre, 2 right) and row (0 top, 1 middle,
// 2 bottom).
int justColumn(int justification) { return justification >= 0 && justification <= 8 ? justification % 3 : 0; }
// Codes run row by row: 5 gives column 5 % 3 = 2 (right) and row 5 / 3 = 1 (middle). Codes outside
// 0 to 8 count as top left.
int justRow(int justification) { return justification >= 0 && justification <= 8 ? justification / 3 : 0; }

// Lines: words left to right, a new line when the next word would pass the line limit. Every
// line's left edge starts at x = 0; lines lie (lineSpacing + 1) x height apart.
std::vector<Word> layLines(const TextCurveRequest &r, std::vector<Word> &words, double scale) {
  std::vector<Word> lines(1);
  const bool wrap = std::fabs(r.lineLimit) > 1e-6;
  const double pitch = (r.lineSpacing + 1) * r.height;
  double running = 0, shift = 0;
  for (Word &w : words) {
    const Box b = w.box();
    const double width = b.width();
    // With a limit of 10, a blank of 1 and words 4 wide, the second word ends at 5 + 4 = 9 and
    // stays, while the third would end at 10 + 4 = 14 and starts a new line. A word wider than the
    // limit still gets a line, because an empty line never wraps.
    if (!lines.back().glyphs.empty() && wrap && running + width > r.lineLimit) {
      lines.emplace_back();
      running = 0;
    }
    // The first word fixes the shift for its whole line. Later words keep their distance from it
    // as set by the pen, including kerning and repeated blanks; running serves the wrap test
    // alone.
    if (lines.back().glyphs.empty()) shift = -b.x0;
    const double down = -static_cast<double>(lines.size() - 1) * pitch;
    for (Glyph &g : w.glyphs) {
      g.move(shift, down);
      lines.back().glyphs.push_back(std::move(g));
    }
    running += width + kBlank * scale;
  }
  // Justification of each line within the box; without a box, within the widest line.
  double box = r.boxWidth;
  // Zero, negative and unlimited widths all mean there is no box, so lines are aligned against the
  // widest of them.
  if (!(box > 0) || !(box < kNoLimit)) {
    box = 0;
    for (const Word &l : lines) box = std::max(box, l.box().width());
  }
  const int column = justColumn(r.justification);
  for (Word &l : lines) {
    const double width = l.box().width();
    // A line as wide as the box or wider keeps its left edge at x = 0 instead of being pushed out
    // to the left.
    if (column == 0 || !(width < box)) continue;
    const double dx = column == 1 ? (box - width) / 2 : box - width;
    for (Glyph &g : l.glyphs) g.move(dx, 0);
  }
  return lines;
}

// Columns: glyphs top to bottom, one pitch (2 x height) each and one more after a word, each
// centred within the width of M; a new column when the next word would reach the column limit.
std::vector<Word> layColumns(const TextCurveRequest &r, std::vector<Word> &words, double scale, double widthOfM) {
  std::vector<Word> columns(1);
  std::vector<double> lengths(1, 0.0);
  const double pitch = 2 * r.height;
  const double cellWidth = scale * widthOfM;
  double x = 0;
  for (Word &w : words) {
    const double need = static_cast<double>(w.glyphs.size()) * pitch;
    // At height 1 the pitch is 2, so a three-glyph word leaves the length at 6 + 2 = 8. A
    // two-glyph word then needs 4 more, and with a limit of 12 it opens a new column, since
    // reaching the limit is enough.
    if (!columns.back().glyphs.empty() && lengths.back() + need >= r.columnLimit) {
      columns.emplace_back();
      lengths.push_back(0);
      x += scale * (widthOfM + kBlank);
    }
    for (Glyph &g : w.glyphs) {
      const Box b = g.box();
      // Subtracting b.x0 cancels the horizontal pen position the glyph got from textToCurves, so
      // it can be centred afresh in the column. Vertically, the length used so far places its
      // baseline.
      g.move(x + (cellWidth - b.width()) / 2 - b.x0, -lengths.back());
      columns.back().glyphs.push_back(std::move(g));
      lengths.back() += pitch;
    }
    lengths.back() += pitch;
  }
  const int row = justRow(r.justification);
  // Without a column limit there is no bottom edge to align to, so the columns stay at the top.
  if (row != 0 && r.columnLimit < kNoLimit)
    for (size_t k = 0; k < columns.size(); ++k) {
      if (!(lengths[k] < r.columnLimit)) continue;
      const double dy = row == 1 ? (r.columnLimit - lengths[k]) / 2 : r.columnLimit - lengths[k];
      for (Glyph &g : columns[k].glyphs) g.move(0, -dy);
    }
  return columns;
}

// Limits are tested for NaN alone, because infinity is a valid way to say there is none. The
// height must be positive since the scale derives from it.
bool requestUsable(const TextCurveRequest &r) {
  return std::isfinite(r.height) && r.height > 0 && finite(r.origin) && std::isfinite(r.rotation) &&
         std::isfinite(r.lineSpacing) && !std::isnan(r.lineLimit) && !std::isnan(r.columnLimit) &&
         !std::isnan(r.boxWidth);
}

// The whole conversion with an open face.
int textToCurves(const TextCurveRequest &r, FT_Face face, const std::string &text, CurveSet *curves, int *count) {
  const double factor = cellFactor(face);
  if (!(factor > 0) || !std::isfinite(factor)) return STATUS_ERR(ST_READ_FAILED);
  double capitalHeight = 0, widthOfM = 0;
  if (!capital(face, factor, &capitalHeight, &widthOfM)) return STATUS_ERR(ST_READ_FAILED);
  const double scale = r.height / capitalHeight;
  if (!std::isfinite(scale) || !(scale > 0)) return STATUS_ERR(ST_BAD_ARGS);
  // Chords stay within the machining tolerance in the drawing, and within that share of the cell.
  double tolerance = 0;
  if (bsGetTolerance(7, &tolerance) != ST_OK || !(tolerance > 0)) tolerance = 1e-3;
  // Takes the stricter of two bounds, in cell units, but not below the floor. With a tolerance of
  // 0.001, the cell share is 0.576; at scale 0.0005 the drawing bound is 2, so 0.576 holds, while
  // at scale 0.1 the drawing bound is 0.01 and wins.
  const double cellTolerance = std::max(kMinTolerance, std::min(tolerance * kCell, tolerance / scale));

  // Fonts without a Unicode map, as some symbol fonts are, would otherwise find no characters when
  // no map is active; the first map is then used.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->charmap == nullptr && face->num_charmaps > 0)
    FT_Set_Charmap(face, face->charmaps[0]);
  const KerningTable kerning(face, factor);
  GlyphOutline outline(face, factor, cellTolerance);

  // Each glyph of the font is loaded and stroked once, then copied to every place it is used.
  struct Cached {
    bool loaded = false;
    double advance = 0;
    Glyph glyph;
  };
  std::unordered_map<FT_UInt, Cached> cache;
  size_t points = 0;
  std::vector<Word> words(1);
  double pen = 0;
  FT_UInt previous = 0;
  bool first = true;
  for (uint32_t c : decode(text)) {
    if (c == ' ') {
      // A new word starts only after one that has glyphs, so runs of blanks widen the gap without
      // creating empty words, and at most the last word can be empty.
      if (!words.back().glyphs.empty()) words.emplace_back();
      pen += kBlank;
      previous = FT_Get_Char_Index(face, c);
      first = false;
      continue;
    }
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Failed loads are cached too, so a character the font lacks is tried once and afterwards
    // skipped without moving the pen.
    auto [it, added] = cache.try_emplace(index);
    Cached &cached = it->second;
    if (added) {
      cached.loaded = outline.Load(index, &cached.advance);
      if (cached.loaded) {
        const int status = outline.ToTraces(0, &cached.glyph);
        if (status != ST_OK) return status;
      }
    }
    if (!cached.loaded) {
      previous = index;
      first = false;
      continue;
    }
    if (!first) pen += kerning.Amount(previous, index);
    first = false;
    previous = index;
    if (!cached.glyph.contours.empty()) {
      // Counts the points of each copy placed, not of each distinct glyph, because a long text
      // repeats the cached outlines in memory.
      for (const Contour &k : cached.glyph.contours) points += k.size();
      if (points > kMaxTextPoints) return STATUS_ERR(ST_NO_MEMORY);
      Glyph g = cached.glyph;
      g.move(pen, 0);
      words.back().glyphs.push_back(std::move(g));
    }
    pen += cached.advance;
    if (!std::isfinite(pen) || std::fabs(pen) > 1e12) return STATUS_ERR(ST_READ_FAILED);
  }
  if (words.back().glyphs.empty()) words.pop_back();
  // Text that is empty, all blanks or without drawable glyphs ends here with ST_BAD_ARGS.
  if (words.empty()) return STATUS_ERR(ST_BAD_ARGS);

  // From here on coordinates are drawing units. The layout functions depend on this: they compare
  // widths with the request's limits and scale kBlank and the width of M themselves.
  for (Word &w : words)
    for (Glyph &g : w.glyphs)
      for (Contour &c : g.contours)
        for (Point3 &p : c) {
          p.x *= scale;
          p.y *= scale;
        }

  std::vector<Word> lines;
  if (r.kind == TEXT_KIND_PARAGRAPH) {
    lines = r.flow == 2 || r.flow == 3 ? layColumns(r, words, scale, widthOfM) : layLines(r, words, scale);
    Box all;
    for (const Word &l : lines) all.add(l.box());
    const int column = justColumn(r.justification), row = justRow(r.justification);
    double box = r.boxWidth;
    if (!(box > 0) || !(box < kNoLimit)) box = all.width();
    const double dx = column == 0 ? 0 : column == 1 ? -box / 2 : -box;
    const double dy = row == 0 ? 0 : row == 1 ? all.height() / 2 : all.height();
    // Moves the chosen point of the text box onto the origin. The first baseline is at y = 0 with
    // capitals rising to the height, so subtracting the height brings their tops to the origin for
    // row 0. For code 5 with box 10, total height 8 and text height 2, the shift is -10 in x and 4
    // - 2 = 2 in y.
    for (Word &l : lines)
      for (Glyph &g : l.glyphs) g.move(r.origin.x + dx, r.origin.y + dy - r.height);
  } else {
    lines.emplace_back();
    for (Word &w : words)
      for (Glyph &g : w.glyphs) {
        g.move(r.origin.x, r.origin.y);
        lines.back().glyphs.push_back(std::move(g));
      }
  }

  // Rotation about Z through the origin; z of the origin.
  const double cs = std::cos(r.rotation), sn = std::sin(r.rotation);
  std::vector<Trace *> traces;
  // Frees the traces still in the list on every way out, including exceptions. The list must be
  // declared before the owner so that it outlives it.
  struct Owner {
    std::vector<Trace *> *list;
    ~Owner() {
      for (Trace *&t : *list) ringFree(&t);
    }
  } owner{&traces};
  for (const Word &l : lines)
    for (const Glyph &g : l.glyphs)
      for (const Contour &c : g.contours) {
        Trace *t = nullptr;
        if (ringCreate(sizeof(TracePoint), &t) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
        traces.push_back(t);
        for (const Point3 &p : c) {
          // Rotates the offset from the origin, so the origin itself stays fixed: at a quarter
          // turn an offset of (1, 0) becomes (0, 1).
          const double x = p.x - r.origin.x, y = p.y - r.origin.y;
          TracePoint tp{};
          tp.x = r.origin.x + cs * x - sn * y;
          tp.y = r.origin.y + sn * x + cs * y;
          tp.z = r.origin.z;
          if (!std::isfinite(tp.x) || !std::isfinite(tp.y)) return STATUS_ERR(ST_BAD_ARGS);
          if (ringAppend(t, &tp) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
        }
      }
  int added = 0;
  int status = ST_OK;
  for (Trace *&t : traces) {
    status = cvgeomAddTrace(t, curves);
    if (status != ST_OK) break;
    // A trace that was added now belongs to the CurveSet; clearing the slot keeps the owner from
    // freeing it. If a later one fails, those already added stay and the count reports them.
    t = nullptr;
    ++added;
  }
  if (count != nullptr) *count = added;
  return status;
}

// Opens a face from a file or from bytes and converts.
int convertWith(const TextCurveRequest *request, const char *file, int faceIndex, const void *data, size_t size,
                const std::string &text, CurveSet *curves, int *count) {
  // Declared before the face so that it is destroyed after it.
  FtLibrary library;
  if (FT_Init_FreeType(&library.lib) != 0) return STATUS_ERR(ST_NO_MEMORY);
  FtFace face;
  const FT_Error error =
      file != nullptr ? FT_New_Face(library.lib, file, faceIndex, &face.face)
                      : FT_New_Memory_Face(library.lib, static_cast<const FT_Byte *>(data), static_cast<FT_Long>(size),
                                           0, &face.face);
  if (error == FT_Err_Out_Of_Memory) return STATUS_ERR(ST_NO_MEMORY);
  if (error != 0 || face.face == nullptr) return STATUS_ERR(ST_READ_FAILED);
  // Fonts holding nothing but bitmaps have no outlines to stroke.
  if (!FT_IS_SCALABLE(face.face)) return STATUS_ERR(ST_READ_FAILED);
  // The containers used in the conversion throw when memory runs out; this turns that into a
  // status for callers that expect codes.
  try {
    return textToCurves(*request, face.face, text, curves, count);
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
}

// Checks common to both entries; returns 1 when the caller should go on.
int precheck(const TextCurveRequest *request, CurveSet *curves, int *count, int *status) {
  if (count != nullptr) *count = 0;
  if (curves == nullptr || request == nullptr) {
    *status = STATUS_ERR(ST_NULL_REF);
    return 0;
  }
  // A request fresh from FONTInterfaceInitTextRequest has no layout kind yet and stops here with
  // ST_OK and a count of 0, so callers must set the kind to get curves.
  if (request->kind != TEXT_KIND_LINE && request->kind != TEXT_KIND_PARAGRAPH && request->kind != TEXT_KIND_RLINE) {
    *status = ST_OK;
    return 0;
  }
  if (!requestUsable(*request)) {
    *status = STATUS_ERR(ST_BAD_ARGS);
    return 0;
  }
  return 1;
}

}  // namespace

TextCurveRequest::~TextCurveRequest() {
  faceName.clear();
  faceName.shrink_to_fit();
  styleName.clear();
  styleName.shrink_to_fit();
}

void FONTInterfaceInitTextRequest(TextCurveRequest *request) {
  if (request == nullptr) return;
  request->kind = TEXT_KIND_NONE;
  request->faceName = "Arial";
  request->bold = 0;
  request->italic = 0;
  request->charset = 0;
  request->pitch = 14;
  request->underline = 0;
  request->origin = {0, 0, 0};
  request->direction = {0, 0, 0};
  request->height = 0.2;
  request->boxWidth = 1.0;
  request->columnLimit = 0.2;
  request->lineLimit = 1.0;
  request->styleName = "Standard";
  request->rotation = 0;
  request->lineSpacing = 1.0;
  request->lineSpacingStyle = 0;
  request->flow = 0;
  request->justification = 0;
  request->styleFlag = 0;
  request->aligned = 0;
  request->fit = 0;
  request->extra1 = 0;
  request->extra2 = 0;
}

void FONTInterfaceCutFaceName(std::string *faceName) {
  if (faceName == nullptr) return;
  const size_t open = faceName->find('(');
  if (open == std::string::npos) return;
  size_t end = open;
  while (end > 0 && ((*faceName)[end - 1] == ' ' || (*faceName)[end - 1] == '\t')) --end;
  // "Foo (Bar)" becomes "Foo". A name with nothing but blanks before the parenthesis is left
  // whole, so the cut never empties it.
  if (end > 0) faceName->resize(end);
}

// Compares the bare file name, after either kind of slash and ignoring case, with the installed
// fonts and takes the family of the first match. With no match the request keeps its face name,
// apart from the cut of a parenthesised part, and the result is still ST_OK.
int FONTInterfaceFaceNameOfFile(std::string fontFile, TextCurveRequest *request) {
  if (request == nullptr) return STATUS_ERR(ST_NULL_REF);
  const size_t slash = fontFile.find_last_of("/\\");
  const std::string wanted = slash == std::string::npos ? fontFile : fontFile.substr(slash + 1);
  if (wanted.empty()) return ST_OK;
  FcPatternOwner pattern;
  pattern.p = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, static_cast<char *>(nullptr));
  FcFontSet *fonts = pattern.p != nullptr && objects != nullptr ? FcFontList(nullptr, pattern.p, objects) : nullptr;
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (fonts == nullptr) return ST_OK;
  for (int k = 0; k < fonts->nfont; ++k) {
    FcChar8 *file = nullptr, *family = nullptr;
    if (FcPatternGetString(fonts->fonts[k], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    const char *name = std::strrchr(reinterpret_cast<const char *>(file), '/');
    name = name != nullptr ? name + 1 : reinterpret_cast<const char *>(file);
    if (strcasecmp(name, wanted.c_str()) != 0) continue;
    if (FcPatternGetString(fonts->fonts[k], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) continue;
    // The family string belongs to the font set, so it has to be copied into the request before
    // the set is destroyed.
    request->faceName = reinterpret_cast<const char *>(family);
    break;
  }
  FcFontSetDestroy(fonts);
  FONTInterfaceCutFaceName(&request->faceName);
  return ST_OK;
}

int FONTInterfaceTextToCurves(const TextCurveRequest *request, std::string text, CurveSet *curves, int *count) {
  int status = ST_OK;
  if (!precheck(request, curves, count, &status)) return status;
  FcPatternOwner pattern, match;
  pattern.p = FcPatternCreate();
  if (pattern.p == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const std::string face = request->faceName.substr(0, kMaxFaceName);
  FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(face.c_str()));
  FcPatternAddInteger(pattern.p, FC_WEIGHT, request->bold != 0 ? FC_WEIGHT_BLACK : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.p, FC_SLANT, request->italic != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.p, FC_SCALABLE, FcTrue);
  // Fontconfig expects both substitutions before matching; they apply the configured aliases and
  // fill in unset properties. The match is the nearest font available, so an unknown face name
  // usually yields a substitute rather than an error.
  FcConfigSubstitute(nullptr, pattern.p, FcMatchPattern);
  FcDefaultSubstitute(pattern.p);
  FcResult result = FcResultNoMatch;
  match.p = FcFontMatch(nullptr, pattern.p, &result);
  FcChar8 *file = nullptr;
  int index = 0;
  // The path belongs to the matched pattern, whose owner keeps it alive until convertWith has
  // returned.
  if (match.p == nullptr || FcPatternGetString(match.p, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
    return STATUS_ERR(ST_FILE_NOT_FOUND);
  // Selects the face inside a collection file that holds several; a plain font file uses 0.
  if (FcPatternGetInteger(match.p, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return convertWith(request, reinterpret_cast<const char *>(file), index, nullptr, 0, text, curves, count);
}

// Uses the first face in the given bytes and skips fontconfig, so the request's face name, bold
// and italic have no effect here.
int FONTInterfaceTextToCurvesWithFont(const TextCurveRequest *request, const void *fontData, size_t fontSize,
                                      std::string text, CurveSet *curves, int *count) {
  int status = ST_OK;
  if (!precheck(request, curves, count, &status)) return status;
  // FreeType takes the size as a signed FT_Long, so a larger size would not survive the cast.
  if (fontData == nullptr || fontSize == 0 || fontSize > static_cast<size_t>(std::numeric_limits<FT_Long>::max()))
    return STATUS_ERR(ST_READ_FAILED);
  return convertWith(request, nullptr, 0, fontData, fontSize, text, curves, count);
}
