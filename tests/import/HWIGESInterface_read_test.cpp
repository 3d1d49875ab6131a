// IGES and STEP files written by Open CASCADE's XCAF writers, read through the whole open sequence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "host/host.h"
#include "import/HWIGESInterface.h"
#include "import/HWSTEPInterface.h"
#include "import/ImportedAttributes.h"
#include "import/NlibInterface.h"
#include "support/tmpdir.h"
#include "support/xde_fixtures.h"

namespace {

using testsupport::TempDir;

std::vector<Mesh *> meshesOf(const GeomSet *set) {
  std::vector<Mesh *> out;
  if (set == nullptr || set->meshes == nullptr || set->meshes->used == nullptr) return out;
  const auto *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *n = first;
  do {
    out.push_back(*static_cast<Mesh *const *>(n->data));
    n = n->next;
  } while (n != first);
  return out;
}

std::vector<Point3> verticesOf(const GeomSet *set) {
  std::vector<Point3> out;
  for (const Mesh *m : meshesOf(set))
    for (int i = 0; i < m->vertexCount; ++i) out.push_back(m->vertices[i].position);
  return out;
}

const ImportedObjectAttributes *record(const PtrArray *a, int i) {
  return static_cast<const ImportedObjectAttributes *>(a->data[i]);
}

// Every mesh vertex lies on the surface of the box [0, s x], [0, s y], [0, s z].
void expectOnBox(const GeomSet *set, double sx, double sy, double sz, double tolerance) {
  const std::vector<Point3> vertices = verticesOf(set);
  ASSERT_FALSE(vertices.empty());
  for (const Point3 &p : vertices) {
    const double d[] = {std::abs(p.x), std::abs(p.x - sx), std::abs(p.y), std::abs(p.y - sy), std::abs(p.z),
                        std::abs(p.z - sz)};
    double nearest = d[0];
    for (double v : d) nearest = std::min(nearest, v);
    EXPECT_LE(nearest, tolerance) << p.x << " " << p.y << " " << p.z;
    EXPECT_GE(p.x, -tolerance);
    EXPECT_LE(p.x, sx + tolerance);
    EXPECT_GE(p.y, -tolerance);
    EXPECT_LE(p.y, sy + tolerance);
    EXPECT_GE(p.z, -tolerance);
    EXPECT_LE(p.z, sz + tolerance);
  }
  geomUpdateBox(const_cast<GeomSet *>(set));
  EXPECT_NEAR(set->box.maxX, sx, tolerance);
  EXPECT_NEAR(set->box.maxY, sy, tolerance);
  EXPECT_NEAR(set->box.maxZ, sz, tolerance);
}

struct Opened {
  HWImport import;
  int rc = 0;
  int status = 0;
  ~Opened() { HWInterfaceFreeImport(&import); }
};

TEST(HWIGESInterfaceOpen, BoxInEveryUnitIsScaledOnceIntoItsUnitSystem) {
  struct Case {
    const char *name;
    int flag;          // 2: as written (millimetres)
    const char *unit;
    int units;         // the sets' unit system
    double scale;      // file coordinates into that system
  };
  const Case cases[] = {
      {"millimetre", 2, "MM", 1, 1},
      {"inch", 1, "IN", 0, 1},
      {"foot", 4, "FT", 0, 12},
      {"mile", 5, "MI", 0, 63360},
      {"unit by name", 3, "XX", 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.at("box.igs");
    ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX, false, path));
    if (c.flag != 2) {
      ASSERT_TRUE(testsupport::setIgesUnit(path, c.flag, c.unit));
    }
    Opened o;
    o.rc = HWIGESInterfaceOpen(path.c_str(), 1, 0.01, &o.import, &o.status);
    ASSERT_EQ(o.rc, 0) << o.status;
    ASSERT_NE(o.import.geometry, nullptr);
    EXPECT_EQ(o.import.curves, nullptr);
    EXPECT_EQ(o.import.geometry->units, c.units);
    EXPECT_EQ(ringCount(o.import.geometry->surfaces), 6);
    EXPECT_EQ(geomCountMeshes(o.import.geometry), 6);
    expectOnBox(o.import.geometry, 10 * c.scale, 20 * c.scale, 30 * c.scale, 1e-6 * c.scale + 1e-6);
    ASSERT_EQ(o.import.surfaceAttributes->count, 6);
    for (int i = 0; i < 6; ++i) {
      const ImportedObjectAttributes *a = record(o.import.surfaceAttributes, i);
      EXPECT_EQ(a->red, 255);
      EXPECT_EQ(a->green, 127);
      EXPECT_EQ(a->blue, 0);
      EXPECT_EQ(a->layerIndex, 7);
      EXPECT_STREQ(a->layerName, "Level (7)");
      EXPECT_STREQ(a->name, "Block");
      EXPECT_EQ(a->colorByLayer, 0);
    }
  }
}

