#include "import/FONTInterface.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/cvgeom.h"
#include "core/status.h"
#include "import/DxfCrvGeom.h"
#include "support/trace_build.h"

using testsupport::P;
using testsupport::pointsOf;

namespace {

const char *const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char *const kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(const P &p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  void add(const Box &b) {
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
};

// The font measured by FreeType itself, in font units.
struct Probe {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit Probe(const char *file) {
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, file, 0, &face);
  }
  ~Probe() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  FT_UInt index(char c) const { return FT_Get_Char_Index(face, static_cast<unsigned char>(c)); }
  FT_BBox box(char c) const {
    FT_Load_Glyph(face, index(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    FT_BBox b;
    FT_Outline_Get_BBox(&face->glyph->outline, &b);
    return b;
  }
  double advance(char c) const {
    FT_Load_Glyph(face, index(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    return static_cast<double>(face->glyph->metrics.horiAdvance);
  }
  double kern(char a, char b) const {
    FT_Vector v{};
    FT_Get_Kerning(face, index(a), index(b), FT_KERNING_UNSCALED, &v);
    return static_cast<double>(v.x);
  }
  // Drawing units per font unit for a text whose capital M is h high.
  double scale(double h) const {
    const FT_BBox m = box('M');
    return h / static_cast<double>(m.yMax - m.yMin);
  }
  // A blank in font units: a third of the cell (Windows ascent + descent).
  double blank() const {
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return 192.0 * (os2->usWinAscent + os2->usWinDescent) / 576.0;
  }
};

std::vector<char> fileBytes(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TextCurveRequest request(int kind, double height, const char *face = "Liberation Sans") {
  TextCurveRequest r;
  FONTInterfaceInitTextRequest(&r);
  r.kind = kind;
  r.height = height;
  r.faceName = face;
  return r;
}

// The outlines of one conversion.
struct Outlines {
  CurveSet *set = nullptr;
  int status = 0;
  int count = -1;
  Outlines(const TextCurveRequest &r, const std::string &text) {
    cvgeomCreate(1, 0, &set);
    status = FONTInterfaceTextToCurves(&r, text, set, &count);
  }
  ~Outlines() { cvgeomFree(&set); }
  std::vector<std::vector<P>> traces() const {
    std::vector<std::vector<P>> out;
    for (TraceListNode *n : bslistRecords<TraceListNode>(set->traces)) out.push_back(pointsOf(n->trace));
    return out;
  }
  Box box() const {
    Box b;
    for (const auto &t : traces())
      for (const P &p : t) b.add(p);
    return b;
  }
};

double signedArea(const std::vector<P> &t) {
  double a = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) a += t[i].x * t[i + 1].y - t[i + 1].x * t[i].y;
  return a / 2;
}

double chordTolerance() {
  double tol = 0;
  bsGetTolerance(7, &tol);
  return tol;
}

}  // namespace

// The capital M is as high as the requested height, for every layout kind and size.
TEST(FONTInterface, CapitalMIsTheRequestedHeight) {
  const struct {
    int kind;
    double height;
  } cases[] = {{1, 0.2}, {2, 5.0}, {3, 250.0}, {1, 1e-3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " height " << c.height);
    Outlines o(request(c.kind, c.height), "M");
    ASSERT_EQ(o.status, ST_OK);
    EXPECT_EQ(o.count, 1);
    const Box b = o.box();
    EXPECT_NEAR(b.y1 - b.y0, c.height, 1e-9 * c.height);
  }
}

// Each glyph's box is FreeType's box of the glyph, scaled by the capital height; every outline is
// closed; outer and inner contours turn opposite ways.
TEST(FONTInterface, GlyphsMatchTheFontsOwnOutlines) {
  Probe probe(kSans);
  ASSERT_NE(probe.face, nullptr);
  const double h = 10;
  const double s = probe.scale(h);
  const double slack = chordTolerance() + 1e-9;
  for (char c : std::string("AgQ&8o@sS")) {
    SCOPED_TRACE(std::string("glyph ") + c);
    Outlines o(request(1, h), std::string(1, c));
    ASSERT_EQ(o.status, ST_OK);
    const FT_BBox fb = probe.box(c);
    const Box b = o.box();
    EXPECT_NEAR(b.x0, fb.xMin * s, slack);
    EXPECT_NEAR(b.x1, fb.xMax * s, slack);
    EXPECT_NEAR(b.y0, fb.yMin * s, slack);
    EXPECT_NEAR(b.y1, fb.yMax * s, slack);
    EXPECT_EQ(o.count, probe.face->glyph->outline.n_contours);
    for (const auto &t : o.traces()) {
      ASSERT_GE(t.size(), 4u);
      EXPECT_EQ(t.front().x, t.back().x);
      EXPECT_EQ(t.front().y, t.back().y);
      for (const P &p : t) EXPECT_EQ(p.flags, 0);
    }
  }
  // "o": an outer and an inner ring, opposite turns, the inner one smaller.
  Outlines o(request(1, h), "o");
  const auto t = o.traces();
  ASSERT_EQ(t.size(), 2u);
  const double a0 = signedArea(t[0]), a1 = signedArea(t[1]);
  EXPECT_LT(a0 * a1, 0);
  EXPECT_GT(std::max(std::fabs(a0), std::fabs(a1)), 2 * std::min(std::fabs(a0), std::fabs(a1)));
  // "l" is a plain bar: its area is its box.
  Outlines l(request(1, h), "l");
  const Box lb = l.box();
  ASSERT_EQ(l.count, 1);
  EXPECT_NEAR(std::fabs(signedArea(l.traces()[0])), (lb.x1 - lb.x0) * (lb.y1 - lb.y0), 1e-9);
}

// Pen advance: a blank is 192 of 576 cell units; a listed kerning pair adds its amount; a font
// without pairs adds nothing.
TEST(FONTInterface, AdvanceBlankAndKerning) {
  const double h = 10;
  {
    Probe probe(kSans);
    const double s = probe.scale(h);
    // The second glyph's traces follow A's two (its outer ring and its counter).
    auto second = [](const Outlines &o) {
      Box b;
      const auto t = o.traces();
      for (size_t i = 2; i < t.size(); ++i)
        for (const P &p : t[i]) b.add(p);
      return b;
    };
    Outlines o(request(1, h), "A B");
    ASSERT_EQ(o.status, ST_OK);
    ASSERT_EQ(o.count, 5);
    EXPECT_NEAR(second(o).x0, (probe.advance('A') + probe.blank() + probe.box('B').xMin) * s, 1e-6);

    ASSERT_NE(probe.kern('A', 'V'), 0);
    EXPECT_EQ(probe.kern('A', 'B'), 0);
    for (const char *pair : {"AV", "AB"}) {
      SCOPED_TRACE(pair);
      Outlines k(request(1, h), pair);
      ASSERT_EQ(k.status, ST_OK);
      EXPECT_NEAR(second(k).x0, (probe.advance('A') + probe.kern('A', pair[1]) + probe.box(pair[1]).xMin) * s, 1e-6);
    }
  }
  {
    Probe mono(kMono);
    ASSERT_FALSE(FT_HAS_KERNING(mono.face));
    const double s = mono.scale(h);
    Outlines k(request(1, h, "Liberation Mono"), "AV");
    ASSERT_EQ(k.status, ST_OK);
    const auto t = k.traces();
    Box v;
    for (const P &p : t.back()) v.add(p);
    EXPECT_NEAR(v.x0, (mono.advance('A') + mono.box('V').xMin) * s, 1e-6);
  }
}

// A font without a capital M is scaled by its cap height; of its kerning pairs only the listed
// one moves the pen.
TEST(FONTInterface, FontWithoutCapitalMScalesByCapHeight) {
  const std::vector<char> font = fileBytes(SPINDARA_TEST_DATA "/import/fonts/tiny.ttf");
  ASSERT_FALSE(font.empty());
  auto draw = [&](const char *text, std::vector<Box> *glyphs) {
    TextCurveRequest r = request(1, 5);
    CurveSet *set = nullptr;
    cvgeomCreate(1, 0, &set);
    int n = 0;
    const int status = FONTInterfaceTextToCurvesWithFont(&r, font.data(), font.size(), text, set, &n);
    for (TraceListNode *node : bslistRecords<TraceListNode>(set->traces)) {
      Box b;
      for (const P &p : pointsOf(node->trace)) b.add(p);
      glyphs->push_back(b);
    }
    cvgeomFree(&set);
    return status;
  };
  // The font (1000 units a cell, caps 700 high): I is a bar from 100 to 200, 0 to 700; advances
  // I 300, o 500, V 600; the pair I V kerns by -100.
  const double s = 5.0 / 700;
  std::vector<Box> g;
  ASSERT_EQ(draw("I", &g), ST_OK);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NEAR(g[0].y1 - g[0].y0, 5, 1e-9);
  EXPECT_NEAR(g[0].x0, 100 * s, 1e-9);
  g.clear();
  ASSERT_EQ(draw("IVI o", &g), ST_OK);
  ASSERT_EQ(g.size(), 5u);   // I, V, I, and the two rings of o
  EXPECT_NEAR(g[1].x0, (300 - 100) * s, 1e-9);
  EXPECT_NEAR(g[2].x0, (300 - 100 + 600 + 100) * s, 1e-9);
  EXPECT_NEAR(g[3].x0, (300 - 100 + 600 + 300 + 192 * 1000.0 / 576 + 50) * s, 1e-6);
  // The rings of o: quadratic pieces stroked within the tolerance of the circle-like outline.
  EXPECT_NEAR(g[3].y1 - g[3].y0, 500 * s, chordTolerance() + 1e-9);
  EXPECT_NEAR(g[4].x1 - g[4].x0, 200 * s, chordTolerance() + 1e-9);
}

// Paragraph justification: the box of one line lands where the code says, and a rotated
// paragraph is the unrotated one turned about the origin.
TEST(FONTInterface, JustificationAndRotation) {
  const double h = 2, boxWidth = 30;
  Probe probe(kSans);
  ASSERT_EQ(probe.box('M').yMin, 0);   // M stands on the base line
  Outlines plain(request(1, h), "MM");
  const double w = plain.box().x1 - plain.box().x0;
  for (int j = 0; j < 9; ++j) {
    SCOPED_TRACE(testing::Message() << "justification " << j);
    TextCurveRequest r = request(2, h);
    r.origin = {100, 50, 3};
    r.boxWidth = boxWidth;
    r.lineLimit = 0;
    r.justification = j;
    Outlines o(r, "MM");
    ASSERT_EQ(o.status, ST_OK);
    const Box b = o.box();
    const double left[3] = {0, -w / 2, -w};
    const double top[3] = {0, h / 2, h};
    EXPECT_NEAR(b.x0, 100 + left[j % 3], 1e-9);
    EXPECT_NEAR(b.x1 - b.x0, w, 1e-9);
    EXPECT_NEAR(b.y1, 50 + top[j / 3], 1e-9);
    EXPECT_NEAR(b.y1 - b.y0, h, 1e-9);
    for (const auto &t : o.traces())
      for (const P &p : t) EXPECT_EQ(p.z, 3);

    r.rotation = 0.7;
    Outlines turned(r, "MM");
    const auto a = o.traces(), c = turned.traces();
    ASSERT_EQ(a.size(), c.size());
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i].size(), c[i].size());
      for (size_t k = 0; k < a[i].size(); ++k) {
        const double x = a[i][k].x - 100, y = a[i][k].y - 50;
        EXPECT_NEAR(c[i][k].x, 100 + std::cos(0.7) * x - std::sin(0.7) * y, 1e-9);
        EXPECT_NEAR(c[i][k].y, 50 + std::sin(0.7) * x + std::cos(0.7) * y, 1e-9);
      }
    }
  }
  // A single line turned by a quarter keeps its first glyph at the origin and runs up the Y axis.
  TextCurveRequest r = request(1, h);
  r.rotation = M_PI / 2;
  Outlines up(r, "MMMM");
  const Box b = up.box();
  EXPECT_NEAR(b.y0, probe.box('M').xMin * probe.scale(h), 1e-9);
  EXPECT_NEAR(b.x1, 0, 1e-9);
  EXPECT_NEAR(b.x0, -h, 1e-9);
  EXPECT_GT(b.y1, 3 * h);
}

// Lines wrap where the next word would pass the line limit; every line starts at the left edge
// and lies (line spacing + 1) heights below the one before.
TEST(FONTInterface, ParagraphLinesWrapAtTheLimit) {
  const double h = 1;
  Outlines pair(request(1, h), "MM MM");
  const double twoWords = pair.box().x1 - pair.box().x0;
  TextCurveRequest r = request(2, h);
  r.boxWidth = 0;
  r.lineLimit = twoWords + 1e-6;
  r.lineSpacing = 0.5;
  Outlines o(r, "MM MM MM MM MM");
  ASSERT_EQ(o.status, ST_OK);
  ASSERT_EQ(o.count, 10);
  // Bands of y: 3 lines, 2 + 2 + 1 words.
  std::vector<Box> lines;
  for (const auto &t : o.traces()) {
    Box g;
    for (const P &p : t) g.add(p);
    auto it = std::find_if(lines.begin(), lines.end(), [&](const Box &l) { return std::fabs(l.y1 - g.y1) < 1e-9; });
    if (it == lines.end()) lines.push_back(g);
    else it->add(g);
  }
  ASSERT_EQ(lines.size(), 3u);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_NEAR(lines[k].x0, 0, 1e-9);
    EXPECT_NEAR(lines[k].y1, -1.5 * h * static_cast<double>(k), 1e-9);
  }
  EXPECT_NEAR(lines[0].x1 - lines[0].x0, twoWords, 1e-9);
  EXPECT_LT(lines[2].x1 - lines[2].x0, twoWords / 2);
  // No limit: one line.
  r.lineLimit = 0;
  Outlines one(r, "MM MM MM MM MM");
  EXPECT_NEAR(one.box().y1 - one.box().y0, h, 1e-9);
}

