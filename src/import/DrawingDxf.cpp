/*
 * Loads a text DXF file into a Drawing with the help of dxflib. The whole file is held in memory
 * and first scanned group by group; that pass turns down impossible counts and collects the face
 * records of polyface meshes. dxflib then parses the same text and calls back into the Filler,
 * which appends layers, styles, blocks and entities to the caller's Drawing as they arrive.
 * Polylines and splines come in several calls, so the Filler remembers where the open one lies,
 * and adding another entity closes it. The collected faces are attached last, matched by order,
 * and a failure empties the Drawing again.
 */
#include "import/DrawingDxf.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#include <cstring>
#include <new>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "core/status.h"

namespace {

// Applied to arc and insert angles, so 90 becomes about 1.5708; ellipse, text and MTEXT angles are
// stored as dxflib gives them.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// Fills the model from dxflib's callbacks. Entities outside a block go to model space, or to the
// paper-space layout when group 67 says so. Fields dxflib does not hand over (normals, polyface
// face indexes) are read from the entity's group codes.
class Filler : public DL_CreationAdapter {
 public:
  Filler(DL_Dxf *dxf, Drawing *drawing) : dxf_(dxf), drawing_(drawing) {
    // Model space is block 0 from the start: currentBlock() returns 0 for it, and a BLOCK record
    // of the same name finds this entry instead of adding a second.
    drawing_->blocks.push_back({"*Model_Space", {}, true, {}});
  }

  void setVariableInt(const std::string &key, int value, int) override {
    if (key == "$MEASUREMENT") drawing_->measurement = value;
  }

  void addLayer(const DL_LayerData &data) override {
    DrawingLayer layer;
    layer.name = data.name;
    const DL_Attributes a = getAttributes();
    // In DXF a negative colour number marks a layer that is switched off; its magnitude is still
    // the colour.
    layer.colorIndex = std::abs(a.getColor());
    drawingIndexColour(layer.colorIndex, &layer.red, &layer.green, &layer.blue);
    // A 24-bit colour overrides the indexed one; a negative value means the layer has none.
    if (a.getColor24() >= 0) setRgb(a.getColor24(), &layer.red, &layer.green, &layer.blue);
    drawing_->layers.push_back(layer);
  }

  void addTextStyle(const DL_StyleData &data) override {
    drawing_->styles.push_back({data.name, data.primaryFontFile, data.flags});
  }

  void addBlock(const DL_BlockData &data) override {
    // Entities up to endBlock() go into this block. A name already present is reused: its entities
    // stay and only the base point is replaced.
    block_ = findOrAddBlock(data.name);
    drawing_->blocks[block_].base = {data.bpx, data.bpy, data.bpz};
  }
  void endBlock() override { block_ = -1; }

