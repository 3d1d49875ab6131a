#include "import/VRMLInterface.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/geom.h"
#include "core/mallocvec.h"
#include "core/mesh.h"
#include "core/status.h"
#include "import/import_read.h"
#include "core/tess.h"
#include "import/STLInterface.h"

namespace {

// Words and lines are read in pieces of at most this many characters.
constexpr size_t kMaxChars = 1023;
// Node kinds: which word last named the index set.
enum NodeKind { kFaceSet = 1, kStripSet = 2 };

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool contains(const std::string &w, const char *part) { return w.find(part) != std::string::npos; }

// The next whitespace-separated word (at most kMaxChars characters; a longer run goes on as the
// next word); the character after it stays unread. False at the end of the file.
bool readWord(FILE *file, std::string *word) {
  word->clear();
  int c = std::getc(file);
  while (c != EOF && isSpace(c)) c = std::getc(file);
  for (; c != EOF && !isSpace(c); c = std::getc(file)) {
    word->push_back(static_cast<char>(c));
    if (word->size() == kMaxChars) return true;
  }
  if (c != EOF) std::ungetc(c, file);
  return !word->empty();
}

// The rest of the current line, at most kMaxChars characters, its end included; false at the end
// of the file.
bool readLine(FILE *file, char (&line)[kMaxChars + 1]) { return std::fgets(line, sizeof line, file) != nullptr; }

void skipLine(FILE *file) {
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') {
  }
}

// Leading blanks, tabs, line feeds and other unprintable characters skipped, the others turned
// into blanks, the line end dropped.
void cleanLine(char *line) {
  const auto unprintable = [](unsigned char c) { return c < 0x20 || c > 0x7E; };
  size_t from = 0;
  while (line[from] != '\0' && (line[from] == ' ' || unprintable(static_cast<unsigned char>(line[from])))) ++from;
  size_t n = 0;
  bool lineEnd = false;
  for (; line[from] != '\0'; ++from) {
    lineEnd = line[from] == '\n';
    line[n++] = unprintable(static_cast<unsigned char>(line[from])) ? ' ' : line[from];
  }
  if (lineEnd) --n;
  line[n] = '\0';
}