// Columns: glyphs run downward two heights apart, centred in the width of M.
TEST(FONTInterface, ParagraphColumnsRunDownward) {
  const double h = 1;
  TextCurveRequest r = request(2, h);
  r.flow = 2;
  r.columnLimit = 1e9;
  Outlines o(r, "MI");
  ASSERT_EQ(o.status, ST_OK);
  const auto t = o.traces();
  ASSERT_EQ(t.size(), 2u);
  Box m, i;
  for (const P &p : t[0]) m.add(p);
  for (const P &p : t[1]) i.add(p);
  EXPECT_NEAR(m.y1 - i.y1, 2 * h, 1e-9);
  EXPECT_NEAR((m.x0 + m.x1) / 2, (i.x0 + i.x1) / 2, 1e-9);
}

// Statuses: what yields no outline, what is not asked for, and a font that is not a font.
TEST(FONTInterface, FailuresAppendNothing) {
  const struct {
    const char *name;
    int kind;
    double height;
    std::string text;
    int status;
  } cases[] = {
      {"kind 0 draws nothing", 0, 1, "M", ST_OK},
      {"kind 4 draws nothing", 4, 1, "M", ST_OK},
      {"empty", 1, 1, "", ST_BAD_ARGS},
      {"blanks only", 2, 1, "   ", ST_BAD_ARGS},
      {"characters the font lacks", 1, 1, "\xee\x80\x80\xee\x80\x81", ST_BAD_ARGS},
      {"zero height", 1, 0, "M", ST_BAD_ARGS},
      {"height not a number", 1, std::numeric_limits<double>::quiet_NaN(), "M", ST_BAD_ARGS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Outlines o(request(c.kind, c.height), c.text);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.count, 0);
    EXPECT_EQ(cvgeomCountTraces(o.set), 0);
  }
  TextCurveRequest r = request(1, 1);
  int count = 7;
  EXPECT_EQ(FONTInterfaceTextToCurves(&r, "M", nullptr, &count), ST_NULL_REF);
  EXPECT_EQ(count, 0);

  // Font bytes that are damaged: nothing appended, no crash.
  const std::vector<char> font = fileBytes(kSans);
  ASSERT_GT(font.size(), 10000u);
  std::vector<char> garbage(4096, '\x5a');
  std::vector<char> header(font.begin(), font.begin() + 2048);
  std::vector<char> half(font.begin(), font.begin() + static_cast<long>(font.size() / 2));
  for (const auto *bytes : {&garbage, &header, &half}) {
    CurveSet *set = nullptr;
    cvgeomCreate(1, 0, &set);
    int n = -1;
    const int status = FONTInterfaceTextToCurvesWithFont(&r, bytes->data(), bytes->size(), "Mg8", set, &n);
    EXPECT_NE(status, ST_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(cvgeomCountTraces(set), 0);
    cvgeomFree(&set);
  }
  // The whole file given as bytes draws as the installed face does.
  CurveSet *set = nullptr;
  cvgeomCreate(1, 0, &set);
  int n = 0;
  EXPECT_EQ(FONTInterfaceTextToCurvesWithFont(&r, font.data(), font.size(), "Mg8", set, &n), ST_OK);
  Outlines same(r, "Mg8");
  EXPECT_EQ(n, same.count);
  cvgeomFree(&set);
}

// A heavier face comes with bold; italic leans the glyphs.
TEST(FONTInterface, BoldAndItalicPickTheirFaces) {
  Outlines regular(request(1, 1), "MMM");
  TextCurveRequest b = request(1, 1);
  b.bold = 1;
  Outlines bold(b, "MMM");
  EXPECT_GT(bold.box().x1 - bold.box().x0, regular.box().x1 - regular.box().x0);
  TextCurveRequest i = request(1, 1);
  i.italic = 1;
  Outlines italic(i, "l");
  ASSERT_EQ(italic.count, 1);
  const auto pts = italic.traces()[0];
  const auto byY = [](const P &a, const P &c) { return a.y < c.y; };
  const P top = *std::max_element(pts.begin(), pts.end(), byY);
  const P bottom = *std::min_element(pts.begin(), pts.end(), byY);
  EXPECT_GT(top.x, bottom.x + 0.1);
}

// Face names of font files, as the installed fonts give them.
TEST(FONTInterface, FaceNameOfFile) {
  const struct {
    const char *file;
    const char *face;
  } cases[] = {
      {"LiberationSerif-Regular.ttf", "Liberation Serif"},
      {"C:\\Windows\\Fonts\\LIBERATIONMONO-BOLD.TTF", "Liberation Mono"},
      {"/somewhere/LiberationSans-Italic.ttf", "Liberation Sans"},
      {"no-such-font.ttf", "Arial"},
      {"txt.shx", "Arial"},
      {"", "Arial"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TextCurveRequest r;
    FONTInterfaceInitTextRequest(&r);
    EXPECT_EQ(FONTInterfaceFaceNameOfFile(c.file, &r), ST_OK);
    EXPECT_EQ(r.faceName, c.face);
  }
  EXPECT_EQ(FONTInterfaceFaceNameOfFile("x.ttf", nullptr), ST_NULL_REF);
}

// A name with a parenthesised remark keeps the name; a name that starts with "(" stays whole.
TEST(FONTInterface, FaceNameStartingWithParenthesisIsKept) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"Arial (TrueType)", "Arial"},       {"Times New Roman (TrueType)", "Times New Roman"},
      {"(TrueType)", "(TrueType)"},         {"Name(x)", "Name"},
      {"Plain", "Plain"},                   {"", ""},
  };
  for (const auto &c : cases) {
    std::string name = c.in;
    FONTInterfaceCutFaceName(&name);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST(FONTInterface, InitSetsTheDefaults) {
  TextCurveRequest r;
  r.kind = 2;
  r.faceName = "X";
  r.height = 9;
  r.pitch = 1;
  r.styleName = "S";
  r.justification = 4;
  FONTInterfaceInitTextRequest(&r);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.faceName, "Arial");
  EXPECT_EQ(r.height, 0.2);
  EXPECT_EQ(r.pitch, 14);
  EXPECT_EQ(r.styleName, "Standard");
  EXPECT_EQ(r.justification, 0);
  EXPECT_EQ(r.boxWidth, 1.0);
  EXPECT_EQ(r.columnLimit, 0.2);
  EXPECT_EQ(r.lineLimit, 1.0);
  FONTInterfaceInitTextRequest(nullptr);
}

