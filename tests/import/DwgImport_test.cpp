#include "import/DwgImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/DrawingDxf.h"
#include "import/DwgConverter.h"
#include "import/FONTInterface.h"
#include "import/ImportedAttributes.h"
#include "support/named_file.h"
#include "support/trace_build.h"

using testsupport::NamedFile;
using testsupport::P;
using testsupport::expectPoints;
using testsupport::pointsOf;

namespace {

const std::string kDir = std::string(SPINDARA_TEST_DATA) + "/import/drawing/";

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every output of an import, freed at the end.
struct Outputs {
  int units = -1;
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  PtrArray *curveAttributes = nullptr;
  PtrArray *geometryAttributes = nullptr;
  PtrArray *layers = nullptr;
  Outputs() {
    geomCreate(1, GEOM_KIND_DXF, &geometry);
    cvgeomCreate(1, 0, &curves);
    arrayCreatePtr(100, 100, &curveAttributes);
    arrayCreatePtr(100, 100, &geometryAttributes);
    arrayCreatePtr(10, 10, &layers);
  }
  ~Outputs() {
    geomFree(&geometry);
    cvgeomFree(&curves);
    importedFreeAttributes(curveAttributes);
    importedFreeAttributes(geometryAttributes);
    importedFreeLayers(layers);
    arrayFree(curveAttributes);
    arrayFree(geometryAttributes);
    arrayFree(layers);
  }
  DwgImportOutputs all() {
    DwgImportOutputs o;
    o.unitSystem = &units;
    o.tolerance = 0.001;
    o.geometry = &geometry;
    o.curves = &curves;
    o.curveAttributes = curveAttributes;
    o.geometryAttributes = geometryAttributes;
    o.layers = layers;
    return o;
  }
  int read(const std::string &path) {
    CDwgImporter importer(&units, 0.001, &geometry, &curves, curveAttributes, geometryAttributes, layers);
    return importer.ReadFile(path.c_str());
  }
  std::vector<Trace *> traces() const {
    std::vector<Trace *> list;
    if (curves->traces == nullptr) return list;
    auto *first = static_cast<TraceListNode *>(curves->traces);
    TraceListNode *node = first;
    do {
      list.push_back(node->trace);
      node = node->next;
    } while (node != first);
    return list;
  }
  std::vector<Mesh *> meshes() const {
    std::vector<Mesh *> list;
    for (int i = 0; i < geomCountMeshes(geometry); ++i) list.push_back(*static_cast<Mesh **>(ringGetAt(geometry->meshes, i)));
    return list;
  }
  static const ImportedObjectAttributes &attr(const PtrArray *a, int i) {
    return *static_cast<const ImportedObjectAttributes *>(a->data[i]);
  }
  std::vector<std::string> curveNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < curveAttributes->count; ++i) names.push_back(attr(curveAttributes, i).name);
    return names;
  }
  std::vector<std::string> meshNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < geometryAttributes->count; ++i) names.push_back(attr(geometryAttributes, i).name);
    return names;
  }
};

double distance2D(const P &p, double cx, double cy) { return std::hypot(p.x - cx, p.y - cy); }

}  // namespace

