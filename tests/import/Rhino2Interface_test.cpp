/*
 * Tests the import of 3DM models stage by stage and then as one call. Converter JSON is parsed
 * into a RhinoFile, the reader appends paired objects and attribute blocks plus layer records, and
 * the surface and curve stages turn those pairs into bodies, meshes and curve nodes with attribute
 * records beside them. Stages holds these inputs and outputs, so a test can stop after the stage
 * it checks. Colours come from global layer and material tables filled by reading, so they must be
 * looked up before the tables are freed. The last tests run the open sequence, which joins the
 * stages, scales and facets.
 */
#include "import/Rhino2Interface.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/ImportedAttributes.h"
#include "import/NlibInterface.h"
#include "import/RhinoConverter.h"
#include "support/named_file.h"
#include "support/rhino_models.h"
#include "support/tmpdir.h"

using testsupport::NamedFile;
using testsupport::TempDir;

namespace {

// Lists the elements of a ring in order. A missing ring or one without a used node gives an empty
// list. Otherwise there is at least one node, so the loop tests after its first step and stops
// when it is back where it began.
template <class T>
std::vector<T *> items(const Ring *ring) {
  std::vector<T *> out;
  if (ring == nullptr || ring->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(ring->used);
  const RingNode *node = first;
  do {
    // The node's data is the address of a stored pointer, hence the extra level.
    out.push_back(*static_cast<T *const *>(node->data));
    node = node->next;
  } while (node != first);
  return out;
}

// Reads in binary so the bytes arrive unchanged. A file that does not open gives an empty string,
// which the caller has to check for.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const ImportedObjectAttributes &attr(const PtrArray *a, int i) {
  return *static_cast<const ImportedObjectAttributes *>(a->data[i]);
}
const ImportedLayer &layerAt(const PtrArray *a, int i) { return *static_cast<const ImportedLayer *>(a->data[i]); }

double distance(NkPoint a, double x, double y, double z) { return std::hypot(a.x - x, a.y - y, a.z - z); }

// The stages' inputs and outputs, freed at the end.
struct Stages {
  // Objects and attributes are parallel: entry i of one belongs to entry i of the other, and the
  // conversion stages take both.
  PtrArray *objects = nullptr, *attributes = nullptr, *layers = nullptr;
  PtrArray *curveAttributes = nullptr, *surfaceAttributes = nullptr;
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  int unitSystem = -1;
  Stages() {
    arrayCreatePtr(100, 100, &objects);
    arrayCreatePtr(100, 100, &attributes);
    arrayCreatePtr(10, 10, &layers);
    arrayCreatePtr(100, 100, &curveAttributes);
    arrayCreatePtr(100, 100, &surfaceAttributes);
    geomCreate(1, GEOM_KIND_3DM, &geometry);
    geomCreateNurbsContext(geometry);
    cvgeomCreate(1, GEOM_KIND_3DM, &curves);
    cvgeomCreateNurbsContext(curves);
  }
  // Frees what the arrays point to before the arrays themselves. The global tables go too, so that
  // layers and materials of one test cannot colour the objects of the next.
  ~Stages() {
    Rhino2InterfaceFreeObjectList(&objects);
    Rhino2InterfaceFreeObjectList(&attributes);
    Rhino2InterfaceFreeTables();
    for (PtrArray *a : {curveAttributes, surfaceAttributes}) {
      importedFreeAttributes(a);
      arrayFree(a);
    }
    importedFreeLayers(layers);
    arrayFree(layers);
    geomFree(&geometry);
    cvgeomFree(&curves);
  }
  Stages(const Stages &) = delete;
  Stages &operator=(const Stages &) = delete;
  int read(const std::string &path) { return Rhino2InterfaceReadFile(6, path.c_str(), objects, attributes, layers, &unitSystem); }
  // The objects of converter JSON, as the reader would have appended them.
  void take(const std::string &json) {
    // Gone when this function returns, while the conversion stages run later, so the arrays must
    // be able to hold the objects without it.
    RhinoFile file;
    ASSERT_EQ(RhinoConverterParseJson(json, &file, nullptr), ST_OK);
    ASSERT_EQ(Rhino2InterfaceReadModel(&file, objects, attributes, layers, &unitSystem), ST_OK);
  }
  int surfaces(int flags) {
    return Rhino2InterfaceCreateSurfaces(flags, "model.3dm", objects, attributes, surfaceAttributes, geometry);
  }
  int curveNodes() { return Rhino2InterfaceCreateCurves(objects, attributes, curveAttributes, curves); }
};

// The 3DM models of the tests, written once by a Node script with the converter's package.
class RhinoModels : public testsupport::RhinoModelsTest {};

// Checks a body against its own geometry: every edge's curve ends at its vertices, every trim's
// parameter-space curve maps onto the surface at its start and end vertices and starts where the
// trim before it in its loop ends, and every trim is one of its edge's trims and of its loop's
// segments.
void expectConsistentBody(const NurbsBody *body) {
  NkContext *work = nullptr;
  ASSERT_EQ(N_inurbs(&work), 0);
  for (const BodyEdge *edge : items<BodyEdge>(body->edges)) {
    ASSERT_NE(edge->curve, nullptr);
    ASSERT_NE(edge->curve->curve, nullptr);
    double t0 = 0, t1 = 0;
    // Gives the curve's own parameter range; evaluating at its two ends gives the points to
    // compare with the vertices.
    ASSERT_EQ(U_curpar(edge->curve->curve, &t0, &t1), 0);
    NkPoint a{}, b{};
    ASSERT_EQ(N_curevn(edge->curve->curve, t0, 0, &a), 0);
    ASSERT_EQ(N_curevn(edge->curve->curve, t1, 0, &b), 0);
    EXPECT_LT(distance(a, edge->start->x, edge->start->y, edge->start->z), 1e-6);
    EXPECT_LT(distance(b, edge->end->x, edge->end->y, edge->end->z), 1e-6);
  }
  for (const NurbsSurface *face : items<NurbsSurface>(body->faces)) {
    for (const TrimLoop *loop : items<TrimLoop>(face->trimLoops)) {
      std::vector<NkPoint> starts, ends;
      for (const BodyTrim *trim : items<BodyTrim>(loop->segments)) {
        EXPECT_EQ(trim->loop, loop);
        bool listed = false;
        // Checks the link in both directions: the trim names its edge, and the edge's list has to
        // name the trim.
        for (const BodyTrim *t : items<BodyTrim>(trim->edge->trims)) listed = listed || t == trim;
        EXPECT_TRUE(listed);
        ASSERT_NE(trim->curve, nullptr);
        ASSERT_NE(trim->curve->curve, nullptr);
        double t0 = 0, t1 = 0;
        ASSERT_EQ(U_curpar(trim->curve->curve, &t0, &t1), 0);
        NkPoint uv[2]{}, on[2]{};
        ASSERT_EQ(N_curevn(trim->curve->curve, t0, 0, &uv[0]), 0);
        ASSERT_EQ(N_curevn(trim->curve->curve, t1, 0, &uv[1]), 0);
        // A trim's curve runs in the surface's (u, v) plane, so its ends must go through the
        // surface before they can be compared with vertices in space.
        for (int k = 0; k < 2; ++k) ASSERT_EQ(N_surevn(face->surface->surface, uv[k].x, uv[k].y, 0, &on[k]), 0);
        EXPECT_LT(distance(on[0], trim->start->x, trim->start->y, trim->start->z), 1e-5);
        EXPECT_LT(distance(on[1], trim->end->x, trim->end->y, trim->end->z), 1e-5);
        starts.push_back(uv[0]);
        ends.push_back(uv[1]);
      }
      for (size_t i = 0; i < ends.size(); ++i) {
        // The remainder closes the loop: with four trims, the end of trim 3 is compared with the
        // start of trim 0. A single trim has to end where it starts.
        const NkPoint next = starts[(i + 1) % starts.size()];
        EXPECT_LT(distance(ends[i], next.x, next.y, 0), 1e-6) << "trim " << i << " of a loop";
      }
    }
  }
  N_enurbs(&work);
}

// Area of the live triangles, and whether any centroid lies within r of (cx, cy).
double meshArea(const Mesh *mesh, double cx, double cy, double r, bool *centroidInside) {
  double area = 0;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle *t = &mesh->triangles[i];
    // Deleted triangles stay in the array with a flag set, so they are skipped here rather than
    // counted.
    if (t->flags & MESH_TRIANGLE_DELETED) continue;
    MeshVertex *v[3] = {};
    int n = 0;
    if (meshGetTriangleVertices(t, v, &n) != 0 || n != 3) continue;
    const Point3 a = v[0]->position, b = v[1]->position, c = v[2]->position;
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
    area += 0.5 * std::sqrt(std::pow(uy * wz - uz * wy, 2) + std::pow(uz * wx - ux * wz, 2) +
                            std::pow(ux * wy - uy * wx, 2));
    const double mx = (a.x + b.x + c.x) / 3, my = (a.y + b.y + c.y) / 3;
    // Set and never cleared, so one flag can gather over several meshes; it must start false. With
    // r = 0 no distance is below it, which turns the test off.
    if (std::hypot(mx - cx, my - cy) < r) *centroidInside = true;
  }
  return area;
}