  void addPoint(const DL_PointData &d) override {
    DrawingEntity &e = add(DRAWING_POINT);
    e.p[0] = {d.x, d.y, d.z};
  }
  void addLine(const DL_LineData &d) override {
    DrawingEntity &e = add(DRAWING_LINE);
    e.p[0] = {d.x1, d.y1, d.z1};
    e.p[1] = {d.x2, d.y2, d.z2};
  }
  void addArc(const DL_ArcData &d) override {
    DrawingEntity &e = add(DRAWING_ARC);
    e.p[0] = {d.cx, d.cy, d.cz};
    e.radius = d.radius;
    e.start = d.angle1 * kDegree;
    e.end = d.angle2 * kDegree;
  }
  void addCircle(const DL_CircleData &d) override {
    DrawingEntity &e = add(DRAWING_CIRCLE);
    e.p[0] = {d.cx, d.cy, d.cz};
    e.radius = d.radius;
  }
  void addEllipse(const DL_EllipseData &d) override {
    DrawingEntity &e = add(DRAWING_ELLIPSE);
    e.p[0] = {d.cx, d.cy, d.cz};
    e.majorAxis = {d.mx, d.my, d.mz};
    e.ratio = d.ratio;
    e.start = d.angle1;
    e.end = d.angle2;
  }
  void addPolyline(const DL_PolylineData &d) override {
    // Light and ordinary polylines arrive through this same callback; the presence of group 90,
    // the vertex count, tells them apart.
    const bool light = dxf_->hasValue(90);
    DrawingEntityKind kind = DRAWING_POLYLINE2D;
    if (light) kind = DRAWING_LWPOLYLINE;
    else if (d.flags & 64) kind = DRAWING_POLYFACE;
    else if (d.flags & 16) kind = DRAWING_POLYMESH;
    else if (d.flags & 8) kind = DRAWING_POLYLINE3D;
    DrawingEntity &e = add(kind);
    // A polygon mesh can close in two directions, bit 1 for M and bit 32 for N, so both bits are
    // kept: flags 49 (32 + 16 + 1) give 33. Other kinds store 0 or 1.
    e.closed = kind == DRAWING_POLYMESH ? (d.flags & 33) : (d.flags & 1);
    e.m = static_cast<int32_t>(d.m);
    e.n = static_cast<int32_t>(d.n);
    // Group 38 is one elevation for the whole light polyline. It is kept in p[0].z, where
    // addVertex() picks it up as the height of each vertex.
    if (light) e.p[0].z = dxf_->getRealValue(38, 0.0);
    // This must follow add(), which clears the index. A position is stored, not a pointer, because
    // the vectors may move their elements as they grow.
    polyline_ = static_cast<long>(target().entities.size()) - 1;
    polylineBlock_ = currentBlock();
    if (kind == DRAWING_POLYFACE) polyfaces_.emplace_back(polylineBlock_, polyline_);
  }
  void addVertex(const DL_VertexData &d) override {
    // A vertex that arrives while no polyline is open is dropped.
    if (polyline_ < 0) return;
    DrawingEntity &e = drawing_->blocks[polylineBlock_].entities[polyline_];
    DrawingVertex v;
    v.p = {d.x, d.y, e.kind == DRAWING_LWPOLYLINE ? e.p[0].z : d.z};
    v.bulge = d.bulge;
    e.vertices.push_back(v);
  }
  void endSequence() override { polyline_ = -1; }

  void addSpline(const DL_SplineData &d) override {
    DrawingEntity &e = add(DRAWING_SPLINE);
    e.degree = static_cast<int32_t>(d.degree);
    e.rational = (d.flags & 4) ? 1 : 0;
    e.closed = d.flags & 1;
    // As with polylines, the position is set after add() so that the control point, fit point and
    // knot callbacks can find this entity.
    spline_ = static_cast<long>(target().entities.size()) - 1;
    splineBlock_ = currentBlock();
  }
  void addControlPoint(const DL_ControlPointData &d) override {
    if (DrawingEntity *e = spline()) {
      e->controlPoints.push_back({d.x, d.y, d.z});
      // Points and weights are appended together, so the two lists stay the same length.
      e->weights.push_back(d.w);
    }
  }
  void addFitPoint(const DL_FitPointData &d) override {
    if (DrawingEntity *e = spline()) e->fitPoints.push_back({d.x, d.y, d.z});
  }
  void addKnot(const DL_KnotData &d) override {
    if (DrawingEntity *e = spline()) e->knots.push_back(d.k);
  }

