/*
 * Reads two binary mesh formats through one bounded reader and hands back geometry sets. The file
 * entry point picks the format by extension, opens the file, passes it to the FF or FX reader and
 * closes it whether the read worked or not. Both readers rewind and read the same opening fields,
 * then part: FF fills one loose vertex list, while FX loops over blocks, turning each text header
 * into counts and each block with triangles into a mesh. Vertex storage goes to the mesh builders
 * by address, and a finished mesh belongs to the set once it has been added.
 */
#include "import/BrixInterface.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/MESHFaceSet.h"
#include "core/array.h"
#include "core/fileio.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "import/STLInterface.h"

namespace {

// Millimetres.
constexpr int kUnits = 1;
// FF: header, then records of nine float32 corners and 4 unused bytes.
constexpr uint64_t kFFRecord = 40;
// FX: header, then blocks of a text header, vertex records (three float64 and 24 unused bytes),
// triangle records (three int32) and trailing records (skipped).
constexpr size_t kBlockHeader = 36;
constexpr uint64_t kFXVertex = 48;
constexpr uint64_t kFXTriangle = 12;
constexpr uint64_t kFXTrailing = 12;
constexpr int64_t kMaxVertices = INT32_MAX;

// The common start of both headers: five int32 (the third checked by the caller), six and two
// float64.
int readCommonHeader(BinReader *reader, int32_t *third) {
  int32_t word = 0;
  double value = 0.0;
  int status = ST_OK;
  // Only the third integer is kept; the rest are read to move the reader on. With the eight
  // doubles below this covers 5 * 4 + 8 * 8 = 84 bytes.
  for (int i = 0; i < 5 && status == ST_OK; ++i) status = binReadInt32(reader, i == 2 ? third : &word);
  for (int i = 0; i < 8 && status == ST_OK; ++i) status = binReadDouble(reader, &value);
  return status;
}

BinReader readerOf(FILE *file) {
  std::rewind(file);
  // Measured after the rewind, so the reader's byte budget covers the whole file wherever the
  // caller left the position.
  const int64_t size = fileioBytesLeft(file);
  BinReader reader;
  binReaderInit(&reader, file, size > 0 ? static_cast<uint64_t>(size) : 0);
  return reader;
}

// A decimal integer at the front of a word, like atoi, with the magnitude held at 2^40 so that
// it can never wrap; 0 when there are no digits.
int64_t wordValue(const char *word) {
  const char *p = word;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t v = 0;
  // The cap applies after each digit, so the intermediate value stays near 10 * 2^40, far inside
  // int64. Parsing stops at the first other character: "12x" gives 12.
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t{1} << 40);
  return negative ? -v : v;
}

// Words 2, 3 and 4 of a block header: V, T and E; a missing word counts as 0.
void blockCounts(const unsigned char (&header)[kBlockHeader], int64_t counts[3]) {
  // strtok_r needs a terminated string and writes into it, so it works on a copy one byte longer
  // than the header.
  char text[kBlockHeader + 1];
  std::memcpy(text, header, kBlockHeader);
  text[kBlockHeader] = '\0';
  counts[0] = counts[1] = counts[2] = 0;
  int word = 0;
  char *rest = nullptr;
  // Word 0 is skipped and words after the fourth are ignored: "B 8 12 0 9" gives V = 8, T = 12, E
  // = 0.
  for (char *w = strtok_r(text, " ", &rest); w != nullptr && word < 4; w = strtok_r(nullptr, " ", &rest), ++word)
    if (word > 0) counts[word - 1] = wordValue(w);
}

// One block after its header: the mesh, or null for a block without triangles.
int readBlock(const char *path, BinReader *reader, const int64_t counts[3], ElemArray *corners, Mesh **out) {
  const int64_t V = counts[0], T = counts[1], E = counts[2];
  if (V < 0 || T < 0 || E < 0) return STATUS_ERR(ST_BAD_ARGS);
  // wordValue() caps each count at 2^40, so this sum stays below 2^47 and cannot wrap. V = 8, T =
  // 12, E = 0 needs 8 * 48 + 12 * 12 = 528 bytes.
  const uint64_t need = static_cast<uint64_t>(V) * kFXVertex + static_cast<uint64_t>(T) * kFXTriangle +
                        static_cast<uint64_t>(E) * kFXTrailing;
  if (need > reader->remaining) return STATUS_ERR(ST_BAD_ARGS);
  // Both figures are narrowed to int further down.
  if (V > kMaxVertices || 3 * T > kMaxVertices) return STATUS_ERR(ST_NO_MEMORY);

  // At least one element is requested because calloc may return null for zero, which would pass
  // for lack of memory. From here on errors stay in status, so that control reaches the one free
  // at the end.
  auto *vertices = static_cast<MeshVertex *>(std::calloc(static_cast<size_t>(std::max<int64_t>(V, 1)), sizeof(MeshVertex)));
  if (vertices == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  for (int64_t i = 0; i < V && status == ST_OK; ++i) {
    Point3 &p = vertices[i].position;
    status = binReadDouble(reader, &p.x);
    if (status == ST_OK) status = binReadDouble(reader, &p.y);
    if (status == ST_OK) status = binReadDouble(reader, &p.z);
    if (status == ST_OK) status = binSkip(reader, kFXVertex - 24);
  }
  // One corner list serves all blocks of a file, so the indexes of the previous block are removed
  // first.
  arrayClearElem(corners);
  if (status == ST_OK) status = arrayReserveElem(corners, static_cast<int>(3 * T));
  for (int64_t i = 0; i < 3 * T && status == ST_OK; ++i) {
    int32_t index = 0;
    status = binReadInt32(reader, &index);
    // With V = 8, index 7 passes and 8 is refused; with V = 0 the first index already fails.
    if (status == ST_OK && (index < 0 || index >= V)) status = ST_BAD_ARGS;
    if (status == ST_OK) status = arrayAppendElem(&index, corners);
  }
  if (status == ST_OK) status = binSkip(reader, static_cast<uint64_t>(E) * kFXTrailing);
  if (status == ST_READ_FAILED) status = ST_BAD_ARGS;
  // A block without triangles has still been consumed to its end, which leaves the reader at the
  // next block header.
  if (status == ST_OK && T > 0) {
    status = MESHFaceSetBuildMeshFromIndexes(path, corners, static_cast<int>(V), &vertices, out);
    if (status == ST_OK) (*out)->units = kUnits;
  }
  std::free(vertices);   // null once a mesh took it over
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}

}  // namespace