// Whether the mesh has an edge between the two points.
bool hasEdge(const Mesh *mesh, Point3 p, Point3 q) {
  auto near = [](Point3 a, Point3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) < 1e-9; };
  for (int i = 0; i < mesh->edgeCount; ++i) {
    const Point3 a = mesh->edges[i].from->position, b = mesh->edges[i].to->position;
    // An edge may be stored from either end, so both directions count.
    if ((near(a, p) && near(b, q)) || (near(a, q) && near(b, p))) return true;
  }
  return false;
}

// Aborts at the given poll.
class AbortingHost : public HostServices {
 public:
  // Installs itself and keeps the host that was there, which the destructor puts back. Hosts
  // therefore have to end in the reverse order of their creation, as nested scopes do.
  explicit AbortingHost(int at) : at_(at), previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  AbortingHost(const AbortingHost &) = delete;
  AbortingHost &operator=(const AbortingHost &) = delete;
  void pumpEvents() override {
    // Counts from 1 and matches once: with 3, polls 1 and 2 pass and the third sets the abort.
    if (++polls_ == at_) SetUserAbort();
  }
  int polls() const { return polls_; }

 private:
  int at_;
  int polls_ = 0;
  // Declared after polls_, so the count is 0 before hostInstall makes this host reachable.
  HostServices *previous_;
};

// Records the texts of the progress bar.
class TextRecordingHost : public HostServices {
 public:
  TextRecordingHost() : previous_(hostInstall(this)) {}
  ~TextRecordingHost() override { hostInstall(previous_); }
  TextRecordingHost(const TextRecordingHost &) = delete;
  TextRecordingHost &operator=(const TextRecordingHost &) = delete;
  int progressSetText(const char *text) override {
    // Building a string from a null pointer is undefined, so a missing text is kept as an empty
    // one.
    texts.emplace_back(text != nullptr ? text : "");
    return 0;
  }
  std::vector<std::string> texts;

 private:
  HostServices *previous_;
};

// ---- Reading ----------------------------------------------------------------------------------