  void addInsert(const DL_InsertData &d) override {
    DrawingEntity &e = add(DRAWING_INSERT);
    e.block = d.name;
    e.p[0] = {d.ipx, d.ipy, d.ipz};
    e.sx = d.sx;
    e.sy = d.sy;
    e.sz = d.sz;
    e.rotation = d.angle * kDegree;
  }
  void add3dFace(const DL_3dFaceData &d) override {
    DrawingEntity &e = add(DRAWING_FACE3D);
    for (int k = 0; k < 4; ++k) e.p[k] = {d.x[k], d.y[k], d.z[k]};
  }
  void addText(const DL_TextData &d) override {
    DrawingEntity &e = add(DRAWING_TEXT);
    e.p[0] = {d.ipx, d.ipy, d.ipz};
    // For TEXT, p[1] is the alignment point and width a horizontal scale factor; addMText() uses
    // the same two fields for the direction vector and the text width.
    e.p[1] = {d.apx, d.apy, d.apz};
    e.height = d.height;
    e.width = d.xScaleFactor;
    e.text = d.text;
    e.style = d.style;
    e.rotation = d.angle;
    e.hAlign = d.hJustification;
    e.vAlign = d.vJustification;
  }
  void addMText(const DL_MTextData &d) override {
    DrawingEntity &e = add(DRAWING_MTEXT);
    e.p[0] = {d.ipx, d.ipy, d.ipz};
    e.p[1] = {d.dirx, d.diry, d.dirz};
    e.height = d.height;
    e.width = d.width;
    e.attachment = d.attachmentPoint;
    e.drawingDirection = d.drawingDirection;
    e.lineSpacingStyle = d.lineSpacingStyle;
    e.lineSpacing = d.lineSpacingFactor;
    e.text = d.text;
    e.style = d.style;
    e.rotation = d.angle;
  }

  // Every other entity is kept as one the importer does not convert.
  void addXLine(const DL_XLineData &) override { add(DRAWING_OTHER); }
  void addRay(const DL_RayData &) override { add(DRAWING_OTHER); }
  void addSolid(const DL_SolidData &) override { add(DRAWING_OTHER); }
  void addTrace(const DL_TraceData &) override { add(DRAWING_OTHER); }
  void addHatch(const DL_HatchData &) override { add(DRAWING_OTHER); }
  void addDimLinear(const DL_DimensionData &, const DL_DimLinearData &) override { add(DRAWING_OTHER); }
  void addDimAlign(const DL_DimensionData &, const DL_DimAlignedData &) override { add(DRAWING_OTHER); }

 // dxflib does not hand over the face records of polyface meshes: they come from the group codes,
  // the k-th list for the k-th polyface mesh.
  void addFaces(const std::vector<std::vector<std::array<int32_t, 4>>> &faces) {
    // The pairing holds only while countsFit() and addPolyline() pick the same polylines in the
    // same order. Faces are appended behind the vertex positions in the same list, told apart by
    // face = 1, with their index values stored as read.
    for (size_t k = 0; k < polyfaces_.size() && k < faces.size(); ++k) {
      DrawingEntity &e = drawing_->blocks[polyfaces_[k].first].entities[polyfaces_[k].second];
      for (const auto &f : faces[k]) {
        DrawingVertex v;
        v.face = 1;
        for (int i = 0; i < 4; ++i) v.index[i] = f[i];
        e.vertices.push_back(v);
      }
    }
  }

 private:
  // Splits a 0xRRGGBB value: 0xFF8000 gives 255, 128, 0. Callers test for a negative value first.
  static void setRgb(int rgb, uint8_t *r, uint8_t *g, uint8_t *b) {
    *r = static_cast<uint8_t>((rgb >> 16) & 255);
    *g = static_cast<uint8_t>((rgb >> 8) & 255);
    *b = static_cast<uint8_t>(rgb & 255);
  }

  // Names are compared exactly. Blocks are only ever appended during the import, so the returned
  // index stays valid where a reference might not.
  size_t findOrAddBlock(const std::string &name) {
    for (size_t i = 0; i < drawing_->blocks.size(); ++i)
      if (drawing_->blocks[i].name == name) return i;
    drawing_->blocks.push_back({name, {}, drawingIsLayoutName(name), {}});
    return drawing_->blocks.size() - 1;
  }

  // An open BLOCK takes precedence over group 67. The call may append the paper-space block, so
  // references into the block list must not be held across it.
  size_t currentBlock() {
    if (block_ >= 0) return static_cast<size_t>(block_);
    if (dxf_->getIntValue(67, 0) == 1) return findOrAddBlock("*Paper_Space");
    return 0;
  }
  DrawingBlock &target() { return drawing_->blocks[currentBlock()]; }

