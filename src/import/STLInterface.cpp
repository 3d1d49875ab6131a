#include "import/STLInterface.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/fileio.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/status.h"

namespace {

constexpr size_t kHeaderBytes = 80;
constexpr uint64_t kTriangleBytes = 50;   // normal, three corners (floats), attribute word
// A mesh holds at most this many triangles (its arrays are indexed by int32).
constexpr uint64_t kMaxTriangles = 1u << 26;

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

std::string baseName(const char *path) {
  std::string name = path + bsFileNameOffset(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The set of one mesh of the corners, three per triangle.
int buildSet(const char *path, int kind, const std::vector<Point3> &corners, GeomSet **out) {
  const size_t count = corners.size() / 3;
  if (count == 0 || count > kMaxTriangles) return STATUS_ERR(ST_READ_FAILED);
  const int capacity = static_cast<int>(count);
  Mesh *mesh = nullptr;
  int status = meshCreate(baseName(path).c_str(), &capacity, &mesh);
  if (status != ST_OK) return status;
  for (size_t t = 0; t < count && status == ST_OK; ++t) status = meshAddTriangle(&corners[3 * t], nullptr, mesh);
  if (status == ST_OK) status = meshBuildTopology(mesh);
  GeomSet *set = nullptr;
  if (status == ST_OK) status = geomCreate(0, kind, &set);
  if (status == ST_OK) status = geomAddMesh(mesh, set);
  if (status != ST_OK) {
    meshFree(&mesh);
    geomFree(&set);
    return status;
  }
  *out = set;
  return ST_OK;
}

bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The lower-case first word of a line and the rest.
void splitWord(const std::string &line, std::string *word, const char **rest) {
  size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  size_t j = i;
  while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
  word->clear();
  for (size_t k = i; k < j; ++k) *word += static_cast<char>(std::tolower(static_cast<unsigned char>(line[k])));
  *rest = line.c_str() + j;
}

// The size of the file and, when it has at least a binary header, the count it stores.
bool binaryCountMatches(FILE *f, uint32_t *count) {
  const int64_t size = fileioBytesLeft(f);
  unsigned char head[kHeaderBytes + 4];
  if (size < static_cast<int64_t>(sizeof head) || std::fread(head, 1, sizeof head, f) != sizeof head) return false;
  *count = static_cast<uint32_t>(head[80]) | static_cast<uint32_t>(head[81]) << 8 |
           static_cast<uint32_t>(head[82]) << 16 | static_cast<uint32_t>(head[83]) << 24;
  return static_cast<uint64_t>(size) == sizeof head + kTriangleBytes * *count;
}

}  // namespace

int STLInterfaceReadBinary(const char *path, GeomSet **out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  File f(std::fopen(path, "rb"));
  if (!f) return STATUS_ERR(ST_FILE_NOT_FOUND);
  uint32_t count = 0;
  if (!binaryCountMatches(f.get(), &count) || count == 0 || count > kMaxTriangles) return STATUS_ERR(ST_READ_FAILED);
  BinReader reader;
  binReaderInit(&reader, f.get(), kTriangleBytes * count);
  std::vector<Point3> corners;
  corners.reserve(3 * static_cast<size_t>(count));
  for (uint32_t t = 0; t < count; ++t) {
    float v[12];
    for (float &x : v) {
      const int status = binReadFloat(&reader, &x);
      if (status != ST_OK) return status;
    }
    if (binSkip(&reader, 2) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
    for (int k = 1; k <= 3; ++k) {
      const Point3 p{v[3 * k], v[3 * k + 1], v[3 * k + 2]};
      if (!finite(p)) return STATUS_ERR(ST_READ_FAILED);
      corners.push_back(p);
    }
  }
  return buildSet(path, GEOM_KIND_BINARY_STL, corners, out);
}

int STLInterfaceReadAscii(const char *path, GeomSet **out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  File f(std::fopen(path, "rb"));
  if (!f) return STATUS_ERR(ST_FILE_NOT_FOUND);
  std::vector<Point3> corners;
  std::string line, word;
  bool started = false;
  int inFacet = -1;   // vertices of the open facet; -1 outside a facet
  while (numtextReadLine(f.get(), &line)) {
    const char *rest = nullptr;
    splitWord(line, &word, &rest);
    if (word.empty()) continue;
    if (!started) {
      if (word != "solid") return STATUS_ERR(ST_READ_FAILED);
      started = true;
    } else if (word == "facet") {
      if (inFacet >= 0) return STATUS_ERR(ST_READ_FAILED);
      inFacet = 0;
    } else if (word == "vertex") {
      Point3 p{};
      char tail = 0;
      if (inFacet < 0 || inFacet >= 3 || numtextScan(rest, "%lf %lf %lf %c", &p.x, &p.y, &p.z, &tail) != 3 ||
          !finite(p))
        return STATUS_ERR(ST_READ_FAILED);
      if (corners.size() >= 3 * kMaxTriangles) return STATUS_ERR(ST_READ_FAILED);
      corners.push_back(p);
      ++inFacet;
    } else if (word == "endfacet") {
      if (inFacet != 3) return STATUS_ERR(ST_READ_FAILED);
      inFacet = -1;
    }
    // "outer loop", "endloop", "endsolid" and further solids need nothing.
  }
  if (std::ferror(f.get()) || inFacet >= 0) return STATUS_ERR(ST_READ_FAILED);
  return buildSet(path, GEOM_KIND_ASCII_STL, corners, out);
}

int STLInterfaceRead(const char *path, GeomSet **out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  bool binary = false;
  {
    File f(std::fopen(path, "rb"));
    if (!f) return STATUS_ERR(ST_FILE_NOT_FOUND);
    uint32_t count = 0;
    binary = binaryCountMatches(f.get(), &count);
  }
  return binary ? STLInterfaceReadBinary(path, out) : STLInterfaceReadAscii(path, out);
}