TEST_F(RhinoModels, ReadsLayersUnitsAndTheObjectsOfTheFilter) {
  Stages s;
  ASSERT_EQ(s.read(model("model_mm.3dm")), ST_OK);
  EXPECT_EQ(s.unitSystem, 2);
  ASSERT_EQ(s.layers->count, 3);
  // The black layer is stored as 192 grey, while a blue of 1 is enough to keep (0, 0, 1) as it is.
  const struct {
    const char *name;
    int r, g, b, visible;
  } layers[] = {{"Parts", 255, 0, 0, 1}, {"Hidden\xC4", 192, 192, 192, 0}, {"Curves", 0, 0, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ImportedLayer &l = layerAt(s.layers, i);
    EXPECT_STREQ(l.name, layers[i].name);   // each character as its low 8 bits
    EXPECT_EQ(l.index, i);
    EXPECT_EQ(l.red, layers[i].r);
    EXPECT_EQ(l.green, layers[i].g);
    EXPECT_EQ(l.blue, layers[i].b);
    EXPECT_EQ(l.visible, layers[i].visible);
  }
  // The text dot is left out; objects and attribute blocks stay paired.
  ASSERT_EQ(s.objects->count, 7);
  ASSERT_EQ(s.attributes->count, 7);
  EXPECT_EQ(Rhino2InterfaceCountSurfaces(s.objects), 2);
  EXPECT_EQ(Rhino2InterfaceCountMeshes(s.objects), 1);
  EXPECT_EQ(Rhino2InterfaceCountSurfaces(nullptr), 0);
  // The array stores a RhinoItem pointer as void, so the cast goes back to that type first and
  // down to the attributes after.
  EXPECT_EQ(static_cast<const RhinoAttributes *>(static_cast<RhinoItem *>(s.attributes->data[6]))->name, "arc");
  ASSERT_EQ(g_3dmLayers.size(), 3u);
  ASSERT_EQ(g_3dmMaterials.size(), 1u);
  EXPECT_EQ(g_3dmMaterials[0].diffuse.g, 20);
  Rhino2InterfaceFreeTables();
  EXPECT_TRUE(g_3dmLayers.empty());
  EXPECT_TRUE(g_3dmMaterials.empty());
}

// Units 1 stand for millimetres, 0 for inches and -1 for no known unit, which keeps a scale of 1.
// System 3, centimetres, gives 10 millimetres; system 9, feet, gives 12 inches; system 10, miles,
// gives 63360 inches.
TEST(Rhino2Interface, UnitTable) {
  const struct {
    int system, units;
    double scale;
  } rows[] = {{1, 1, 0.001}, {2, 1, 1.0},  {3, 1, 10.0},   {4, 1, 1000.0}, {5, 1, 1e6},    {6, 0, 1e-6},
              {7, 0, 0.001}, {8, 0, 1.0},  {9, 0, 12.0},   {10, 0, 63360.0}, {0, -1, 1.0}, {11, -1, 1.0},
              {12, -1, 1.0}, {19, -1, 1.0}, {-3, -1, 1.0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.system);
    // Start values that no row expects, so an output left unset fails the row.
    int units = 99;
    double scale = 0;
    Rhino2InterfaceGetUnitScale(row.system, &units, &scale);
    EXPECT_EQ(units, row.units);
    EXPECT_DOUBLE_EQ(scale, row.scale);
  }
}

TEST_F(RhinoModels, FailuresGiveTheirStatusAndASentence) {
  const std::string good = slurp(model("model_mm.3dm"));
  // Keeps the truncated case meaningful: a third of the file is still more than 300 bytes and
  // differs from the empty case.
  ASSERT_GT(good.size(), 1000u);
  const struct {
    const char *name;
    std::string bytes;
    int status;
    const char *says;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 3), RHINO_ST_DAMAGED, "could not be read"},
      {"not a model", "solid nothing\nendsolid\n", RHINO_ST_DAMAGED, "not a 3DM file"},
      {"empty", "", RHINO_ST_DAMAGED, "not a 3DM file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    NamedFile file(c.bytes, ".3dm");
    Stages s;
    EXPECT_EQ(s.read(file.path), c.status);
    EXPECT_NE(Rhino2InterfaceLastMessage().find(c.says), std::string::npos) << Rhino2InterfaceLastMessage();
    // These failures come before anything is appended, and the progress bar has to be closed on
    // this way out too.
    EXPECT_EQ(s.objects->count, 0);
    EXPECT_EQ(s.layers->count, 0);
    EXPECT_EQ(ProgressBarIsShown(), 0);
  }
  Stages s;
  EXPECT_EQ(s.read("/nonexistent/model.3dm"), ST_FILE_NOT_FOUND);
  EXPECT_EQ(Rhino2InterfaceLastMessage(), "File of specified filename not found!");
}

TEST_F(RhinoModels, WithoutNodeTheReadFailsWithAMessage) {
  const char *old = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer getenv gave.
  const std::string saved = old != nullptr ? old : "";
  setenv("PATH", "/nonexistent", 1);
  Stages s;
  const int status = s.read(model("model_mm.3dm"));
  // Restored before the checks, so that later tests find Node again even if these fail.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(status, RHINO_ST_DAMAGED);
  EXPECT_EQ(Rhino2InterfaceLastMessage(), "Node.js is not installed: 3DM files cannot be read.");
}

TEST_F(RhinoModels, AbortWhileTheObjectsAreReadEndsTheRead) {
  AbortingHost host(3);   // the first poll follows the opening; the next ones one per object
  Stages s;
  EXPECT_EQ(s.read(model("model_mm.3dm")), ST_ABORTED);
  // Poll 2 belongs to the first object, which is kept; poll 3 aborts before the second is
  // appended. Objects and attribute blocks still come in pairs.
  EXPECT_EQ(s.objects->count, 1);
  EXPECT_EQ(s.attributes->count, 1);
  EXPECT_EQ(ProgressBarIsShown(), 0);
}

// ---- Breps and meshes -------------------------------------------------------------------------