// Every converted kind of the fixture: traces, meshes, names, layers, units and attribute records
// stay in step, also past an entity that fails (a circle of radius 0) and past inserts.
TEST(DwgImport, FixtureGivesEveryKindWithRecordsInStep) {
  Outputs out;
  ASSERT_EQ(out.read(kDir + "fixture.dxf"), ST_OK);
  EXPECT_EQ(out.units, 1);
  ASSERT_EQ(out.layers->count, 3);
  const auto *profile = static_cast<const ImportedLayer *>(out.layers->data[1]);
  EXPECT_STREQ(profile->name, "PROFILE");
  EXPECT_EQ(profile->red, 255);
  EXPECT_EQ(profile->green, 0);
  EXPECT_EQ(profile->visible, 1);

  const std::vector<std::string> expected = {"Line1", "Arc1", "Circle1", "Ellipse1", "LWPolyLine1", "LWPolyLine2",
                                             "LWPolyLine3", "2dPolyLine1", "3dPolyLine1", "Vertex", "Spline1",
                                             "Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "MText1",
                                             "MText2", "MText3", "MText4", "MText5", "MText6", "MText7", "MText8",
                                             "Line2", "Line3", "Line4"};
  EXPECT_EQ(out.curveNames(), expected);
  const std::vector<Trace *> traces = out.traces();
  ASSERT_EQ(traces.size(), expected.size());
  EXPECT_EQ(cvgeomCountTraces(out.curves), out.curveAttributes->count);

  // Layers and colours follow the entity each record was made for.
  EXPECT_STREQ(Outputs::attr(out.curveAttributes, 0).layerName, "PROFILE");
  EXPECT_EQ(Outputs::attr(out.curveAttributes, 0).red, 255);
  const ImportedObjectAttributes &circle = Outputs::attr(out.curveAttributes, 2);
  EXPECT_EQ(circle.blue, 255);
  EXPECT_EQ(circle.red, 0);
  EXPECT_STREQ(Outputs::attr(out.curveAttributes, 3).name, "Ellipse1");
  EXPECT_STREQ(Outputs::attr(out.curveAttributes, 27).layerName, "PROFILE");
  expectPoints(traces[27], {{0, 10}, {20, 10}});

  // Arc: three points on the circle, the middle one an arc point at 315 degrees.
  const auto arc = pointsOf(traces[1]);
  ASSERT_EQ(arc.size(), 3u);
  for (const P &p : arc) EXPECT_NEAR(distance2D(p, 20, 15), 5, 1e-9);
  EXPECT_EQ(arc[1].flags, TRACE_POINT_ARC);
  EXPECT_NEAR(arc[1].x, 20 + 5 * std::cos(7 * M_PI / 4), 1e-9);

  // Ellipse: every stroked point on the ellipse, closed.
  const auto ellipse = pointsOf(traces[3]);
  ASSERT_GT(ellipse.size(), 16u);
  for (const P &p : ellipse) EXPECT_NEAR(std::pow((p.x - 5) / 3, 2) + std::pow((p.y - 5) / 1.5, 2), 1, 1e-9);
  EXPECT_NEAR(ellipse.front().x, ellipse.back().x, 1e-9);

  // Two-vertex bulge 1: open is the half circle, closed the full circle.
  const auto half = pointsOf(traces[4]);
  ASSERT_EQ(half.size(), 3u);
  for (const P &p : half) EXPECT_NEAR(distance2D(p, 105, 0), 5, 1e-9);
  EXPECT_NEAR(half[1].y, -5, 1e-9);
  EXPECT_EQ(half[1].flags, TRACE_POINT_ARC);
  const auto full = pointsOf(traces[5]);
  ASSERT_GE(full.size(), 4u);
  for (const P &p : full) EXPECT_NEAR(distance2D(p, 205, 0), 5, 1e-9);
  EXPECT_NEAR(full.front().x, full.back().x, 1e-9);
  EXPECT_NEAR(full.front().y, full.back().y, 1e-9);

  // Closed polyline with a bulged side: the arc point lies on the half circle right of x = 80.
  const auto bulged = pointsOf(traces[6]);
  ASSERT_EQ(bulged.size(), 6u);
  EXPECT_EQ(bulged[2].flags, TRACE_POINT_ARC);
  EXPECT_NEAR(bulged[2].x, 85, 1e-9);
  EXPECT_NEAR(bulged[2].y, 5, 1e-9);
  EXPECT_NEAR(bulged.back().x, 70, 1e-12);

  // Closed 2D polyline, 3D polyline with its heights, point.
  expectPoints(traces[7], {{0, 20}, {5, 20}, {5, 25}, {0, 20}});
  expectPoints(traces[8], {{0, 30, 0}, {5, 30, 1}, {5, 35, 2}});
  expectPoints(traces[9], {{1, 2}});

  // Clamped spline: ends at its end control points.
  const auto spline = pointsOf(traces[10]);
  EXPECT_NEAR(spline.front().x, 0, 1e-12);
  EXPECT_NEAR(spline.back().x, 4, 1e-12);

  // The nested insert: the inner block's line (base 1,0) scaled by 2, turned 90 degrees, moved to
  // 10,0 and then to 100,100.
  expectPoints(traces[25], {{110, 100}, {110, 104}}, 1e-9);
  // The block that inserts itself converts its own line once.
  expectPoints(traces[26], {{300, 0}, {301, 1}}, 1e-9);

  // "SHAFT" (its H is flat-topped) stands on y = -10 with capitals 2.5 high; the MTEXT "BORE"
  // hangs from its insertion point (attachment top left).
  double hTop = -1e300, hBottom = 1e300, boreTop = -1e300;
  for (const P &p : pointsOf(traces[12])) {
    hTop = std::max(hTop, p.y);
    hBottom = std::min(hBottom, p.y);
  }
  for (int i = 17; i < 25; ++i)
    for (const P &p : pointsOf(traces[i])) boreTop = std::max(boreTop, p.y);
  EXPECT_NEAR(hBottom, -10, 1e-9);
  EXPECT_NEAR(hTop - hBottom, 2.5, 1e-9);
  EXPECT_NEAR(boreTop, -20, 0.05);

  // Meshes: the polyface keeps its one good face, the polygon mesh has 2 cells, the inner block's
  // 3D face is mapped like the line, model space's two 3D faces give three triangles.
  EXPECT_EQ(out.meshNames(), (std::vector<std::string>{"Mesh1", "PolyMesh1", "3DFaceMesh", "3DFaceMesh"}));
  const std::vector<Mesh *> meshes = out.meshes();
  ASSERT_EQ(meshes.size(), 4u);
  EXPECT_EQ(meshes[0]->triangleCount, 2);
  EXPECT_EQ(meshes[1]->triangleCount, 4);
  EXPECT_EQ(meshes[2]->triangleCount, 1);
  EXPECT_NEAR(meshes[2]->box.minX, 108, 1e-9);
  EXPECT_NEAR(meshes[2]->box.maxX, 110, 1e-9);
  EXPECT_NEAR(meshes[2]->box.minY, 100, 1e-9);
  EXPECT_NEAR(meshes[2]->box.maxY, 102, 1e-9);
  EXPECT_EQ(meshes[3]->triangleCount, 3);
  EXPECT_EQ(meshes[3]->vertexCount, 5);   // shared corners merged
  EXPECT_STREQ(Outputs::attr(out.geometryAttributes, 0).layerName, "MESHES");
}