// The quadratic piece: its points against the Bernstein form, and parameters outside [0, 1].
TEST(DxfCrvGeom, QuadBezierPointAndInterval) {
  QuadBezierSegment s{{0, 0, 0}, {1, 2, 0}, {2, 0, 1}};
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    Point3 p{};
    ASSERT_EQ(DxfCrvGeomQuadBezierPoint(&s, t, &p), ST_OK);
    EXPECT_NEAR(p.x, 2 * t, 1e-15);   // the control point lies midway in x
    EXPECT_NEAR(p.y, 4 * t * (1 - t), 1e-15);
    EXPECT_NEAR(p.z, t * t, 1e-15);
  }
  Point3 p{};
  EXPECT_EQ(DxfCrvGeomQuadBezierPoint(&s, 1.5, &p), ST_BAD_ARGS);
  EXPECT_EQ(DxfCrvGeomQuadBezierPoint(&s, -0.1, &p), ST_BAD_ARGS);
  EXPECT_EQ(DxfCrvGeomQuadBezierPoint(nullptr, 0.5, &p), ST_NULL_REF);
  double *params = nullptr;
  int count = 0;
  ASSERT_EQ(DxfCrvGeomAllocInterval(&s, 0.0, 1.0, &params, &count), ST_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[1], 1.0);
  std::free(params);
}