TEST_F(RhinoModels, BrepsKeepTheirTopologyAndFacesTheirColours) {
  Stages s;
  ASSERT_EQ(s.read(model("model_mm.3dm")), ST_OK);
  ASSERT_EQ(s.surfaces(RHINO_CONVERT_BREPS), ST_OK);
  const auto bodies = items<NurbsBody>(s.geometry->bodies);
  ASSERT_EQ(bodies.size(), 2u);
  ASSERT_EQ(ringCount(s.geometry->surfaces), 7);
  EXPECT_EQ(geomCountMeshes(s.geometry), 0);

  const NurbsBody *box = bodies[0];
  // The counts fit together: six faces with four trims each make 24, and twelve edges shared by
  // two faces make 24 as well.
  EXPECT_EQ(ringCount(box->vertices), 8);
  EXPECT_EQ(ringCount(box->edges), 12);
  EXPECT_EQ(ringCount(box->trims), 24);
  EXPECT_EQ(ringCount(box->loops), 6);
  EXPECT_EQ(ringCount(box->surfaces), 6);
  for (const BodyEdge *e : items<BodyEdge>(box->edges)) EXPECT_EQ(ringCount(e->trims), 2);
  for (const BodyTrim *t : items<BodyTrim>(box->trims)) EXPECT_EQ(t->trimType, 2);   // mated
  for (const NurbsSurface *face : items<NurbsSurface>(box->faces)) {
    // 1 on the six box faces and on the cylinder's side below, 0 on the plate with its hole and on
    // the cylinder's caps.
    EXPECT_EQ(face->trimsResolved, 1);
    ASSERT_EQ(ringCount(face->trimLoops), 1);
    EXPECT_EQ(ringCount(items<TrimLoop>(face->trimLoops)[0]->edges), 4);
    // The box's layer is black: the layer record turns grey, the face keeps black.
    EXPECT_EQ(face->material.colour.r, 0);
    EXPECT_EQ(face->material.colour.g, 0);
    EXPECT_EQ(face->material.colour.b, 0);
  }
  expectConsistentBody(box);

  const NurbsBody *plate = bodies[1];
  ASSERT_EQ(ringCount(plate->faces), 1);
  const NurbsSurface *face = items<NurbsSurface>(plate->faces)[0];
  EXPECT_EQ(face->trimsResolved, 0);
  const auto loops = items<TrimLoop>(face->trimLoops);
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0]->next, loops[1]);   // the hole joins the outer loop's list
  EXPECT_EQ(loops[1]->next, loops[0]);
  EXPECT_EQ(face->material.colour.r, 200);
  EXPECT_EQ(face->material.colour.g, 100);
  EXPECT_EQ(face->material.colour.b, 50);
  for (const BodyTrim *t : items<BodyTrim>(plate->trims)) EXPECT_EQ(t->trimType, 1);   // boundary
  expectConsistentBody(plate);

  // One record per face, in object order.
  ASSERT_EQ(s.surfaceAttributes->count, 7);
  // The box gives six records, entries 0 to 5, from its one attribute block; the plate gives entry
  // 6.
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(attr(s.surfaceAttributes, i).name, "box");
    EXPECT_EQ(attr(s.surfaceAttributes, i).colorByLayer, 1);
    EXPECT_EQ(attr(s.surfaceAttributes, i).red, 1);   // its own colour all the same
    EXPECT_EQ(attr(s.surfaceAttributes, i).layerIndex, 1);
  }
  EXPECT_STREQ(attr(s.surfaceAttributes, 6).name, "plate");
  EXPECT_EQ(attr(s.surfaceAttributes, 6).colorByLayer, 0);

  // Faceted: the box whole, the plate without its hole.
  ASSERT_EQ(geomFacetSurfaces(0.001, s.geometry), ST_OK);
  const auto faces = items<NurbsSurface>(s.geometry->surfaces);
  double boxArea = 0;
  bool inside = false;
  for (int i = 0; i < 6; ++i) boxArea += meshArea(faces[i]->mesh, -100, -100, 0, &inside);
  EXPECT_NEAR(boxArea, 2 * (10 * 20 + 20 * 30 + 10 * 30), 1e-6);
  ASSERT_NE(faces[6]->mesh, nullptr);
  // The hole's radius is 0.5; testing 0.45 leaves room for thin triangles whose centroid sits
  // close to the rim.
  const double plateArea = meshArea(faces[6]->mesh, 2, 1.5, 0.45, &inside);
  // An area of 12 less a circle of radius 0.5, about 11.215. Straight facets replace the circle,
  // hence the wide tolerance.
  EXPECT_NEAR(plateArea, 12 - std::numbers::pi * 0.25, 0.01);
  EXPECT_FALSE(inside);
}

// The side of a cylinder closes on itself: its two seam trims lie on the two sides of its
// parameter rectangle, so that the loop closes in parameter space and the face is the whole side.
TEST_F(RhinoModels, SeamTrimsLieOnBothSidesOfAClosedSurface) {
  Stages s;
  ASSERT_EQ(s.read(model("cylinder.3dm")), ST_OK);
  ASSERT_EQ(s.surfaces(RHINO_CONVERT_BREPS), ST_OK);
  const auto bodies = items<NurbsBody>(s.geometry->bodies);
  ASSERT_EQ(bodies.size(), 1u);
  expectConsistentBody(bodies[0]);
  int seams = 0;
  // Type 3 marks a seam, where the side face meets itself and so uses the edge twice.
  for (const BodyTrim *t : items<BodyTrim>(bodies[0]->trims)) seams += t->trimType == 3;
  EXPECT_EQ(seams, 2);
  const auto faces = items<NurbsSurface>(s.geometry->surfaces);
  ASSERT_EQ(faces.size(), 3u);
  // The side comes first, then the two caps, whose round loops cannot follow the border of a
  // rectangle.
  EXPECT_EQ(faces[0]->trimsResolved, 1);
  EXPECT_EQ(faces[1]->trimsResolved, 0);
  EXPECT_EQ(faces[2]->trimsResolved, 0);
  ASSERT_EQ(geomFacetSurfaces(0.001, s.geometry), ST_OK);
  double area = 0;
  bool inside = false;
  for (const NurbsSurface *f : faces) {
    ASSERT_NE(f->mesh, nullptr);
    area += meshArea(f->mesh, 1e9, 1e9, 0, &inside);
  }
  EXPECT_NEAR(area, 28 * std::numbers::pi, 0.05);
}

TEST_F(RhinoModels, MeshesAreSplitOnTheShorterDiagonal) {
  Stages s;
  ASSERT_EQ(s.read(model("model_mm.3dm")), ST_OK);
  ASSERT_EQ(s.surfaces(RHINO_CONVERT_MESHES), ST_OK);
  EXPECT_EQ(ringCount(s.geometry->surfaces), 0);
  ASSERT_EQ(geomCountMeshes(s.geometry), 1);
  const Mesh *mesh = *static_cast<Mesh *const *>(static_cast<const RingNode *>(s.geometry->meshes->used)->data);
  EXPECT_STREQ(mesh->name, "model.3dm");
  int total = 0, down = 0, deleted = 0;
  meshCountTriangles(mesh, &total, &down, &deleted);
  // The total includes deleted triangles. Five live ones remain: two from each of the two quads
  // below and one more.
  EXPECT_EQ(total - deleted, 5);
  // Equal diagonals: P-R; Q-S shorter: Q-S.
  EXPECT_TRUE(hasEdge(mesh, {0, 0, 0}, {1, 1, 0}));
  EXPECT_FALSE(hasEdge(mesh, {1, 0, 0}, {0, 1, 0}));
  // The diagonal along y = 1 has length 2 and the one along x = 3 has length 3, so the split takes
  // the first.
  EXPECT_TRUE(hasEdge(mesh, {4, 1, 0}, {2, 1, 0}));
  EXPECT_FALSE(hasEdge(mesh, {3, 0, 0}, {3, 3, 0}));
  // Its colour comes from its material, its record from its own block.
  ASSERT_EQ(s.surfaceAttributes->count, 1);
  EXPECT_STREQ(attr(s.surfaceAttributes, 0).name, "quads");
  const auto *block = static_cast<const RhinoAttributes *>(static_cast<RhinoItem *>(s.attributes->data[2]));
  // Looks the colour up in the global material table, so it has to run before the tables are
  // freed.
  const ColorRGB c = Rhino2InterfaceGetObjectColour(block);
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.g, 20);
  EXPECT_EQ(c.b, 30);
}