TEST(HWIGESInterfaceOpen, FreeCurvesAndPointsKeepTheirRecordsInOrderAndScaleOnce) {
  struct Case {
    const char *name;
    int flag;
    const char *unit;
    double scale;
  };
  const Case cases[] = {{"millimetre", 2, "MM", 1}, {"foot", 4, "FT", 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.at("free.igs");
    ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_FREE, false, path));
    if (c.flag != 2) {
      ASSERT_TRUE(testsupport::setIgesUnit(path, c.flag, c.unit));
    }
    Opened o;
    o.rc = HWIGESInterfaceOpen(path.c_str(), 1, 0.001, &o.import, &o.status);
    ASSERT_EQ(o.rc, 0) << o.status;
    ASSERT_NE(o.import.curves, nullptr);
    EXPECT_EQ(o.import.geometry, nullptr);
    // The point, then the line, the circle and the three pieces of the polyline.
    const int records = o.import.curveAttributes->count;
    ASSERT_EQ(records, 6);
    EXPECT_EQ(ringCount(o.import.curves->nurbsCurves), 5);
    EXPECT_EQ(cvgeomCountTraces(o.import.curves), 6);
    EXPECT_STREQ(record(o.import.curveAttributes, 0)->name, "Region0");
    EXPECT_STREQ(record(o.import.curveAttributes, 1)->name, "Edge");
    EXPECT_EQ(record(o.import.curveAttributes, 1)->green, 255);
    EXPECT_EQ(record(o.import.curveAttributes, 1)->red, 0);
    EXPECT_STREQ(record(o.import.curveAttributes, 2)->name, "Region1");
    EXPECT_EQ(record(o.import.curveAttributes, 2)->layerIndex, 3);
    EXPECT_STREQ(record(o.import.curveAttributes, 2)->layerName, "Level (3)");
    for (int i = 3; i < 6; ++i) EXPECT_STREQ(record(o.import.curveAttributes, i)->name, "Region2");
    // Traces in the order of the records: the point first, then the strokes.
    std::vector<Trace *> traces;
    for (TraceListNode *n : bslistRecords<TraceListNode>(o.import.curves->traces)) traces.push_back(n->trace);
    ASSERT_EQ(traces.size(), 6u);
    const auto *p = static_cast<const TracePoint *>(static_cast<RingNode *>(traces[0]->used)->data);
    EXPECT_NEAR(p->x, 1 * c.scale, 1e-9);
    EXPECT_NEAR(p->y, 2 * c.scale, 1e-9);
    EXPECT_NEAR(p->z, 3 * c.scale, 1e-9);
    // The circle's stroke keeps its radius, scaled once.
    const RingNode *first = static_cast<RingNode *>(traces[2]->used), *n = first;
    do {
      const auto *q = static_cast<const TracePoint *>(n->data);
      EXPECT_NEAR(std::hypot(q->x - 5 * c.scale, q->y - 5 * c.scale), 2 * c.scale, 0.01 * c.scale);
      n = n->next;
    } while (n != first);
  }
}

TEST(HWIGESInterfaceOpen, PlateWithHoleIsTrimmedAroundTheHole) {
  for (const bool step : {false, true}) {
    SCOPED_TRACE(step ? "STEP" : "IGES");
    TempDir dir;
    const std::string path = dir.at(step ? "plate.stp" : "plate.igs");
    ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_PLATE, step, path));
    Opened o;
    o.rc = step ? HWSTEPInterfaceOpen(path.c_str(), 1, 0.01, &o.import, &o.status)
                : HWIGESInterfaceOpen(path.c_str(), 1, 0.01, &o.import, &o.status);
    ASSERT_EQ(o.rc, 0) << o.status;
    ASSERT_NE(o.import.geometry, nullptr);
    EXPECT_EQ(o.import.geometry->units, 1);
    ASSERT_EQ(geomCountMeshes(o.import.geometry), 1);
    ASSERT_EQ(o.import.surfaceAttributes->count, 1);
    EXPECT_EQ(record(o.import.surfaceAttributes, 0)->blue, 255);
    EXPECT_EQ(record(o.import.surfaceAttributes, 0)->layerIndex, 2);
    // Every vertex on the plate and none inside the hole; some on its rim.
    int onRim = 0;
    for (const Point3 &p : verticesOf(o.import.geometry)) {
      EXPECT_NEAR(p.z, 0, 1e-6);
      EXPECT_GE(p.x, -1e-6);
      EXPECT_LE(p.x, 40 + 1e-6);
      EXPECT_GE(p.y, -1e-6);
      EXPECT_LE(p.y, 30 + 1e-6);
      const double r = std::hypot(p.x - 20, p.y - 15);
      EXPECT_GE(r, 5 - 0.02) << p.x << " " << p.y;
      if (std::abs(r - 5) < 0.02) ++onRim;
    }
    EXPECT_GE(onRim, 8);
  }
}

