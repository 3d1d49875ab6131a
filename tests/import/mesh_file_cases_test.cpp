// The mesh-file readers against the cases under tests/data/import: each folder holds one input
// file (its extension picks the reader) and `expect`, the reader's status and what must hold of
// the result: set kind, units and name, and per mesh its name, live vertex and triangle counts,
// open edges, area, enclosed volume and box. SPINDARA_UPDATE_GOLDEN=1 rewrites the expectations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/BrixInterface.h"
#include "import/DXFGeom.h"
#include "import/RAWInterface.h"
#include "import/STLInterface.h"
#include "import/VRMLInterface.h"
#include "support/alloc_limit.h"
#include "support/golden_bytes.h"

namespace fs = std::filesystem;

namespace {

struct Case {
  std::string name;
  std::string input;   // path of the input file
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const auto &dir : fs::directory_iterator(testsupport::goldenPath("import"))) {
    if (!dir.is_directory()) continue;
    for (const auto &file : fs::directory_iterator(dir.path()))
      if (file.path().stem() == "input") out.push_back({dir.path().filename().string(), file.path().string()});
  }
  std::sort(out.begin(), out.end(), [](const Case &a, const Case &b) { return a.name < b.name; });
  return out;
}

std::string extensionOf(const std::string &path) {
  const std::string ext = fs::path(path).extension().string();
  return ext.empty() ? ext : ext.substr(1);
}

// Reads the file with the reader its extension names; `log` gets the STL type.
int readCase(const std::string &path, GeomSet **set, std::string *log) {
  std::string ext = extensionOf(path);
  for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "stl") {
    int type = STL_TYPE_UNKNOWN;
    const int status = STLInterfaceGetFileType(path.c_str(), &type);
    *log += "type " + std::to_string(type) + "\n";
    if (status != ST_OK) return status;
    if (type == STL_TYPE_ASCII) return STLInterfaceReadAscii(path.c_str(), set);
    if (type == STL_TYPE_BINARY) return STLInterfaceReadBinary(path.c_str(), set);
    return ST_OK;
  }
  if (ext == "raw") return RAWInterfaceReadFile(path.c_str(), set);
  if (ext == "wrl") return VRMLInterfaceReadFile(path.c_str(), set);
  if (ext == "dxf") return DXFGeomReadFile(path.c_str(), set);
  return BrixInterfaceReadFile(path.c_str(), extensionOf(path).c_str(), set);
}

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v + 0.0);
  return std::strcmp(buf, "-0") == 0 ? "0" : buf;
}

bool live(const MeshTriangle *t) { return t != nullptr && (t->flags & MESH_TRIANGLE_DELETED) == 0; }

// What must hold of one mesh, measured from its records alone.
std::string describeMesh(const Mesh *mesh, const std::string &path) {
  int vertices = 0, triangles = 0, open = 0;
  for (int i = 0; i < mesh->vertexCount; ++i) vertices += (mesh->vertices[i].flags & MESH_VERTEX_DELETED) == 0;
  double area = 0.0, volume = 0.0;
  BBox box;
  bsInitBox(&box);
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle *t = &mesh->triangles[i];
    MeshVertex *c[3];
    if (!live(t) || meshGetTriangleCorners(t, c) != ST_OK) continue;
    ++triangles;
    const Point3 &a = c[0]->position, &b = c[1]->position, &d = c[2]->position;
    const Point3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {d.x - a.x, d.y - a.y, d.z - a.z};
    const Point3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    area += 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    volume += (a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x)) / 6.0;
    for (const Point3 *p : {&a, &b, &d}) {
      box.minX = std::min(box.minX, p->x), box.maxX = std::max(box.maxX, p->x);
      box.minY = std::min(box.minY, p->y), box.maxY = std::max(box.maxY, p->y);
      box.minZ = std::min(box.minZ, p->z), box.maxZ = std::max(box.maxZ, p->z);
    }
  }
  for (int i = 0; i < mesh->edgeCount; ++i) {
    const MeshEdge &e = mesh->edges[i];
    if ((e.flags & MESH_EDGE_DELETED) == 0 && live(e.tri0) + live(e.tri1) == 1) ++open;
  }
  const std::string name = mesh->name == path.substr(0, sizeof mesh->name - 1) ? "<path>" : mesh->name;
  return "mesh name \"" + name + "\" units " + std::to_string(mesh->units) + " vertices " +
         std::to_string(vertices) + " triangles " + std::to_string(triangles) + " open-edges " +
         std::to_string(open) + " area " + number(area) + " volume " + number(volume) + "\n  box " +
         number(box.minX) + " " + number(box.minY) + " " + number(box.minZ) + " .. " + number(box.maxX) + " " +
         number(box.maxY) + " " + number(box.maxZ) + "\n";
}

std::string describe(const Case &c, int *status) {
  GeomSet *set = nullptr;
  std::string out;
  *status = readCase(c.input, &set, &out);
  out += "status " + std::to_string(*status) + "\n";
  if (set == nullptr) return out + "no set\n";
  out += "set kind " + std::to_string(set->kind) + " units " + std::to_string(set->units) + " name \"" +
         set->name + "\" meshes " + std::to_string(geomCountMeshes(set)) + "\n";
  for (int i = 0; i < geomCountMeshes(set); ++i)
    out += describeMesh(*static_cast<Mesh **>(ringGetAt(set->meshes, i)), c.input);
  geomFree(&set);
  return out;
}

// The status line of an expectation.
int expectedStatus(const std::string &expect) {
  const size_t at = expect.find("status ");
  return at == std::string::npos ? 1 : std::atoi(expect.c_str() + at + 7);
}

}  // namespace

TEST(MeshFileCases, EveryCaseGivesItsExpectation) {
  const std::vector<Case> all = cases();
  ASSERT_GE(all.size(), 40u);
  for (const Case &c : all) {
    SCOPED_TRACE(c.name);
    int status = 0;
    testsupport::expectGolden("import/" + c.name + "/expect", describe(c, &status));
  }
}

#ifdef SPINDARA_ALLOC_LIMIT
// A count the bytes cannot back must never turn into a reservation: with blocks over 1 MiB
// refused, every case still ends with its own status, not an out-of-memory one.
TEST(MeshFileCases, NoCaseReservesMoreThanItsBytesBack) {
  expectUnderAllocationLimit([] {
    int wrong = 0;
    for (const Case &c : cases()) {
      int status = 0;
      describe(c, &status);
      if (status != expectedStatus(testsupport::golden("import/" + c.name + "/expect"))) {
        std::fprintf(stderr, "%s: status %d\n", c.name.c_str(), status);
        ++wrong;
      }
    }
    return wrong;
  });
}
#endif