TEST_F(RhinoModels, EachFlagConvertsOnlyItsKind) {
  Stages s;
  ASSERT_EQ(s.read(model("model_ft.3dm")), ST_OK);   // a line and a mesh
  // Finding nothing of the requested kind is a success with empty results, not an error.
  ASSERT_EQ(s.surfaces(RHINO_CONVERT_BREPS), ST_OK);
  EXPECT_EQ(geomCountMeshes(s.geometry), 0);
  EXPECT_EQ(ringCount(s.geometry->bodies), 0);
  EXPECT_EQ(s.surfaceAttributes->count, 0);
}

TEST(Rhino2Interface, ConvertMeshRefusesMissingAndEmptyMeshes) {
  Mesh *mesh = nullptr;
  EXPECT_EQ(Rhino2InterfaceConvertMesh("m", nullptr, &mesh), ST_NULL_REF);
  // One vertex and no face: a mesh that exists but has nothing to triangulate gets another status
  // than a missing one, and the output pointer stays null.
  RhinoMesh empty;
  empty.vertices.push_back({0, 0, 0});
  EXPECT_EQ(Rhino2InterfaceConvertMesh("m", &empty, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(mesh, nullptr);
}

TEST(Rhino2Interface, ObjectColourBySource) {
  // Filled by hand, so the lookup is tested without a file: two layers at indexes 0 and 1, and one
  // material at index 0. Layer 2 and material 4 in the cases therefore fall outside.
  g_3dmLayers.assign(2, RhinoLayer{});
  g_3dmLayers[0].color = {0, 0, 0, 255};
  g_3dmLayers[1].color = {9, 8, 7, 255};
  g_3dmMaterials.assign(1, RhinoMaterial{});
  g_3dmMaterials[0].diffuse = {1, 2, 3, 255};
  // An object's own white counts as unset, so it ends in the same grey of 128 as an index outside
  // its table and a colour taken from a parent.
  const struct {
    const char *name;
    int source, layer, materialSource, material;
    RhinoColour own;
    int r, g, b;
  } cases[] = {
      {"black layer stays black", RHINO_COLOR_FROM_LAYER, 0, 0, -1, {5, 5, 5, 255}, 0, 0, 0},
      {"layer", RHINO_COLOR_FROM_LAYER, 1, 0, -1, {5, 5, 5, 255}, 9, 8, 7},
      {"layer outside the table", RHINO_COLOR_FROM_LAYER, 2, 0, -1, {5, 5, 5, 255}, 128, 128, 128},
      {"object", RHINO_COLOR_FROM_OBJECT, 0, 0, -1, {5, 6, 7, 255}, 5, 6, 7},
      {"unset object colour", RHINO_COLOR_FROM_OBJECT, 0, 0, -1, {255, 255, 255, 255}, 128, 128, 128},
      {"material of the object", RHINO_COLOR_FROM_MATERIAL, 0, RHINO_MATERIAL_FROM_OBJECT, 0, {}, 1, 2, 3},
      {"material outside the table", RHINO_COLOR_FROM_MATERIAL, 0, RHINO_MATERIAL_FROM_OBJECT, 4, {}, 128, 128, 128},
      {"parent", RHINO_COLOR_FROM_PARENT, 1, 0, -1, {5, 6, 7, 255}, 128, 128, 128},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RhinoAttributes a;
    a.colorSource = c.source;
    a.layerIndex = c.layer;
    a.materialSource = c.materialSource;
    a.materialIndex = c.material;
    a.color = c.own;
    const ColorRGB got = Rhino2InterfaceGetObjectColour(&a);
    EXPECT_EQ(got.r, c.r);
    EXPECT_EQ(got.g, c.g);
    EXPECT_EQ(got.b, c.b);
  }
  // The tables are global and would otherwise still hold these colours in the next test.
  Rhino2InterfaceFreeTables();
}

// A brep surface without a NURBS form keeps its place: the later face still finds its surface.
TEST(Rhino2Interface, FaceOnASurfaceWithoutNurbsFormIsLeftOutAndTheOthersKeepTheirs) {
  // The second surface is a bilinear patch: degree 1 and two points each way need 2 + 1 + 1 = 4
  // knots, and its u range of 0 to 5 makes it recognisable.
  const std::string json = R"({"format":"spindara-3dm","version":1,"objects":[{"type":16,"attributes":{"name":"b"},
    "geometry":{"kind":"brep","surfaces":[null,
      {"degree":[1,1],"count":[2,2],"knotsU":[0,0,5,5],"knotsV":[0,0,1,1],
       "points":[[0,0,0,1],[0,1,0,1],[5,0,0,1],[5,1,0,1]]}],
      "vertices":[],"curves3d":[],"edges":[],"trims":[],"loops":[],
      "faces":[{"surface":0,"loops":[]},{"surface":1,"loops":[]}]}}]})";
  Stages s;
  s.take(json);
  ASSERT_EQ(s.surfaces(RHINO_CONVERT_BREPS), ST_OK);
  const auto faces = items<NurbsSurface>(s.geometry->surfaces);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(s.surfaceAttributes->count, 1);
  const auto bodySurfaces = items<NlibSurface>(items<NurbsBody>(s.geometry->bodies)[0]->surfaces);
  // The null surface is kept as an entry without a surface, so index 1 in the file is still index
  // 1 here. Dropping it would leave the second face without its surface.
  ASSERT_EQ(bodySurfaces.size(), 2u);
  EXPECT_EQ(bodySurfaces[0]->surface, nullptr);
  EXPECT_EQ(faces[0]->surface, bodySurfaces[1]);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  ASSERT_EQ(U_surpar(faces[0]->surface->surface, &u0, &u1, &v0, &v1), 0);
  EXPECT_DOUBLE_EQ(u1, 5);
}

// ---- Curves -----------------------------------------------------------------------------------

