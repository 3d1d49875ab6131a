#include "import/DXFGeom.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/geom.h"
#include "core/mallocvec.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/status.h"
#include "import/import_read.h"

namespace {

constexpr int kLineChars = 1023;
// The file ends inside a polyface mesh: the data sought is not there.
constexpr int kStatusNoValidData = -19;
// Shorter sides and normals make no triangle.
constexpr double kZero = 1e-14;
// Polyline flags: a 3D polyline is skipped, a polyface mesh is read.
constexpr int kFlag3DPolyline = 8;
constexpr int kFlagPolyface = 64;
// The 3D face mesh: two triangles a face; the mesh's counts are int32 with 32 pool slots a
// triangle.
constexpr int64_t kMaxFaces = INT32_MAX / 64;

// The twelve corner groups of a 3D face, in the order they must follow one another.
constexpr const char *kCornerCodes[12] = {"10", "20", "30", "11", "21", "31", "12", "22", "32", "13", "23", "33"};

using Face = std::array<Point3, 4>;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lines of the file, read at most kLineChars characters at a time.
struct LineReader {
  FILE *file;
  char line[kLineChars + 1] = {};
  char token[kLineChars + 1] = {};

  bool next() {
    if (std::fgets(line, sizeof line, file) == nullptr) return false;
    DXFGeomToken(line, token, sizeof token);
    return true;
  }
  bool is(const char *text) const { return std::strcmp(token, text) == 0; }