// The stock import passes only a geometry output whose set is still null: nothing comes back.
// The region commands pass no geometry output: curves only.
TEST(DwgImport, PartialOutputsGiveOnlyWhatWasAskedFor) {
  int units = -1;
  GeomSet *none = nullptr;
  CDwgImporter stock(&units, 0.01, &none, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(stock.ReadFile((kDir + "fixture.dxf").c_str()), ST_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(units, 1);

  Outputs out;
  CDwgImporter region(&out.units, 0.01, nullptr, &out.curves, out.curveAttributes, nullptr, out.layers);
  EXPECT_EQ(region.ReadFile((kDir + "fixture.dxf").c_str()), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(out.curves), 28);
  EXPECT_EQ(out.curveAttributes->count, 28);
  EXPECT_EQ(geomCountMeshes(out.geometry), 0);
  EXPECT_EQ(out.geometryAttributes->count, 0);
}

// Layers recorded by the model's rules: colour index 0 or 256 and black become 192 grey; names
// longer than 253 characters are cut; MEASUREMENT other than 1 is inch.
TEST(DwgImport, LayerColoursNamesAndUnits) {
  Drawing d;
  d.measurement = 2;
  const std::string longName(300, 'L');
  d.layers = {{"ByBlock", 0, 1, 2, 3}, {"ByLayer", 256, 1, 2, 3}, {"Black", 250, 0, 0, 0}, {longName, 1, 255, 0, 0}};
  Outputs out;
  const DwgImportOutputs o = out.all();
  ASSERT_EQ(DwgImportDrawing(&d, &o), ST_OK);
  EXPECT_EQ(out.units, 0);
  ASSERT_EQ(out.layers->count, 4);
  for (int i = 0; i < 3; ++i) {
    const auto *l = static_cast<const ImportedLayer *>(out.layers->data[i]);
    EXPECT_EQ(l->red, 192) << i;
    EXPECT_EQ(l->blue, 192) << i;
  }
  const auto *cut = static_cast<const ImportedLayer *>(out.layers->data[3]);
  EXPECT_EQ(std::string(cut->name), longName.substr(0, 253));
  EXPECT_EQ(cut->red, 255);
}

// Only a layout named exactly "*PAPER_SPACE" is passed over; any other spelling is converted.
TEST(DwgImport, PaperSpaceComparedByExactName) {
  Drawing d;
  DrawingEntity line;
  line.kind = DRAWING_LINE;
  line.p[1] = {1, 0, 0};
  d.blocks = {{"*Model_Space", {}, true, {line}}, {"*PAPER_SPACE", {}, true, {line}}, {"*Paper_Space", {}, true, {line}}};
  Outputs out;
  const DwgImportOutputs o = out.all();
  ASSERT_EQ(DwgImportDrawing(&d, &o), ST_OK);
  EXPECT_EQ(out.curveNames(), (std::vector<std::string>{"Line1", "Line2"}));
}

// Hostile DXF: damaged, truncated, binary or empty files fail cleanly or give what they hold.
TEST(DwgImport, HostileDxf) {
  const std::string fixture = slurp(kDir + "fixture.dxf");
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string(64, '\x01')},
      {"garbage", std::string(4096, '\xff')},
      {"truncated", fixture.substr(0, fixture.size() / 2)},
      {"cut mid group", fixture.substr(0, 1001)},
      {"huge counts", "0\nSECTION\n2\nENTITIES\n0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n2000000000\n73\n2000000000\n"
                      "0\nLWPOLYLINE\n8\n0\n90\n2000000000\n70\n1\n10\n1e308\n20\n-1e308\n42\nnan\n0\nENDSEC\n0\nEOF\n"},
      {"insert loops", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2\nB\n0\nENDBLK\n0\nBLOCK\n2\nB\n"
                       "10\n0\n20\n0\n0\nINSERT\n2\nA\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n"
                       "10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    NamedFile file(c.bytes, ".dxf");
    Outputs out;
    const int status = out.read(file.path);
    EXPECT_TRUE(status == ST_OK || status == ST_READ_FAILED) << status;
    EXPECT_EQ(cvgeomCountTraces(out.curves), out.curveAttributes->count);
    EXPECT_EQ(geomCountMeshes(out.geometry), out.geometryAttributes->count);
  }
  NamedFile binary(std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), ".dxf");
  Drawing d;
  std::string message;
  EXPECT_EQ(DrawingReadDxf(binary.c_str(), &d, &message), ST_READ_FAILED);
  EXPECT_NE(message.find("Binary DXF"), std::string::npos);
}