TEST_F(RhinoModels, CurvesAndPointsBecomeNodesWithRecordsInObjectOrder) {
  Stages s;
  ASSERT_EQ(s.read(model("model_mm.3dm")), ST_OK);
  ASSERT_EQ(s.curveNodes(), ST_OK);
  const auto nodes = items<NurbsCurveNode>(s.curves->nurbsCurves);
  ASSERT_EQ(nodes.size(), 4u);
  ASSERT_EQ(s.curveAttributes->count, 4);
  const char *names[] = {"spline", "poly", "dot", "arc"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(attr(s.curveAttributes, i).name, names[i]);
  EXPECT_EQ(attr(s.curveAttributes, 0).colorByLayer, 1);
  EXPECT_EQ(attr(s.curveAttributes, 1).colorByLayer, 0);
  EXPECT_EQ(attr(s.curveAttributes, 1).red, 11);

  // The spline: degree 3 over 5 poles, range from T[3] to T[5] of its knots.
  int degree = 0;
  double t0 = 0, t1 = 0;
  ASSERT_NE(nodes[0]->curve, nullptr);
  EXPECT_EQ(U_curdeg(nodes[0]->curve, &degree), 0);
  EXPECT_EQ(degree, 3);
  ASSERT_EQ(U_curpar(nodes[0]->curve, &t0, &t1), 0);
  EXPECT_DOUBLE_EQ(t0, 0);
  EXPECT_DOUBLE_EQ(t1, 2);
  NkPoint end{};
  ASSERT_EQ(N_curevn(nodes[0]->curve, t1, 0, &end), 0);
  EXPECT_LT(distance(end, 6, 1, 0), 1e-12);
  // The polycurve: one composite of a line and an arc, joined end to start.
  EXPECT_EQ(nodes[1]->curve, nullptr);
  const auto pieces = items<NurbsCurveNode>(nodes[1]->children);
  ASSERT_EQ(pieces.size(), 2u);
  NkPoint joint[2]{};
  // Evaluates the end of the line and the start of the arc: both have to be (1, 0, 0), or the
  // joined curve would have a gap.
  ASSERT_EQ(U_curpar(pieces[0]->curve, &t0, &t1), 0);
  ASSERT_EQ(N_curevn(pieces[0]->curve, t1, 0, &joint[0]), 0);
  ASSERT_EQ(U_curpar(pieces[1]->curve, &t0, &t1), 0);
  ASSERT_EQ(N_curevn(pieces[1]->curve, t0, 0, &joint[1]), 0);
  EXPECT_LT(distance(joint[0], 1, 0, 0), 1e-12);
  EXPECT_LT(distance(joint[1], 1, 0, 0), 1e-12);
  // The point: a curve at the point alone.
  NkPoint at{};
  ASSERT_EQ(U_curpar(nodes[2]->curve, &t0, &t1), 0);
  for (double t : {t0, t1}) {
    ASSERT_EQ(N_curevn(nodes[2]->curve, t, 0, &at), 0);
    EXPECT_LT(distance(at, 1, 2, 3), 1e-12);
  }
  // The arc: a rational degree-2 curve on the circle of radius 2.
  ASSERT_EQ(U_curdeg(nodes[3]->curve, &degree), 0);
  EXPECT_EQ(degree, 2);
  ASSERT_EQ(U_curpar(nodes[3]->curve, &t0, &t1), 0);
  // Nine samples from end to end. A plain quadratic can match a circle at a few points but not
  // between them, so the weights must have come through too.
  for (int k = 0; k <= 8; ++k) {
    ASSERT_EQ(N_curevn(nodes[3]->curve, t0 + (t1 - t0) * k / 8, 0, &at), 0);
    EXPECT_NEAR(std::hypot(at.x, at.y), 2.0, 1e-9);
  }
  // Strokes of the set: every node gives one trace.
  ASSERT_EQ(cvgeomStrokeNurbsCurves(0.001, s.curves), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(s.curves), 4);
}

// A polycurve none of whose segments has a NURBS form adds nothing and no record, and the
// stroking of the set still succeeds.
TEST(Rhino2Interface, PolycurveWithoutConvertibleSegmentsAddsNothing) {
  // Four curve objects: segments that do not convert, no segments, one segment that converts, and
  // a kind that does not convert by itself. Just the third gives a node and a record, so records
  // and nodes stay in step.
  const std::string json = R"({"format":"spindara-3dm","version":1,"objects":[
    {"type":4,"attributes":{"name":"empty"},"geometry":{"kind":"poly","segments":[{"kind":"other"},null,{"kind":"other"}]}},
    {"type":4,"attributes":{"name":"none"},"geometry":{"kind":"poly","segments":[]}},
    {"type":4,"attributes":{"name":"lone"},"geometry":{"kind":"poly","segments":[
      {"kind":"nurbs","degree":1,"knots":[0,0,1,1],"points":[[0,0,0,1],[1,0,0,1]]}]}},
    {"type":4,"attributes":{"name":"other"},"geometry":{"kind":"other"}}]})";
  Stages s;
  s.take(json);
  ASSERT_EQ(s.curveNodes(), ST_OK);
  const auto nodes = items<NurbsCurveNode>(s.curves->nurbsCurves);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_NE(nodes[0]->curve, nullptr);   // a polycurve of one segment is that segment
  ASSERT_EQ(s.curveAttributes->count, 1);
  EXPECT_STREQ(attr(s.curveAttributes, 0).name, "lone");
  EXPECT_EQ(cvgeomStrokeNurbsCurves(0.001, s.curves), ST_OK);
  EXPECT_EQ(cvgeomCountTraces(s.curves), 1);
}

// ---- The converter's JSON -----------------------------------------------------------------------

TEST(RhinoConverterJson, DamageAtTheTopFailsAndDamagedEntriesAreReplacedOrEndTheObjects) {
  // These fail the parse as a whole and must explain themselves in the message, unlike the damaged
  // entries further down.
  const struct {
    const char *name;
    const char *json;
    int status;
  } failing[] = {
      {"no JSON", "{\"format\":", RHINO_ST_DAMAGED},
      {"another format", R"({"format":"spindara-drawing","version":1})", RHINO_ST_DAMAGED},
      {"another version", R"({"format":"spindara-3dm","version":2})", RHINO_ST_DAMAGED},
      {"objects not a list", R"({"format":"spindara-3dm","version":1,"objects":{}})", RHINO_ST_DAMAGED},
      {"unit out of range", R"({"format":"spindara-3dm","version":1,"unitSystem":1e9})", RHINO_ST_DAMAGED},
  };
  for (const auto &c : failing) {
    SCOPED_TRACE(c.name);
    RhinoFile file;
    std::string message;
    EXPECT_EQ(RhinoConverterParseJson(c.json, &file, &message), c.status);
    EXPECT_FALSE(message.empty());
  }
  // Well-formed JSON in a member the model does not need, but nested 200 deep: the parser refuses
  // it for its depth. The null shows that the message is optional.
  std::string deep = R"({"format":"spindara-3dm","version":1,"x":)" + std::string(200, '[') + std::string(200, ']') + "}";
  RhinoFile file;
  EXPECT_EQ(RhinoConverterParseJson(deep, &file, nullptr), RHINO_ST_DAMAGED);

  // A colour given as text and one with five components spoil their entries, and 7 is no layer at
  // all. The curve has degree 2 and two points, which call for 2 + 2 + 1 = 5 knots, but it brings
  // four.
  const std::string entries = R"({"format":"spindara-3dm","version":1,
    "materials":[{"diffuse":[1,2,3]},{"diffuse":"red"}],
    "layers":[{"name":"a"},7,{"name":"c","color":[1,2,3,4,5]}],
    "objects":[{"type":1,"geometry":{"kind":"point","at":[1,2,3]}},
               {"type":4,"geometry":{"kind":"nurbs","degree":2,"knots":[0,0,1,1],"points":[[0,0,0,1],[1,0,0,1]]}},
               {"type":1,"geometry":{"kind":"point","at":[4,5,6]}}]})";
  ASSERT_EQ(RhinoConverterParseJson(entries, &file, nullptr), ST_OK);
  ASSERT_EQ(file.materials.size(), 2u);
  EXPECT_NE(file.materials[0], nullptr);
  // Null holds the place, so objects that name a later index still find their entry.
  EXPECT_EQ(file.materials[1], nullptr);
  ASSERT_EQ(file.layers.size(), 3u);
  EXPECT_NE(file.layers[0], nullptr);
  EXPECT_EQ(file.layers[1], nullptr);
  EXPECT_EQ(file.layers[2], nullptr);
  // The curve's knots do not fit its degree: the objects end before it.
  EXPECT_EQ(file.objects.size(), 1u);
  // The parse still succeeds; this flag tells the caller that objects are missing. The point after
  // the damaged curve is lost with it.
  EXPECT_EQ(file.objectTableDamaged, 1);
}