int BrixInterfaceReadFF(const char *path, FILE *file, Mesh **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (file == nullptr) return STATUS_ERR(ST_NULL_REF);
  BinReader reader = readerOf(file);
  int32_t count = 0;
  // The sign is tested before the count is compared with the bytes left; a count of 2 needs 80
  // bytes.
  if (readCommonHeader(&reader, &count) != ST_OK || count <= 0 || binCheckCount(&reader, count, kFFRecord) != ST_OK)
    return STATUS_ERR(ST_BAD_ARGS);
  // Three corners a triangle must fit an int32, so 715827882 is the largest count accepted.
  if (int64_t{count} > kMaxVertices / 3) return STATUS_ERR(ST_NO_MEMORY);
  auto *vertices = static_cast<MeshVertex *>(std::calloc(3 * static_cast<size_t>(count), sizeof(MeshVertex)));
  if (vertices == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = ST_OK;
  for (int64_t i = 0; i < 3 * int64_t{count} && status == ST_OK; ++i) {
    float xyz[3] = {};
    for (int k = 0; k < 3 && status == ST_OK; ++k) status = binReadFloat(&reader, &xyz[k]);
    vertices[i].position = {xyz[0], xyz[1], xyz[2]};
    // After each third corner the 36 bytes of floats are used up, and the skip moves to the next
    // record.
    if (status == ST_OK && i % 3 == 2) status = binSkip(&reader, kFFRecord - 36);
  }
  if (status != ST_OK) {
    std::free(vertices);
    return STATUS_ERR(ST_BAD_ARGS);
  }
  status = STLInterfaceBuildMesh(path, count, &vertices, out);
  if (status != ST_OK) return STATUS_ERR(status);
  (*out)->units = kUnits;
  return ST_OK;
}

int BrixInterfaceReadFX(const char *path, FILE *file, GeomSet **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (file == nullptr) return STATUS_ERR(ST_NULL_REF);
  BinReader reader = readerOf(file);
  int32_t third = 0, word = 0;
  // Two more integers follow the shared start in this format; they are read only to reach the
  // first block.
  if (readCommonHeader(&reader, &third) != ST_OK || binReadInt32(&reader, &word) != ST_OK ||
      binReadInt32(&reader, &word) != ST_OK || third <= 0)
    return STATUS_ERR(ST_BAD_ARGS);

  ElemArray *corners = nullptr;
  int status = arrayCreateElem(sizeof(int32_t), 100, 100, &corners);
  GeomSet *set = nullptr;
  unsigned char header[kBlockHeader];
  // A header that cannot be read in full ends the loop with status unchanged, so fewer than 36
  // leftover bytes are no error.
  while (status == ST_OK && binReadBytes(&reader, header, kBlockHeader) == ST_OK) {
    int64_t counts[3];
    blockCounts(header, counts);
    Mesh *mesh = nullptr;
    status = readBlock(path, &reader, counts, corners, &mesh);
    // After a failure this returns to the loop condition, which ends the loop; after an empty
    // block it goes on to the next header.
    if (status != ST_OK || mesh == nullptr) continue;
    if (set == nullptr) status = geomCreate(kUnits, GEOM_KIND_VEXOR_ALT, &set);
    if (status == ST_OK) status = geomAddMesh(mesh, set);
    // The mesh is still owned here when the set could not be created or did not accept it.
    if (status != ST_OK) meshFree(&mesh);
  }
  arrayFree(corners);
  // One bad block discards the whole result, including meshes from earlier blocks.
  if (status != ST_OK) {
    geomFree(&set);
    return STATUS_ERR(status);
  }
  *out = set;
  return ST_OK;
}

int BrixInterfaceReadFile(const char *path, const char *extension, GeomSet **out) {
  if (out == nullptr || path == nullptr || *path == '\0') return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (extension == nullptr) return ST_OK;
  const bool ff = std::strcmp(extension, "ff") == 0 || std::strcmp(extension, "FF") == 0;
  const bool fx = std::strcmp(extension, "fx") == 0 || std::strcmp(extension, "FX") == 0;
  // Decided before the file is opened, so a path with another extension need not even exist.
  if (!ff && !fx) return ST_OK;
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return STATUS_ERR(ST_FILE_NOT_FOUND);
  int status = ST_OK;
  if (ff) {
    Mesh *mesh = nullptr;
    GeomSet *set = nullptr;
    status = BrixInterfaceReadFF(path, file, &mesh);
    if (status == ST_OK) status = geomCreate(kUnits, GEOM_KIND_VEXOR, &set);
    if (status == ST_OK) status = geomAddMesh(mesh, set);
    // The set is published only after reading, creating and adding have all succeeded.
    if (status == ST_OK) {
      *out = set;
    } else {
      meshFree(&mesh);
      geomFree(&set);
    }
  } else {
    status = BrixInterfaceReadFX(path, file, out);
  }
  std::fclose(file);
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}