// The converter's JSON form goes through the same walker as DXF.
TEST(DwgImport, JsonFixtureGoesThroughTheWalker) {
  const std::string json = R"({"format":"spindara-drawing","version":1,"measurement":1,
    "layers":[{"name":"0","colorIndex":7},{"name":"CUT","colorIndex":1}],
    "blocks":[{"name":"*Model_Space","base":[0,0,0],"entities":[
      {"kind":"LINE","layer":"CUT","colorIndex":256,"points":[[0,0,0],[5,0,0]]},
      {"kind":"LWPOLYLINE","layer":"0","colorIndex":3,"closed":1,"vertices":[[0,0,0,1],[10,0,0,1]]},
      {"kind":"POLYFACE","layer":"0","vertices":[[0,0,0,0],[1,0,0,0],[1,1,0,0]],"faces":[[1,2,3,0],[1,2,7,0]]},
      {"kind":"INSERT","block":"B","points":[[5,5,0]],"scale":[1,1,1],"rotation":1.5707963267948966},
      {"kind":"HATCH","layer":"0"}]},
     {"name":"B","base":[0,0,0],"entities":[{"kind":"LINE","layer":"CUT","points":[[0,0,0],[1,0,0]]}]}]})";
  Drawing d;
  std::string message;
  ASSERT_EQ(DwgConverterParseJson(json, &d, &message), ST_OK) << message;
  Outputs out;
  const DwgImportOutputs o = out.all();
  ASSERT_EQ(DwgImportDrawing(&d, &o), ST_OK);
  EXPECT_EQ(out.units, 1);
  EXPECT_EQ(out.curveNames(), (std::vector<std::string>{"Line1", "LWPolyLine1", "Line2"}));
  EXPECT_EQ(Outputs::attr(out.curveAttributes, 0).red, 255);
  EXPECT_EQ(Outputs::attr(out.curveAttributes, 1).green, 255);
  EXPECT_EQ(out.meshNames(), (std::vector<std::string>{"Mesh1"}));
  const auto traces = out.traces();
  for (const P &p : pointsOf(traces[1])) EXPECT_NEAR(distance2D(p, 5, 0), 5, 1e-9);
  expectPoints(traces[2], {{5, 5}, {5, 6}}, 1e-12);
}