  DrawingEntity *spline() {
    if (spline_ < 0) return nullptr;
    return &drawing_->blocks[splineBlock_].entities[spline_];
  }

  DrawingEntity &add(DrawingEntityKind kind) {
    // Any new entity closes the open polyline or spline; their callbacks set the position again
    // after this returns.
    polyline_ = -1;
    spline_ = -1;
    DrawingEntity e;
    e.kind = kind;
    const DL_Attributes a = getAttributes();
    e.layer = a.getLayer().empty() ? "0" : a.getLayer();
    int colour = a.getColor();
    // 256 stands for "by layer" and 0 for "by block"; both take the colour index of the entity's
    // layer here. Layers must therefore have arrived before the entities; an unknown layer leaves
    // 7.
    if (colour == 256 || colour == 0) {
      colour = 7;
      for (const DrawingLayer &layer : drawing_->layers)
        if (layer.name == e.layer) colour = layer.colorIndex;
    }
    drawingIndexColour(colour, &e.red, &e.green, &e.blue);
    if (a.getColor24() >= 0) setRgb(a.getColor24(), &e.red, &e.green, &e.blue);
    // An entity without extrusion groups gets the normal (0, 0, 1).
    e.normal = {dxf_->getRealValue(210, 0.0), dxf_->getRealValue(220, 0.0), dxf_->getRealValue(230, 1.0)};
    DrawingBlock &b = target();
    // The reference returned below is good only until the next entity or block is added.
    b.entities.push_back(std::move(e));
    return b.entities.back();
  }

  DL_Dxf *dxf_;
  Drawing *drawing_;
  long block_ = -1;
  long polyline_ = -1;
  size_t polylineBlock_ = 0;
  long spline_ = -1;
  size_t splineBlock_ = 0;
  // Block and entity positions of the polyface meshes in the order they arrived, for addFaces().
  std::vector<std::pair<size_t, long>> polyfaces_;
};

// dxflib sizes its buffers by the counts a file states (vertices, knots, control and fit points,
// hatch loops and edges, leader vertices): a count that is negative or larger than the number of
// group pairs left cannot be true and would be allocated as given. Also rejects a group code that
// is not a number.
using FaceList = std::vector<std::array<int32_t, 4>>;

// Besides checking counts, this pass fills one face list per polyface mesh, in file order. When it
// returns false the lists may be partly filled and should be ignored.
bool countsFit(const std::string &text, std::vector<FaceList> *polyfaces) {
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > 1022) return false;   // dxflib does not get past longer lines
    // Ranges leave out the newline but keep a carriage return, which number() trims. "0\nEOF\n"
    // gives two lines, hence one pair.
    lines.emplace_back(start, end);
    start = end + 1;
  }
  // An odd last line has no partner and is left out.
  const size_t pairs = lines.size() / 2;
  auto number = [&](size_t line, long long *value) {
    // Parses at most 64 characters of a line as a whole number: " 70\r" gives 70, while "1.5" and
    // a blank line fail.
    std::string s = text.substr(lines[line].first, std::min<size_t>(lines[line].second - lines[line].first, 64));
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i == s.size()) return false;
    char *stop = nullptr;
    // strtoll sets errno on overflow but does not clear it on success.
    errno = 0;
    *value = std::strtoll(s.c_str() + i, &stop, 10);
    return errno == 0 && *stop == 0;
  };
  std::string entity;
  long long polylineFlags = 0, vertexFlags = 0;
  std::array<int32_t, 4> face{};
  bool inPolyface = false;
  // An entity can be judged only when the next group 0 arrives, because its flags follow its name.
  // Within a polyface mesh, vertex flags 192 (128 + 64) mark a position and 128 without 64 marks a
  // face record.
  auto endEntity = [&]() {
    if (entity == "POLYLINE" && (polylineFlags & 64)) {
      polyfaces->emplace_back();
      inPolyface = true;
    } else if (entity == "VERTEX" && inPolyface && (vertexFlags & 128) && !(vertexFlags & 64)) {
      polyfaces->back().push_back(face);
    } else if (entity == "SEQEND") {
      inPolyface = false;
    }
  };
  for (size_t k = 0; k < pairs; ++k) {
    long long code = 0;
    if (!number(2 * k, &code)) return false;
    long long value = 0;
    // A value that is not a number is fine for most groups; it is refused below only where a count
    // is expected.
    const bool isNumber = number(2 * k + 1, &value);
    if (entity == "POLYLINE" && code == 70 && isNumber) polylineFlags = value;
    if (entity == "VERTEX" && code == 70 && isNumber) vertexFlags = value;
    // The range test makes the narrowing exact. Codes 71 to 74 fill slots 0 to 3, and a face
    // without group 74 keeps 0 in the last one.
    if (entity == "VERTEX" && code >= 71 && code <= 74 && isNumber && value >= INT32_MIN && value <= INT32_MAX)
      face[code - 71] = static_cast<int32_t>(value);
    if (code == 0) {
      // This has to run before the flags, face and name are reset, since it judges the entity that
      // just ended.
      endEntity();
      polylineFlags = vertexFlags = 0;
      face = {0, 0, 0, 0};
      entity = text.substr(lines[2 * k + 1].first, std::min<size_t>(lines[2 * k + 1].second - lines[2 * k + 1].first, 32));
      while (!entity.empty() && std::isspace(static_cast<unsigned char>(entity.back()))) entity.pop_back();
      continue;
    }
    // A code is a count only within its own entity: 72 is the number of knots in a SPLINE but a
    // corner index in a VERTEX.
    const bool count = (entity == "LWPOLYLINE" && code == 90) ||
                       (entity == "SPLINE" && (code == 72 || code == 73 || code == 74)) ||
                       (entity == "LEADER" && code == 76) ||
                       (entity == "HATCH" && (code == 91 || code == 93 || code == 95 || code == 96 || code == 97 ||
                                              code == 98));
    if (count) {
      // With 100 pairs and k = 40, a count of 60 passes and 61 is refused.
      if (!isNumber || value < 0 || static_cast<unsigned long long>(value) > pairs - k) return false;
    }
  }
  return true;
}

}  // namespace