// Unreadable table entries are replaced by defaults that keep their positions; the objects read
// before a damaged one are kept.
TEST(Rhino2Interface, UnreadableEntriesAreReplacedAndReadingGoesOn) {
  const std::string json = R"({"format":"spindara-3dm","version":1,"unitSystem":9,
    "materials":[7,{"diffuse":[1,2,3]}],
    "layers":[{"name":"a","color":[0,0,1]},"damaged",{"name":"c","color":[0,0,0],"visible":0}],
    "objects":[{"type":1,"attributes":{"name":"p","layerIndex":2},"geometry":{"kind":"point","at":[1,2,3]}},
               {"type":1,"attributes":{"name":"q"},"geometry":{"kind":"point","at":[1,2]}},
               {"type":1,"attributes":{"name":"r"},"geometry":{"kind":"point","at":[4,5,6]}}]})";
  Stages s;
  s.take(json);
  EXPECT_EQ(s.unitSystem, 9);
  ASSERT_EQ(s.layers->count, 3);
  // The index is the position in the table, also for the damaged entry in the middle.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layerAt(s.layers, i).index, i);
  EXPECT_STREQ(layerAt(s.layers, 1).name, "");
  EXPECT_EQ(layerAt(s.layers, 0).blue, 1);     // 0, 0, 1 is not black
  EXPECT_EQ(layerAt(s.layers, 2).red, 192);
  EXPECT_EQ(layerAt(s.layers, 2).visible, 0);
  ASSERT_EQ(g_3dmMaterials.size(), 2u);
  EXPECT_EQ(g_3dmMaterials[0].index, 0);
  EXPECT_EQ(g_3dmMaterials[1].index, 1);
  EXPECT_EQ(g_3dmMaterials[1].diffuse.r, 1);
  // The second point has two coordinates and ends the list, so the intact third one is not read.
  ASSERT_EQ(s.objects->count, 1);
  ASSERT_EQ(s.curveNodes(), ST_OK);
  ASSERT_EQ(s.curveAttributes->count, 1);
  // Layer names are filled in afterwards, by the index kept in each record: the point names layer
  // 2, which is "c".
  Rhino2InterfaceCopyNames(s.curveAttributes, s.layers);
  EXPECT_STREQ(attr(s.curveAttributes, 0).layerName, "c");
}

TEST(RhinoConverterJson, BrepIndexesOutsideTheirListsAreDamage) {
  // One broken reference in each: an edge to a curve, an edge to a vertex past the end, a trim to
  // an edge, a loop to a trim, a face to a surface, a face to a loop. Storing them would make
  // later stages look outside a list, so the object is dropped as damage.
  const char *breps[] = {
      R"({"kind":"brep","vertices":[[0,0,0]],"edges":[{"curve":0,"start":0,"end":0}]})",
      R"({"kind":"brep","vertices":[[0,0,0]],"edges":[{"start":0,"end":1}]})",
      R"({"kind":"brep","edges":[],"trims":[{"edge":0,"loop":0}],"loops":[{"face":0,"trims":[0]}],"faces":[{"loops":[0]}]})",
      R"({"kind":"brep","trims":[],"loops":[{"face":0,"trims":[0]}],"faces":[{"loops":[0]}]})",
      R"({"kind":"brep","faces":[{"surface":0,"loops":[]}]})",
      R"({"kind":"brep","loops":[],"faces":[{"loops":[3]}]})",
  };
  for (const char *b : breps) {
    SCOPED_TRACE(b);
    const std::string json =
        std::string(R"({"format":"spindara-3dm","version":1,"objects":[{"type":16,"geometry":)") + b + "}]}";
    RhinoFile file;
    ASSERT_EQ(RhinoConverterParseJson(json, &file, nullptr), ST_OK);
    EXPECT_TRUE(file.objects.empty());
    EXPECT_EQ(file.objectTableDamaged, 1);
  }
}

// ---- The open sequence ------------------------------------------------------------------------