// A face whose hole holds an island becomes two pieces: both get the face's record, and the
// records of the objects after it stay with their own surfaces.
TEST(HWIGESInterfaceOpen, RecordsStayPairedWhenAFaceSplitsIntoPieces) {
  for (const bool step : {false, true}) {
    SCOPED_TRACE(step ? "STEP" : "IGES");
    TempDir dir;
    const std::string path = dir.at(step ? "island.stp" : "island.igs");
    ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_ISLAND | testsupport::XDE_BOX, step, path));
    Opened o;
    o.rc = step ? HWSTEPInterfaceOpen(path.c_str(), 1, 0.01, &o.import, &o.status)
                : HWIGESInterfaceOpen(path.c_str(), 1, 0.01, &o.import, &o.status);
    ASSERT_EQ(o.rc, 0) << o.status;
    ASSERT_EQ(ringCount(o.import.geometry->surfaces), 8);
    ASSERT_EQ(o.import.surfaceAttributes->count, 8);
    int islands = 0, blocks = 0;
    for (int i = 0; i < 8; ++i) {
      const std::string name = record(o.import.surfaceAttributes, i)->name;
      // Every record describes its surface: the box's lie off the plane z = 0 or are orange.
      if (name == "Island") {
        ++islands;
        EXPECT_EQ(record(o.import.surfaceAttributes, i)->red, 0);
      } else if (name == "Block") {
        ++blocks;
        EXPECT_EQ(record(o.import.surfaceAttributes, i)->red, 255);
      }
    }
    EXPECT_EQ(islands, 2);
    EXPECT_EQ(blocks, 6);
    // The surfaces in the order of the records: the island's pieces lie on z = 0 inside the plate.
    std::vector<NurbsSurface *> surfaces;
    const auto *first = static_cast<const RingNode *>(o.import.geometry->surfaces->used);
    const RingNode *n = first;
    do {
      surfaces.push_back(*static_cast<NurbsSurface *const *>(n->data));
      n = n->next;
    } while (n != first);
    for (int i = 0; i < 8; ++i) {
      NkBox box{};
      ASSERT_EQ(N_surbox(surfaces[static_cast<size_t>(i)]->surface->surface, &box), NK_OK);
      const bool flatOnPlate = std::abs(box.zmin) < 1e-9 && std::abs(box.zmax) < 1e-9 && box.xmax > 30;
      EXPECT_EQ(flatOnPlate, std::string(record(o.import.surfaceAttributes, i)->name) == "Island") << i;
    }
  }
}

TEST(HWSTEPInterfaceOpen, SetsAreMetricAndTheInchToleranceIsConverted) {
  TempDir dir;
  const std::string path = dir.at("all.stp");
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX | testsupport::XDE_FREE, true, path));
  for (const int metric : {1, 0}) {
    SCOPED_TRACE(metric);
    Opened o;
    o.rc = HWSTEPInterfaceOpen(path.c_str(), metric, metric != 0 ? 0.01 : 0.0004, &o.import, &o.status);
    ASSERT_EQ(o.rc, 0) << o.status;
    ASSERT_NE(o.import.geometry, nullptr);
    ASSERT_NE(o.import.curves, nullptr);
    EXPECT_EQ(o.import.geometry->units, 1);
    EXPECT_EQ(o.import.curves->units, 1);
    expectOnBox(o.import.geometry, 10, 20, 30, 1e-6);
    EXPECT_EQ(o.import.surfaceAttributes->count, ringCount(o.import.geometry->surfaces));
    EXPECT_EQ(o.import.curveAttributes->count, cvgeomCountTraces(o.import.curves));
  }
}

TEST(HWSTEPInterfaceReadFile, PointsAloneGiveNoCurveSet) {
  TempDir dir;
  const std::string path = dir.at("point.stp");
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_POINT, true, path));
  PtrArray *attributes = nullptr;
  ASSERT_EQ(arrayCreatePtr(100, 100, &attributes), 0);
  CurveSet *curves = nullptr;
  GeomSet *geometry = nullptr;
  EXPECT_EQ(HWSTEPInterfaceReadFile(path.c_str(), 3, 0.01, &curves, &geometry, attributes, nullptr), 0);
  EXPECT_EQ(curves, nullptr);
  EXPECT_EQ(geometry, nullptr);
  EXPECT_EQ(attributes->count, 0);
  arrayFree(attributes);
}