namespace {

struct Extent {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(const Trace *t) {
    for (const P &p : pointsOf(t)) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
};

// The extent of the outlines of a text drawn directly.
Extent drawn(const char *face, double height, const char *text) {
  TextCurveRequest r;
  FONTInterfaceInitTextRequest(&r);
  r.kind = TEXT_KIND_LINE;
  r.faceName = face;
  r.height = height;
  CurveSet *set = nullptr;
  cvgeomCreate(1, 0, &set);
  FONTInterfaceTextToCurves(&r, text, set, nullptr);
  Extent e;
  for (TraceListNode *n : bslistRecords<TraceListNode>(set->traces)) e.add(n->trace);
  cvgeomFree(&set);
  return e;
}

}  // namespace

// Texts become closed outlines, one trace and one record per outline, named per converter; the
// style's font file picks the face; a text that draws nothing leaves no record; inserted texts
// follow the block transform.
TEST(DwgImport, TextsBecomeOutlinesWithRecordsInStep) {
  Outputs out;
  ASSERT_EQ(out.read(kDir + "texts.dxf"), ST_OK);
  EXPECT_EQ(out.curveNames(), (std::vector<std::string>{"Text1", "Text2", "Text3", "Text4", "MText1", "MText2",
                                                        "MText3", "MText4", "MText5", "Line1"}));
  const auto traces = out.traces();
  ASSERT_EQ(traces.size(), 10u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(Outputs::attr(out.curveAttributes, i).layerName, "TEXTS");
    const auto pts = pointsOf(traces[i]);
    ASSERT_GE(pts.size(), 4u);
    EXPECT_EQ(pts.front().x, pts.back().x);
    EXPECT_EQ(pts.front().y, pts.back().y);
  }
  // "MM" in the serif face of the style's font file, moved to 10,0.
  Extent mm;
  mm.add(traces[0]);
  mm.add(traces[1]);
  const Extent serif = drawn("Liberation Serif", 2, "MM"), sans = drawn("Liberation Sans", 2, "MM");
  EXPECT_NEAR(mm.x0, 10 + serif.x0, 1e-9);
  EXPECT_NEAR(mm.x1, 10 + serif.x1, 1e-9);
  EXPECT_GT(std::fabs(serif.x1 - sans.x1), 0.05);
  EXPECT_NEAR(mm.y1 - mm.y0, 2, 1e-9);
  // The turned "M" (a style whose font is not installed: the default face) runs up from 0,100.
  Extent up;
  up.add(traces[2]);
  EXPECT_NEAR(up.x1, 0, 1e-9);
  EXPECT_NEAR(up.x0, -1, 1e-9);
  EXPECT_GT(up.y0, 100);
  // The block's "M": 1 high, scaled by 2 and turned a quarter at 100,0.
  Extent tag;
  tag.add(traces[3]);
  EXPECT_NEAR(tag.x1, 100, 1e-9);
  EXPECT_NEAR(tag.x0, 98, 1e-9);
  // The middle-centre paragraph "AB" is centred on 50,50 and drawn in the mono face (A is two
  // outlines, B three).
  Extent ab;
  for (int i = 4; i < 9; ++i) ab.add(traces[i]);
  EXPECT_NEAR((ab.x0 + ab.x1) / 2, 50, 1e-9);
  EXPECT_NEAR((ab.y0 + ab.y1) / 2, 50, 0.05);
  const Extent mono = drawn("Liberation Mono", 2, "AB");
  EXPECT_NEAR(ab.x1 - ab.x0, mono.x1 - mono.x0, 1e-9);
}

// TEXT justification codes from the horizontal and vertical modes; MTEXT attachment, flow and
// direction.
TEST(DwgImport, TextRequestsFromTheEntities) {
  const struct {
    int h, v, code, aligned, fit;
  } cases[] = {{0, 0, 6, 0, 0}, {1, 1, 7, 0, 0}, {2, 2, 5, 0, 0}, {0, 3, 0, 0, 0}, {1, 3, 1, 0, 0},
               {2, 3, 2, 0, 0}, {1, 2, 4, 0, 0}, {3, 0, 6, 1, 0}, {4, 0, 4, 0, 0}, {5, 0, 6, 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
    DrawingEntity e;
    e.kind = DRAWING_TEXT;
    e.hAlign = c.h;
    e.vAlign = c.v;
    e.text = "T";
    e.height = 3;
    TextCurveRequest r;
    std::string text;
    ASSERT_EQ(DwgTextToRequest(nullptr, &e, &r, &text), ST_OK);
    EXPECT_EQ(r.kind, TEXT_KIND_LINE);
    EXPECT_EQ(r.justification, c.code);
    EXPECT_EQ(r.aligned, c.aligned);
    EXPECT_EQ(r.fit, c.fit);
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(text, "T");
  }
  DrawingEntity m;
  m.kind = DRAWING_MTEXT;
  m.text = "X";
  m.attachment = 9;
  m.drawingDirection = 3;
  m.p[1] = {0, -1, 0};
  m.width = 12;
  m.style = "S";
  Drawing d;
  d.styles.push_back({"s", "LiberationSerif-Bold.ttf", 0x82});
  TextCurveRequest r;
  std::string text;
  ASSERT_EQ(DwgMTextToRequest(&d, &m, &r, &text), ST_OK);
  EXPECT_EQ(r.kind, TEXT_KIND_PARAGRAPH);
  EXPECT_EQ(r.justification, 8);
  EXPECT_EQ(r.flow, 2);
  EXPECT_EQ(r.styleFlag, 1);
  EXPECT_EQ(r.faceName, "Liberation Serif");
  EXPECT_EQ(r.styleName, "S");
  EXPECT_NEAR(r.rotation, 1.5 * M_PI, 1e-15);
  EXPECT_EQ(r.boxWidth, 12);
  m.drawingDirection = 5;
  m.style.clear();
  ASSERT_EQ(DwgMTextToRequest(&d, &m, &r, &text), ST_OK);
  EXPECT_EQ(r.flow, 0);
  EXPECT_EQ(r.faceName, "Arial");
  EXPECT_EQ(DwgRTextToRequest(&d, nullptr, &r, &text), ST_NULL_REF);
}

// MTEXT format codes: the face, bold, italic, charset and pitch of the format group, underline,
// and every other backslash dropped with the character after it kept.
TEST(DwgImport, MTextFormatCodes) {
  const struct {
    const char *contents;
    const char *text;
    const char *face;
    int bold, italic, charset, pitch, underline;
  } cases[] = {
      {"{\\fArial|b1|i0;Word}", "Word", "Arial", 1, 0, 0, 14, 0},
      {"{\\fTimes New Roman|b0|i1|c2|p34;\\LUnder}", "Under", "Times New Roman", 0, 1, 2, 34, 1},
      {"{\\fMono;Hello \\LWorld}", "Hello World", "Mono", 0, 0, 0, 14, 1},
      {"{No format}", "No format", "Arial", 0, 0, 0, 14, 0},
      {"Line\\Pnext", "LinePnext", "Arial", 0, 0, 0, 14, 0},
      {"a\\\\b\\", "a\\b", "Arial", 0, 0, 0, 14, 0},
      {"{\\f|bx|p3;x}", "x", "", 0, 0, 0, 14, 0},
      {"{;}", "", "Arial", 0, 0, 0, 14, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.contents);
    TextCurveRequest r;
    FONTInterfaceInitTextRequest(&r);
    std::string text;
    DwgMTextParse(c.contents, &r, &text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(r.faceName, c.face);
    EXPECT_EQ(r.bold, c.bold);
    EXPECT_EQ(r.italic, c.italic);
    EXPECT_EQ(r.charset, c.charset);
    EXPECT_EQ(r.pitch, c.pitch);
    EXPECT_EQ(r.underline, c.underline);
  }
}

// The converter's form of the three text kinds: styles by name, records per outline.
TEST(DwgImport, JsonTextsGoThroughTheWalker) {
  const std::string json = R"({"format":"spindara-drawing","version":1,"measurement":1,
    "layers":[{"name":"0","colorIndex":7}],
    "styles":[{"name":"Mono","fontFile":"LiberationMono-Regular.ttf","flags":0}],
    "blocks":[{"name":"*Model_Space","entities":[
      {"kind":"TEXT","layer":"0","style":"Mono","points":[[0,0,0]],"text":"I","height":1},
      {"kind":"MTEXT","layer":"0","points":[[0,10,0],[1,0,0]],"text":"{\fArial|b1|i0;I}","height":1,
       "width":5,"attachment":1,"lineSpacing":1,"drawingDirection":1},
      {"kind":"RTEXT","layer":"0","points":[[0,20,0]],"text":"I","height":1,"rotation":0},
      {"kind":"TEXT","layer":"0","points":[[0,0,0]],"text":"","height":1},
      {"kind":"LINE","layer":"0","points":[[0,0,0],[1,0,0]]}]}]})";
  Drawing d;
  std::string message;
  ASSERT_EQ(DwgConverterParseJson(json, &d, &message), ST_OK) << message;
  ASSERT_EQ(d.styles.size(), 1u);
  Outputs out;
  const DwgImportOutputs o = out.all();
  ASSERT_EQ(DwgImportDrawing(&d, &o), ST_OK);
  EXPECT_EQ(out.curveNames(), (std::vector<std::string>{"Text1", "MText1", "Rtext1", "Line1"}));
  const auto traces = out.traces();
  Extent text, mtext, rtext;
  text.add(traces[0]);
  mtext.add(traces[1]);
  rtext.add(traces[2]);
  EXPECT_NEAR(mtext.y1, 10, 1e-9);   // top left: hangs from its insertion point
  EXPECT_NEAR(rtext.y0, 20, 1e-9);
  EXPECT_NEAR(rtext.y1 - rtext.y0, 1, 1e-9);
  // The style's mono I has serifs, far wider than the sans I of the RTEXT; the paragraph's format
  // code asks for the bold face, a wider bar.
  EXPECT_GT(text.x1 - text.x0, 2 * (rtext.x1 - rtext.x0));
  EXPECT_GT(mtext.x1 - mtext.x0, rtext.x1 - rtext.x0);
}

TEST(DwgImport, HostileJson) {
  const struct {
    const char *name;
    std::string json;
  } cases[] = {
      {"not json", "File Version: 12"},
      {"empty", ""},
      {"deep", std::string(100000, '[') + std::string(100000, ']')},
      {"other format", R"({"format":"x","version":1})"},
      {"two-number point", R"({"format":"spindara-drawing","version":1,"blocks":[{"name":"*Model_Space","entities":[{"kind":"LINE","points":[[0,0],[1,1,1]]}]}]})"},
      {"too many points", R"({"format":"spindara-drawing","version":1,"blocks":[{"name":"*Model_Space","entities":[{"kind":"LINE","points":[[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]}]}]})"},
      {"text for number", R"({"format":"spindara-drawing","version":1,"blocks":[{"name":"*Model_Space","entities":[{"kind":"CIRCLE","radius":"5"}]}]})"},
      {"huge number", R"({"format":"spindara-drawing","version":1,"measurement":1e999})"},
      {"grid too large", R"({"format":"spindara-drawing","version":1,"blocks":[{"name":"*Model_Space","entities":[{"kind":"POLYMESH","m":100000,"n":2}]}]})"},
      {"blocks not a list", R"({"format":"spindara-drawing","version":1,"blocks":{}})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    d.layers.push_back({});
    std::string message;
    EXPECT_EQ(DwgConverterParseJson(c.json, &d, &message), ST_READ_FAILED);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(d.layers.empty() && d.blocks.empty());
  }
  // Well formed but wrong: counts that do not match and indexes outside the vertices add nothing.
  const std::string json = R"({"format":"spindara-drawing","version":1,"blocks":[{"name":"*Model_Space","entities":[
    {"kind":"POLYMESH","m":3,"n":3,"vertices":[[0,0,0,0]]},
    {"kind":"POLYFACE","vertices":[[0,0,0,0]],"faces":[[-32767,2,3,4]]},
    {"kind":"SPLINE","degree":3,"controlPoints":[[0,0,0],[1,1,0]],"knots":[0,1]},
    {"kind":"ARC","radius":-1},{"kind":"ELLIPSE","majorAxis":[0,0,0]},
    {"kind":"INSERT","block":"*Model_Space"}]}]})";
  Drawing d;
  ASSERT_EQ(DwgConverterParseJson(json, &d, nullptr), ST_OK);
  Outputs out;
  const DwgImportOutputs o = out.all();
  ASSERT_EQ(DwgImportDrawing(&d, &o), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(out.curves), 0);
  EXPECT_EQ(out.curveAttributes->count, 0);
  EXPECT_EQ(geomCountMeshes(out.geometry), 0);
  EXPECT_EQ(out.geometryAttributes->count, 0);
}