int DrawingReadDxf(const char *path, Drawing *out, std::string *message) {
  if (path == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = Drawing{};
  // The Filler writes straight into *out, so a failure part way through must clear what has
  // already arrived.
  auto fail = [&](int status, const char *text) {
    *out = Drawing{};
    if (message != nullptr) *message = text;
    return STATUS_ERR(status);
  };
  std::string text;
  try {
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(ST_FILE_NOT_FOUND, "The drawing file could not be opened.");
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
  } catch (const std::bad_alloc &) {
    return fail(ST_NO_MEMORY, "Not enough memory to read the drawing.");
  }
  // Tested ahead of countsFit() so that a binary file gets its own message, not the general one
  // about damage. Text shorter than 18 characters simply compares unequal.
  if (text.compare(0, 18, "AutoCAD Binary DXF") == 0)
    return fail(ST_READ_FAILED, "Binary DXF files are not read; save the drawing as text DXF.");
  std::vector<FaceList> polyfaces;
  // Empty text has no pairs and would pass countsFit(), hence the separate test.
  if (text.empty() || !countsFit(text, &polyfaces)) return fail(ST_READ_FAILED, "The DXF file is damaged.");
  try {
    DL_Dxf dxf;
    Filler filler(&dxf, out);
    // dxflib parses the very bytes that were checked, not a second read of the file.
    std::istringstream stream(text);
    if (!dxf.in(stream, &filler)) return fail(ST_READ_FAILED, "The DXF file could not be read.");
    // Needs the full list of polyface meshes, so it runs once parsing has ended.
    filler.addFaces(polyfaces);
  } catch (const std::bad_alloc &) {
    // Caught ahead of the catch-all so that running out of memory keeps its own status.
    return fail(ST_NO_MEMORY, "Not enough memory to read the drawing.");
  } catch (...) {
    return fail(ST_READ_FAILED, "The DXF file is damaged.");
  }
  return ST_OK;
}