TEST(HWIGESInterfaceOpen, FailuresAreNeverTakenForSuccess) {
  TempDir dir;
  const std::string empty = dir.at("empty.igs");
  std::ofstream(empty).close();
  const std::string garbage = dir.at("garbage.stp");
  std::ofstream(garbage) << "not a file of either kind\n";
  struct Case {
    const char *name;
    std::string path;
    bool step;
    int status;   // 0: any failure
  };
  const Case cases[] = {
      {"empty path IGES", "", false, HW_FAILURE},
      {"empty path STEP", "", true, HW_FAILURE},
      {"empty file", empty, false, 0},
      {"missing file", dir.at("missing.igs"), false, 0},
      {"garbage STEP", garbage, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    o.rc = c.step ? HWSTEPInterfaceOpen(c.path.c_str(), 1, 0.01, &o.import, &o.status)
                  : HWIGESInterfaceOpen(c.path.c_str(), 1, 0.01, &o.import, &o.status);
    EXPECT_EQ(o.rc, HWIGES_ST_NOTHING_LOADED);
    EXPECT_NE(o.status, 0);
    if (c.status != 0) {
      EXPECT_EQ(o.status, c.status);
    }
    EXPECT_EQ(o.import.geometry, nullptr);
    EXPECT_EQ(o.import.curves, nullptr);
    EXPECT_EQ(o.import.curveAttributes, nullptr);
  }
}

TEST(HWIGESInterfaceReadFile, FileWithoutEntities) {
  TempDir dir;
  const std::string path = dir.at("empty.igs");
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX, false, path));
  // The start and global sections only, with a terminate line that counts them.
  std::ifstream in(path);
  std::string kept, text;
  int start = 0, global = 0;
  while (std::getline(in, text)) {
    if (text.size() < 73) continue;
    if (text[72] == 'S') ++start;
    if (text[72] == 'G') ++global;
    if (text[72] == 'S' || text[72] == 'G') kept += text + "\n";
  }
  in.close();
  char terminate[81];
  std::snprintf(terminate, sizeof terminate, "S%07dG%07dD%07dP%07d%40sT%07d", start, global, 0, 0, "", 1);
  std::ofstream(path, std::ios::trunc) << kept << terminate << "\n";
  double tolerance = 0.01;
  int unitCode = -1;
  IgesGlobalHeader header;
  CurveSet *curves = nullptr;
  GeomSet *geometry = nullptr;
  EXPECT_EQ(HWIGESInterfaceReadFile(path.c_str(), 3, 1, &tolerance, &unitCode, &header, &curves, &geometry, nullptr,
                                    nullptr),
            HWIGES_ST_NO_ENTITIES);
  EXPECT_EQ(header.unitFlag, 2);
  EXPECT_EQ(unitCode, UNIT_MILLIMETRE);
  EXPECT_EQ(curves, nullptr);
  EXPECT_EQ(geometry, nullptr);
}

// Aborts at the first poll.
class AbortingHost : public HostServices {
 public:
  AbortingHost() : previous_(hostInstall(this)) {}
  ~AbortingHost() override { hostInstall(previous_); }
  AbortingHost(const AbortingHost &) = delete;
  AbortingHost &operator=(const AbortingHost &) = delete;
  void pumpEvents() override { SetUserAbort(); }

 private:
  HostServices *previous_;
};

TEST(HWIGESInterfaceReadFile, AbortBeforeTheSurfacesEndsWithAbortAndAnUnderUnitHeader) {
  TempDir dir;
  const std::string path = dir.at("box.igs");
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX, false, path));
  ASSERT_TRUE(testsupport::setIgesUnit(path, 4, "FT"));
  AbortingHost host;
  double tolerance = 0.01;
  int unitCode = -1;
  IgesGlobalHeader header;
  CurveSet *curves = nullptr;
  GeomSet *geometry = nullptr;
  EXPECT_EQ(HWIGESInterfaceReadFile(path.c_str(), 3, 0, &tolerance, &unitCode, &header, &curves, &geometry, nullptr,
                                    nullptr),
            -20);
  EXPECT_EQ(geometry, nullptr);
  EXPECT_EQ(header.unitFlag, 4);
  EXPECT_EQ(header.unitName, "FT");
  EXPECT_EQ(unitCode, UNIT_FOOT);
  // 0.01 inch in feet, scaled by 12 back into inches.
  EXPECT_NEAR(tolerance, 0.01, 1e-15);
  geomFree(&geometry);
  cvgeomFree(&curves);
}

}  // namespace