TEST_F(RhinoModels, OpenScalesBothSetsByTheUnitTableAndLabelsThemWithItsUnits) {
  // The model without a unit runs twice, with the document's units changed, and must follow them.
  // The feet model ignores the document's millimetres and comes out in inches.
  const struct {
    const char *file;
    int documentUnits;
    int units;
    double lineEnd;
  } cases[] = {
      {"model_ft.3dm", 1, 0, 12.0},   // feet: inches, times 12
      {"model_none.3dm", 1, 1, 1.0},  // no unit: the document's, unscaled
      {"model_none.3dm", 0, 0, 1.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    Rhino2Import got;
    std::string message;
    ASSERT_EQ(Rhino2InterfaceOpen(model(c.file).c_str(), RHINO_OPEN_MESHES, c.documentUnits, 0.001, &got, &message),
              ST_OK)
        << message;
    ASSERT_NE(got.geometry, nullptr);
    ASSERT_NE(got.curves, nullptr);
    EXPECT_EQ(got.units, c.units);
    EXPECT_EQ(got.geometry->units, c.units);
    EXPECT_EQ(got.curves->units, c.units);
    // The line ends at x = 1 in the file, so 1 foot becomes 12 inches here; without a unit it
    // stays 1.
    EXPECT_NEAR(got.curves->box.maxX, c.lineEnd, 1e-9);
    EXPECT_NEAR(got.geometry->box.maxX - got.geometry->box.minX, c.lineEnd, 1e-6);
    // Layer names come from the layer records by index.
    ASSERT_EQ(got.curveAttributes->count, 1);
    EXPECT_STREQ(attr(got.curveAttributes, 0).layerName, "Parts");
    ASSERT_EQ(got.surfaceAttributes->count, 1);
    EXPECT_STREQ(attr(got.surfaceAttributes, 0).layerName, "Parts");
    Rhino2InterfaceFreeImport(&got);
    EXPECT_EQ(got.geometry, nullptr);
  }
}

TEST_F(RhinoModels, OpenOfTheWholeModelHandsOverFacetedFacesAndStrokedCurves) {
  Rhino2Import got;
  std::string message;
  TextRecordingHost host;
  ASSERT_EQ(Rhino2InterfaceOpen(model("model_mm.3dm").c_str(), RHINO_OPEN_MODEL, 0, 0.01, &got, &message), ST_OK)
      << message;
  // Each stage shows its own text.
  std::vector<std::string> stages;
  // Other texts may come in between; the three stage names must each appear once and in this
  // order.
  for (const std::string &t : host.texts)
    if (t == "Loading File" || t == "Creating Objects" || t == "Faceting Curves") stages.push_back(t);
  const std::vector<std::string> expected = {"Loading File", "Creating Objects", "Faceting Curves"};
  EXPECT_EQ(stages, expected);
  EXPECT_EQ(got.units, 1);
  ASSERT_NE(got.geometry, nullptr);
  // Six box faces and the plate, faceted. The mesh object of the file is not among them in this
  // mode, and the record count of 7 agrees.
  EXPECT_EQ(geomCountMeshes(got.geometry), 7);
  EXPECT_EQ(got.surfaceAttributes->count, 7);
  EXPECT_STREQ(attr(got.surfaceAttributes, 0).layerName, "Hidden\xC4");
  EXPECT_EQ(cvgeomCountTraces(got.curves), 4);
  EXPECT_EQ(got.layers->count, 3);
  EXPECT_TRUE(g_3dmLayers.empty());   // the tables are freed
  Rhino2InterfaceFreeImport(&got);

  // Reuses the struct: a failed open has to leave it without layers.
  EXPECT_EQ(Rhino2InterfaceOpen("/nonexistent.3dm", RHINO_OPEN_MODEL, 0, 0.01, &got, &message), ST_FILE_NOT_FOUND);
  EXPECT_EQ(got.layers, nullptr);
}

// The tolerance of the file's unit system facets the faces: the millimetre one for a millimetre
// file, whatever the document's units.
TEST_F(RhinoModels, OpenInUnitsFacetsAtTheToleranceOfTheFilesUnits) {
  // Opens the cylinder with a pair of tolerances, where entry 0 is for inches and entry 1 for
  // millimetres, and counts the triangles of the meshes, deleted ones included.
  auto triangles = [&](const double tolerance[2]) {
    Rhino2Import got;
    std::string message;
    EXPECT_EQ(Rhino2InterfaceOpenInUnits(model("cylinder.3dm").c_str(), RHINO_OPEN_STOCK, 0, tolerance, &got,
                                         &message),
              ST_OK)
        << message;
    int n = 0;
    if (got.geometry != nullptr && got.geometry->meshes != nullptr && got.geometry->meshes->used != nullptr) {
      const auto *first = static_cast<const RingNode *>(got.geometry->meshes->used);
      const RingNode *node = first;
      do {
        int total = 0, down = 0, deleted = 0;
        meshCountTriangles(*static_cast<Mesh *const *>(node->data), &total, &down, &deleted);
        n += total;
        node = node->next;
      } while (node != first);
    }
    Rhino2InterfaceFreeImport(&got);
    return n;
  };
  const double fineMillimetre[2] = {0.5, 0.001}, coarseMillimetre[2] = {0.001, 0.5};
  // The document is in inches here, entry 0. Were its entry used, the first call would facet at
  // 0.5 and the second at 0.001, and the comparison would turn round.
  EXPECT_GT(triangles(fineMillimetre), triangles(coarseMillimetre));
  const double same[2] = {0.01, 0.01};
  Rhino2Import a, b;
  std::string message;
  ASSERT_EQ(Rhino2InterfaceOpen(model("cylinder.3dm").c_str(), RHINO_OPEN_STOCK, 0, 0.01, &a, &message), ST_OK);
  ASSERT_EQ(Rhino2InterfaceOpenInUnits(model("cylinder.3dm").c_str(), RHINO_OPEN_STOCK, 0, same, &b, &message), ST_OK);
  EXPECT_EQ(geomCountMeshes(a.geometry), geomCountMeshes(b.geometry)) << "one tolerance for both: the plain open";
  Rhino2InterfaceFreeImport(&a);
  Rhino2InterfaceFreeImport(&b);
}

TEST(Rhino2Interface, LayerNamesOutsideTheLayerArrayAreEmpty) {
  PtrArray *layers = nullptr, *records = nullptr;
  arrayCreatePtr(10, 10, &layers);
  arrayCreatePtr(10, 10, &records);
  for (const char *name : {"zero", "one"}) {
    auto *l = new ImportedLayer{};
    importedCopyName(l->name, name);
    arrayAppendPtr(l, layers);
  }
  // Two indexes lie in the table of two, out of order; -1, 2 and 1000000 lie below it, just past
  // it and far past it.
  for (int index : {1, -1, 2, 0, 1000000}) {
    RhinoAttributes block;
    block.layerIndex = index;
    ASSERT_EQ(Rhino2InterfaceAddAttributes(&block, records), ST_OK);
    // Old text in the field, so that an empty name proves the copy cleared it and did not merely
    // skip the record.
    importedCopyName(static_cast<ImportedObjectAttributes *>(records->data[records->count - 1])->layerName, "stale");
  }
  Rhino2InterfaceCopyNames(records, layers);
  const char *expected[] = {"one", "", "", "zero", ""};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(attr(records, i).layerName, expected[i]) << i;
  importedFreeAttributes(records);
  importedFreeLayers(layers);
  arrayFree(records);
  arrayFree(layers);
}

}  // namespace
