/*
 * Turns a text file of triangles, nine numbers to a line, into a mesh, or into a geometry set that
 * holds this mesh. Parsing makes two passes over one open file: the first stops at the first data
 * line and sizes the vertex block from its length, the second stores three vertices per data line.
 * The block then goes to STLInterfaceBuildMesh for assembly. The set variant runs the mesh step
 * first and gives out its result only when the mesh has been added.
 */
#include "import/RAWInterface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/fileio.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "import/STLInterface.h"

namespace {

// Characters a line is read in; a longer line is read as several.
constexpr int kLineChars = 2047;
constexpr int kWordsPerLine = 9;
// The shortest data line ("0 0 0 0 0 0 0 0 0" and its line end) bounds the line estimate.
constexpr int64_t kShortestDataLine = 18;
constexpr int64_t kMaxVertices = INT32_MAX;

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads the next line without its end (LF, CR LF); false at the end of the file.
bool readLine(FILE *file, char (&line)[kLineChars + 1], size_t *length) {
  if (std::fgets(line, sizeof line, file) == nullptr) return false;
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  *length = n;
  return true;
}

// The nine numbers of a data line; false for a line of any other word count.
bool dataLine(char *line, double (&values)[kWordsPerLine]) {
  int words = 0;
  // One slot more than needed: a tenth word lands there and fails the count check after the loop,
  // while an eleventh ends the scan at once.
  const char *starts[kWordsPerLine + 1];
  for (char *p = line; *p != '\0';) {
    while (*p != '\0' && isSeparator(*p)) ++p;
    if (*p == '\0') break;
    if (words > kWordsPerLine) return false;
    starts[words < kWordsPerLine ? words : kWordsPerLine] = p;
    ++words;
    while (*p != '\0' && !isSeparator(*p)) ++p;
    // Ending each word in place lets the number parser see that word alone; the buffer no longer
    // holds the whole line afterwards.
    if (*p != '\0') *p++ = '\0';
  }
  if (words != kWordsPerLine) return false;
  for (int i = 0; i < kWordsPerLine; ++i) values[i] = STLInterfaceParseNumber(starts[i]);
  return true;
}

}  // namespace

int RAWInterfaceReadMesh(const char *path, Mesh **out) {
  if (out == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "r"));
  if (!file) return STATUS_ERR(ST_NULL_REF);
  const int64_t size = fileioBytesLeft(file.get());

  // Lines estimated from the first data line.
  char line[kLineChars + 1];
  size_t length = 0;
  double values[kWordsPerLine];
  int64_t lines = 0;
  while (readLine(file.get(), line, &length)) {
    const size_t whole = length;
    if (dataLine(line, values)) {
      // A 17-character line gives 17 - 9 = 8 bytes per line, so 1800 bytes suggest 225 lines,
      // which the bound 1800 / 18 + 1 lowers to 101. The result only sizes the first allocation;
      // the block grows on demand.
      const int64_t per = whole > kWordsPerLine ? static_cast<int64_t>(whole) - kWordsPerLine : 1;
      lines = (size > 0 ? size : 0) / per;
      const int64_t most = (size > 0 ? size : 0) / kShortestDataLine + 1;
      if (lines > most) lines = most;
      if (lines < 1) lines = 1;
      break;
    }
  }
  if (lines == 0) return STATUS_ERR(ST_BAD_ARGS);
  if (lines > kMaxVertices / 3) lines = kMaxVertices / 3;
  std::rewind(file.get());

  int64_t capacity = 3 * lines, count = 0;
  auto *block = static_cast<MeshVertex *>(std::calloc(static_cast<size_t>(capacity), sizeof(MeshVertex)));
  if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  while (readLine(file.get(), line, &length)) {
    if (!dataLine(line, values)) continue;
    if (count + 3 > capacity) {
      int64_t grown = capacity + capacity / 2 + 3;
      // The cap is the largest multiple of three within INT32_MAX, 2147483646. When even that
      // cannot take three more vertices, the null pointer below leads to the out-of-memory return.
      if (grown > kMaxVertices) grown = kMaxVertices / 3 * 3;
      auto *bigger = grown >= count + 3 ? static_cast<MeshVertex *>(
                                              std::realloc(block, static_cast<size_t>(grown) * sizeof(MeshVertex)))
                                        : nullptr;
      // A failed realloc leaves the old block allocated, so it is freed here.
      if (bigger == nullptr) {
        std::free(block);
        return STATUS_ERR(ST_NO_MEMORY);
      }
      block = bigger;
      capacity = grown;
    }
    for (int k = 0; k < 3; ++k) {
      // Memory added by realloc is uninitialised, so the whole vertex is reset before its position
      // is set.
      block[count] = MeshVertex{};
      block[count++].position = {values[3 * k], values[3 * k + 1], values[3 * k + 2]};
    }
  }
  // A read error also ends the loop above, because fgets returns null for it just as at the end of
  // the file.
  if (std::ferror(file.get()) || count == 0) {
    std::free(block);
    return STATUS_ERR(ST_BAD_ARGS);
  }
  if (int st = STLInterfaceBuildMesh(path, static_cast<int>(count / 3), &block, out); st != ST_OK)
    return STATUS_ERR(st);
  return ST_OK;
}

int RAWInterfaceReadFile(const char *path, GeomSet **out) {
  if (out == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  Mesh *mesh = nullptr;
  int status = RAWInterfaceReadMesh(path, &mesh);
  if (status != ST_OK) return STATUS_ERR(status);
  GeomSet *set = nullptr;
  status = geomCreate(0, GEOM_KIND_RAW, &set);
  if (status == ST_OK) status = geomAddMesh(mesh, set);
  if (status != ST_OK) {
    meshFree(&mesh);
    geomFree(&set);
    return STATUS_ERR(status);
  }
  *out = set;
  return ST_OK;
}