  // A code line and its value line; true when both were read and the code is `code` (the value
  // line is consumed either way). *ended is set at the end of the file.
  bool group(const char *code, bool *ended) {
    bool matched = false;
    *ended = !next();
    if (!*ended) {
      matched = is(code);
      *ended = !next();
    }
    return matched && !*ended;
  }
  // Groups up to and including one with the code; false at the end of the file. `line` then
  // holds its value.
  bool groupUntil(const char *code) {
    bool ended = false;
    while (!group(code, &ended))
      if (ended) return false;
    return true;
  }
  // Lines up to and including one whose token is `text`; false at the end of the file.
  bool lineUntil(const char *text) {
    while (next())
      if (is(text)) return true;
    return false;
  }
};

double realOf(const char *value) { return numtextParseDouble(value, nullptr); }

// An integer value like atoi, held within +-INT_MAX so that its magnitude is always defined.
int intOf(const char *value) {
  const long long v = std::strtoll(value, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(v, -INT_MAX, INT_MAX));
}

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const Point3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// One 3D face after its entity line: the corners of the first uninterrupted run of the twelve
// corner groups. A group out of order starts the run again with the group after it. False when
// the file ends first.
bool readFace(LineReader *in, Face *face) {
  double value[12];
  int next = 0;
  while (next < 12) {
    bool ended = false;
    if (in->group(kCornerCodes[next], &ended)) {
      value[next++] = realOf(in->line);
    } else {
      if (ended) return false;
      next = 0;
    }
  }
  for (int c = 0; c < 4; ++c) (*face)[c] = {value[3 * c], value[3 * c + 1], value[3 * c + 2]};
  return true;
}

// The triangle a, b, c when both of its first sides have length and its normal is not null.
int addTriangle(const Point3 &a, const Point3 &b, const Point3 &c, Mesh *mesh) {
  const Point3 ab = minus(b, a), bc = minus(c, b);
  const double lab = length(ab), lbc = length(bc);
  if (!(lab > kZero && lbc > kZero)) return ST_OK;
  const Point3 u = {ab.x / lab, ab.y / lab, ab.z / lab}, v = {bc.x / lbc, bc.y / lbc, bc.z / lbc};
  Point3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double ln = length(n);
  if (!(ln > kZero)) return ST_OK;
  n = {n.x / ln, n.y / ln, n.z / ln};
  const Point3 corners[3] = {a, b, c};
  return meshAddTriangle(corners, &n, mesh);
}

// The mesh of all 3D faces, two triangles a face ((c0, c1, c2) and (c0, c2, c3); a triangular
// face repeats its third corner and gives one). No mesh when no face gives a triangle.
int addFaceMesh(const char *path, const MallocVec<Face> &faces, GeomSet *set) {
  if (faces.empty()) return ST_OK;
  if (static_cast<int64_t>(faces.size()) > kMaxFaces) return STATUS_ERR(ST_NO_MEMORY);
  const int capacity = static_cast<int>(2 * faces.size());
  Mesh *mesh = nullptr;
  int status = meshCreate(path, &capacity, &mesh);
  for (size_t i = 0; i < faces.size() && status == ST_OK; ++i) {
    const Face &f = faces[i];
    status = addTriangle(f[0], f[1], f[2], mesh);
    if (status == ST_OK) status = addTriangle(f[0], f[2], f[3], mesh);
  }
  if (status == ST_OK && mesh->triangleCount == 0) {
    meshFree(&mesh);
    return ST_OK;
  }
  if (status == ST_OK) status = meshBuildTopology(mesh);
  if (status == ST_OK) {
    meshResetStates(mesh);
    mesh->stamp = TRINextStamp();
    status = geomAddMesh(mesh, set);
  }
  if (status != ST_OK) {
    meshFree(&mesh);
    return STATUS_ERR(status);
  }
  return ST_OK;
}

// One POLYLINE after its entity line: a polyface mesh becomes a mesh of the set; other polylines
// are left after their flags.
int readPolyface(LineReader *in, const char *path, GeomSet *set) {
  if (!in->groupUntil("70")) return STATUS_ERR(kStatusNoValidData);
  const int flags = intOf(in->line);
  if ((flags & kFlag3DPolyline) != 0 || (flags & kFlagPolyface) == 0) return ST_OK;
  if (!in->groupUntil("71")) return STATUS_ERR(kStatusNoValidData);
  const int vertexCount = intOf(in->line);
  if (!in->groupUntil("72")) return STATUS_ERR(kStatusNoValidData);
  const int faceCount = intOf(in->line);
  if (vertexCount < 0 || faceCount < 0) return STATUS_ERR(ST_BAD_ARGS);

  // Both lists grow with the records read, so a count the file cannot back costs nothing.
  MallocVec<Point3> points;
  for (int i = 0; i < vertexCount; ++i) {
    Point3 p = {};
    bool ended = false;
    if (!in->lineUntil("VERTEX") || !in->groupUntil("10")) return STATUS_ERR(kStatusNoValidData);
    p.x = realOf(in->line);
    if (in->group("20", &ended)) p.y = realOf(in->line);
    if (!ended && in->group("30", &ended)) p.z = realOf(in->line);
    if (ended) return STATUS_ERR(kStatusNoValidData);
    points.push_back(p);
  }
  MallocVec<int32_t> corners;
  const auto usable = [vertexCount](int n) { return n >= 1 && n <= vertexCount; };
  for (int i = 0; i < faceCount; ++i) {
    int number[4] = {};
    bool fourth = false;
    if (!in->lineUntil("VERTEX")) return STATUS_ERR(kStatusNoValidData);
    static constexpr const char *kCodes[3] = {"71", "72", "73"};
    for (int k = 0; k < 3; ++k) {
      if (!in->groupUntil(kCodes[k])) return STATUS_ERR(kStatusNoValidData);
      number[k] = std::abs(intOf(in->line));
    }
    if (in->next() && in->is("74")) {
      if (!in->next()) return STATUS_ERR(kStatusNoValidData);
      number[3] = std::abs(intOf(in->line));
      fourth = true;
    }
    const int a = number[0], b = number[1], c = number[2], d = number[3];
    if (usable(a) && usable(b) && usable(c)) corners.insert(corners.end(), {a - 1, b - 1, c - 1});
    if (fourth && usable(a) && usable(c) && usable(d)) corners.insert(corners.end(), {a - 1, c - 1, d - 1});
  }
  if (corners.empty()) return STATUS_ERR(ST_NULL_REF);
  if (corners.size() > static_cast<size_t>(INT32_MAX)) return STATUS_ERR(ST_NO_MEMORY);

  auto *block = static_cast<MeshVertex *>(std::calloc(points.size(), sizeof(MeshVertex)));
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  for (size_t i = 0; i < points.size(); ++i) block[i].position = points[i];
  ElemArray list = {corners.data(), sizeof(int32_t), static_cast<int32_t>(corners.size()),
                    static_cast<int32_t>(corners.size()), static_cast<int32_t>(corners.size()), 100};
  Mesh *mesh = nullptr;
  int status = MESHFaceSetBuildMeshFromIndexes(path, &list, vertexCount, &block, &mesh);
  if (status == ST_OK) {
    mesh->stamp = TRINextStamp();
    status = geomAddMesh(mesh, set);
    if (status != ST_OK) meshFree(&mesh);
  }
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}

int scan(FILE *file, const char *path, GeomSet *set) {
  LineReader in{file};
  MallocVec<Face> faces;
  while (in.next()) {
    if (in.is("3DFACE")) {
      Face face;
      if (readFace(&in, &face)) faces.push_back(face);
    } else if (in.is("POLYLINE")) {
      if (int st = readPolyface(&in, path, set); st != ST_OK) return STATUS_ERR(st);
    }
  }
  if (int st = addFaceMesh(path, faces, set); st != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

}  // namespace

void DXFGeomToken(const char *line, char *token, int size) {
  if (token == nullptr || size <= 0) return;
  token[0] = '\0';
  if (line == nullptr) return;
  while (*line != '\0' && isSeparator(*line)) ++line;
  int n = 0;
  for (; line[n] != '\0' && !isSeparator(line[n]) && n < size - 1; ++n) token[n] = line[n];
  token[n] = '\0';
}

int DXFGeomReadFile(const char *path, GeomSet **out) {
  return importReadGeometry(
      path, GEOM_KIND_DXF, [path](FILE *file, GeomSet *set) { return scan(file, path, set); }, out);
}