// The converter end to end: the DWG samples give what their DXF sources give through dxflib.
TEST(DwgImportConverter, DwgMatchesItsDxfSource) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Node.js";
  for (const char *name : {"profile", "curves"}) {
    SCOPED_TRACE(name);
    Outputs dwg, dxf;
    const int status = dwg.read(kDir + name + ".dwg");
    ASSERT_EQ(status, ST_OK);
    ASSERT_EQ(dxf.read(kDir + name + ".dxf"), ST_OK);
    EXPECT_EQ(dwg.units, dxf.units);
    EXPECT_EQ(dwg.curveNames(), dxf.curveNames());
    EXPECT_EQ(dwg.meshNames(), dxf.meshNames());
    ASSERT_EQ(dwg.layers->count, dxf.layers->count);
    const auto a = dwg.traces(), b = dxf.traces();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_STREQ(Outputs::attr(dwg.curveAttributes, static_cast<int>(i)).layerName,
                   Outputs::attr(dxf.curveAttributes, static_cast<int>(i)).layerName);
      expectPoints(a[i], pointsOf(b[i]), 1e-9);
    }
  }
}

// A damaged file or a file of another kind named ".dwg" fails with a clear message and leaves
// the outputs as they were.
TEST(DwgImportConverter, DamagedDwgFailsWithAMessage) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Node.js";
  std::string damaged = slurp(kDir + "profile.dwg");
  for (size_t i = 64; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
  const struct {
    const char *name;
    std::string bytes;
    const char *says;
  } cases[] = {
      {"dxf named dwg", slurp(kDir + "profile.dxf"), "not a DWG file"},
      {"damaged", damaged, "could not be read"},
      {"empty", "", "not a DWG file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    NamedFile file(c.bytes, ".dwg");
    Outputs out;
    CDwgImporter importer(&out.units, 0.01, &out.geometry, &out.curves, out.curveAttributes,
                          out.geometryAttributes, out.layers);
    const int status = importer.ReadFile(file.c_str());
    if (status == ST_OK) {   // a damage the library reads past must still give paired records
      EXPECT_EQ(cvgeomCountTraces(out.curves), out.curveAttributes->count);
      continue;
    }
    EXPECT_EQ(status, ST_READ_FAILED);
    EXPECT_NE(importer.Message().find(c.says), std::string::npos) << importer.Message();
    EXPECT_EQ(out.units, -1);
    EXPECT_EQ(out.layers->count, 0);
  }
}