// A piece of an index list as an integer: leading digits with a sign, 0 when there are none,
// clamped to the int32 range.
int32_t parseIndex(const char *piece) {
  errno = 0;
  const long long v = std::strtoll(piece, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Appends one element, doubling the room when full (the arrays' own step is fixed).
int append(const void *elem, ElemArray *array) {
  if (array->count == array->capacity) {
    const int64_t room = std::min<int64_t>(2 * int64_t{array->capacity} + 1, INT32_MAX / array->elemSize);
    if (room <= array->count) return STATUS_ERR(ST_NO_MEMORY);
    if (int st = arrayReserveElem(array, static_cast<int>(room)); st != ST_OK) return STATUS_ERR(st);
  }
  return arrayAppendElem(elem, array);
}

struct Scanner {
  Scanner(const char *p, FILE *f, GeomSet *s) : path(p), file(f), set(s) {}
  Scanner(const Scanner &) = delete;
  Scanner &operator=(const Scanner &) = delete;

  const char *path;
  FILE *file;
  GeomSet *set;
  ElemArray *points = nullptr;      // Point3
  ElemArray *face = nullptr;        // int32 corners of a face to triangulate
  ElemArray *triangles = nullptr;   // int32, three per triangle
  // The faces of the last index list, kept until the points they index are known: their corners
  // one face after the other, the corner count of each, and the node kind they were read under.
  MallocVec<int32_t> faceCorners;
  MallocVec<int32_t> faceSizes;
  size_t faceStart = 0;
  int faceKind = kFaceSet;
  TessWork *work = nullptr;
  int kind = kFaceSet;
  int64_t countToEnd = -1;   // the point count of a list that ran to the end of the file

  ~Scanner() {
    arrayFree(points);
    arrayFree(face);
    arrayFree(triangles);
    tessFreeWork(&work);
  }

  int init() {
    int st = arrayCreateElem(sizeof(Point3), 1000, 1000, &points);
    if (st == ST_OK) st = arrayCreateElem(sizeof(int32_t), 1000, 1000, &face);
    if (st == ST_OK) st = arrayCreateElem(sizeof(int32_t), 100, 100, &triangles);
    return st;
  }

  // Points to read: the words that hold "," or "]" up to a word "}" or the end of the file. Once
  // a count has met the end of the file, every later count would too, and not count more: that
  // count bounds them all, so a file of point lists without ends is not scanned again and again.
  int64_t countPoints() {
    if (countToEnd >= 0) return countToEnd;
    const long start = std::ftell(file);
    int64_t n = 0;
    std::string word;
    bool closed = false;
    while (!closed && readWord(file, &word)) {
      closed = word == "}";
      if (contains(word, ",") || contains(word, "]")) ++n;
    }
    if (!closed) countToEnd = n;
    std::clearerr(file);
    if (start < 0 || std::fseek(file, start, SEEK_SET) != 0) return 0;
    return n;
  }

  int readPoints() {
    arrayClearElem(points);
    const int64_t wanted = countPoints();
    char line[kMaxChars + 1];
    double xyz[3];
    int have = 0;
    int64_t got = 0;
    while (got < wanted && readLine(file, line)) {
      cleanLine(line);
      if (got == 0 && have == 0 && std::strchr(line, ',') == nullptr) continue;
      if (line[0] == '[') {
        line[0] = ' ';
        cleanLine(line);
      }
      bool first = true;
      char *rest = nullptr;
      for (char *w = strtok_r(line, " ,\t", &rest); w != nullptr && got < wanted; w = strtok_r(nullptr, " ,\t", &rest)) {
        if (first && (std::strcmp(w, "]") == 0 || std::strcmp(w, "}") == 0)) return ST_OK;
        first = false;
        xyz[have++] = STLInterfaceParseNumber(w);
        if (have == 3) {
          const Point3 p = {xyz[0], xyz[1], xyz[2]};
          if (int st = append(&p, points); st != ST_OK) return STATUS_ERR(st);
          have = 0;
          ++got;
        }
      }
    }
    return ST_OK;
  }

  int addTriangle(int32_t a, int32_t b, int32_t c) {
    for (int32_t i : {a, b, c})
      if (int st = append(&i, triangles); st != ST_OK) return STATUS_ERR(st);
    return ST_OK;
  }

  // The triangles of one face over the points in force.
  int splitFace(const int32_t *f, int n) {
    int status = ST_OK;
    if (n == 3) {
      status = addTriangle(f[0], f[1], f[2]);
    } else if (faceKind == kStripSet) {
      for (int i = 0; i + 3 < n && status == ST_OK; i += 2) {
        status = addTriangle(f[i], f[i + 1], f[i + 3]);
        if (status == ST_OK) status = addTriangle(f[i + 3], f[i + 2], f[i]);
      }
    } else if (n == 4) {
      status = addTriangle(f[0], f[1], f[2]);
      if (status == ST_OK) status = addTriangle(f[2], f[3], f[0]);
    } else {
      arrayClearElem(face);
      for (int i = 0; i < n && status == ST_OK; ++i) status = append(&f[i], face);
      if (status == ST_OK) status = tessTriangulate(points, face, &work);
      const auto *t = status == ST_OK ? static_cast<const int32_t *>(work->indices->data) : nullptr;
      for (int i = 0; status == ST_OK && i + 2 < work->indices->count; i += 3)
        status = addTriangle(t[i], t[i + 1], t[i + 2]);
    }
    return status == ST_OK ? ST_OK : STATUS_ERR(status);
  }

  // "-1" closes a face; faces of fewer than three corners are dropped at once.
  void closeFace() {
    const size_t n = faceCorners.size() - faceStart;
    if (n < 3)
      faceCorners.resize(faceStart);
    else
      faceSizes.push_back(static_cast<int32_t>(n));
    faceStart = faceCorners.size();
  }

  int readFaces() {
    faceCorners.clear();
    faceSizes.clear();
    faceStart = 0;
    faceKind = kind;
    std::string word;
    while (readWord(file, &word)) {
      if (word == "[") continue;
      if (contains(word, "#")) {
        skipLine(file);
        continue;
      }
      if (word == "]" || word == "}") break;
      if (contains(word, ",")) {
        if (word.back() != ',') break;
        word.pop_back();
      }
      char *rest = nullptr;
      for (char *piece = strtok_r(word.data(), ",", &rest); piece != nullptr; piece = strtok_r(nullptr, ",", &rest)) {
        if (std::strcmp(piece, "-1") == 0)
          closeFace();
        else
          faceCorners.push_back(parseIndex(piece));
      }
    }
    faceCorners.resize(faceStart);   // a face the list ends without closing is not used
    return ST_OK;
  }

  // One mesh from the points in force and the faces waiting; a face with a corner outside the
  // points is dropped. Nothing when no triangle is left.
  int buildMesh() {
    arrayClearElem(triangles);
    const int32_t *f = faceCorners.data();
    int status = ST_OK;
    for (size_t i = 0; i < faceSizes.size() && status == ST_OK; f += faceSizes[i++]) {
      const int n = faceSizes[i];
      if (std::all_of(f, f + n, [this](int32_t c) { return c >= 0 && c < points->count; })) status = splitFace(f, n);
    }
    faceCorners.clear();
    faceSizes.clear();
    faceStart = 0;
    Mesh *mesh = nullptr;
    if (status == ST_OK && triangles->count >= 3) {
      status = MESHFaceSetBuildMesh(path, points, triangles, &mesh);
      if (status == ST_OK) status = geomAddMesh(mesh, set);
    }
    arrayClearElem(triangles);
    if (status != ST_OK) {
      meshFree(&mesh);
      return STATUS_ERR(status);
    }
    return ST_OK;
  }

  int scan() {
    std::string word;
    while (readWord(file, &word)) {
      int status = ST_OK;
      if (word == "Coordinate3" || word == "Coordinate") {
        bool found = false;
        while (!found && readWord(file, &word)) found = contains(word, "point");
        if (!found) break;
        status = readPoints();
        if (status == ST_OK && !faceSizes.empty()) status = buildMesh();
      } else if (contains(word, "IndexedFaceSet")) {
        kind = kFaceSet;
      } else if (contains(word, "IndexedTriangleStripSet")) {
        kind = kStripSet;
      } else if (contains(word, "coordIndex")) {
        status = readFaces();
        if (status == ST_OK && points->count > 0) status = buildMesh();
      }
      if (status != ST_OK) return STATUS_ERR(status);
    }
    return std::ferror(file) ? STATUS_ERR(ST_BAD_ARGS) : ST_OK;
  }
};

}  // namespace

int VRMLInterfaceReadFile(const char *path, GeomSet **out) {
  return importReadGeometry(
      path, GEOM_KIND_VRML,
      [path](FILE *file, GeomSet *set) {
        Scanner scanner(path, file, set);
        int status = scanner.init();
        if (status == ST_OK) status = scanner.scan();
        return status;
      },
      out);
}
