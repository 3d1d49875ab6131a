/*
 * Writes meshes to a binary stream and reads them back in two forms. The topology form keeps every
 * record, deleted ones included, with pointers turned into table indexes; the compact form keeps
 * positions as floats and three corner indexes per live triangle. Readers test counts against the
 * remaining byte budget before allocating and indexes before making pointers of them, then either
 * link the arrays directly (topology) or hand positions and corners to the face set builder
 * (compact). Both mesh readers can return ST_OK with a null mesh when no live triangle is left, so
 * callers must test the pointer. Writer and reader must keep the same field order.
 */
#include "core/mesharchive.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"

namespace {

// Bytes of one record of each table.
constexpr uint64_t kVertexBytes = 32;
// Three 4-byte coordinates plus the edge count and flags: 12 + 8 = 20. With 8-byte coordinates the
// same record takes 24 + 8 = 32.
constexpr uint64_t kVertexFloatBytes = 20;
constexpr uint64_t kEdgeBytes = 24;   // six int32 fields
// Three side indexes, the normal as three doubles and the flags: 12 + 24 + 4 = 40. The normal
// stays in doubles in the float form too, so one size serves both.
constexpr uint64_t kTriangleBytes = 40;
constexpr uint64_t kPositionBytes = 12;
constexpr uint64_t kCornersBytes = 12;
constexpr uint64_t kSlotBytes = 4;

// Passes a failing status up through the trace hook.
#define PASS_UP(expr)                                            \
  do {                                                           \
    if (int st_ = (expr); st_ != ST_OK) return STATUS_ERR(st_);  \
  } while (0)

// Position of a record in its array, or -1 when the pointer is null or not one of its records.
template <class T>
int32_t indexIn(const T *p, const T *base, int32_t count) {
  if (p == nullptr || base == nullptr || count <= 0) return -1;
  const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
  // The remainder test rejects a pointer into the middle of a record. With 40-byte records, an
  // address 80 bytes past the base gives index 2, one 84 bytes past it gives -1.
  if (a < b || (a - b) % sizeof(T) != 0) return -1;
  const uintptr_t i = (a - b) / sizeof(T);
  // The comparison is made at full pointer width before narrowing, so a distant address cannot
  // wrap into a valid index.
  return i < static_cast<uintptr_t>(count) ? static_cast<int32_t>(i) : -1;
}

bool inRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

// -2 unless the number fits a float; the narrowed value otherwise.
int narrow(double value, float *out) {
  // Tested before the cast, because converting a double beyond float's range is undefined. Tiny
  // values pass and may round to zero.
  if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX)) return STATUS_ERR(ST_BAD_ARGS);
  *out = static_cast<float>(value);
  return ST_OK;
}

// Refuses NaN and infinity because readFinite rejects them: a record holding one could be written
// but not opened.
int writeFinite(SafeWriter *file, double value) {
  if (!std::isfinite(value)) return STATUS_ERR(ST_BAD_ARGS);
  PASS_UP(binWriteDouble(file, value));
  return ST_OK;
}

int writeFloat(SafeWriter *file, double value) {
  float f = 0.0f;
  PASS_UP(narrow(value, &f));
  PASS_UP(binWriteFloat(file, f));
  return ST_OK;
}

// The name and its terminator within the 129-byte field, zero bytes after it (names of more
// than 128 characters are cut so that the terminator always fits).
int writeName(SafeWriter *file, const char *name) {
  char field[MESHARCHIVE_NAME_BYTES] = {};
  // strnlen stops at 128 bytes, so the last byte of the zeroed field stays a terminator. A mesh
  // name may have 131 characters; such a name loses its last three.
  std::memcpy(field, name, strnlen(name, MESHARCHIVE_NAME_BYTES - 1));
  PASS_UP(binWriteBytes(file, field, sizeof field));
  return ST_OK;
}

// The text of the field up to its terminator; a field without one is damaged.
int readName(BinReader *file, char *name, size_t size) {
  char field[MESHARCHIVE_NAME_BYTES];
  PASS_UP(binReadBytes(file, field, sizeof field));
  const void *end = std::memchr(field, '\0', sizeof field);
  if (end == nullptr) return STATUS_ERR(ST_READ_FAILED);
  const size_t length = static_cast<size_t>(static_cast<const char *>(end) - field);
  // Clearing the whole target first terminates the name even when it has to be cut to size - 1,
  // and leaves no stale bytes behind it.
  std::memset(name, 0, size);
  std::memcpy(name, field, length < size ? length : size - 1);
  return ST_OK;
}

int readFinite(BinReader *file, double *out) {
  double v = 0.0;
  PASS_UP(binReadDouble(file, &v));
  if (!std::isfinite(v)) return STATUS_ERR(ST_READ_FAILED);
  *out = v;
  return ST_OK;
}

// Widening a float to double is exact, so a position read here and saved as a float again gives
// the same bits.
int readFiniteFloat(BinReader *file, double *out) {
  float v = 0.0f;
  PASS_UP(binReadFloat(file, &v));
  if (!std::isfinite(v)) return STATUS_ERR(ST_READ_FAILED);
  *out = v;
  return ST_OK;
}

// -18 unless the sum of the byte counts still fits in the reader's budget.
int checkBudget(const BinReader *file, uint64_t bytes) {
  if (bytes > file->remaining) return STATUS_ERR(ST_READ_FAILED);
  return ST_OK;
}

// Little-endian 32-bit fields of a large table, encoded into a buffer that is written a chunk at a
// time (one call a field costs more than the encoding).
class ChunkWriter {
public:
  explicit ChunkWriter(SafeWriter *file) : file_(file) {}
  int putInt32(int32_t value) { return put(static_cast<uint32_t>(value)); }
  int putFloat(float value) {
    // memcpy takes over the bit pattern unchanged; a cast would convert the number, and reading it
    // through an integer pointer would break the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return put(bits);
  }
  // Must be called once after the last put: there is no destructor to send the final, partly
  // filled chunk. The fill count is reset before the write, so a failed chunk is not sent again by
  // a later call.
  int flush() {
    const size_t n = used_;
    used_ = 0;
    PASS_UP(binWriteBytes(file_, buffer_, n));
    return ST_OK;
  }

private:
  int put(uint32_t bits) {
    // The 8192-byte buffer holds exactly 2048 fields; the 2049th put sends them and starts again
    // at the front.
    if (used_ + 4 > sizeof buffer_) PASS_UP(flush());
    // Shifting rather than copying memory fixes the byte order whatever the host's is: 0x01020304
    // goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) buffer_[used_++] = static_cast<unsigned char>(bits >> (8 * i));
    return ST_OK;
  }
  SafeWriter *file_;
  unsigned char buffer_[1 << 13];
  size_t used_ = 0;
};

// Reads a table of `bytes` bytes of little-endian 32-bit fields a chunk at a time, within the
// reader's budget.
class ChunkReader {
public:
  // `bytes` must be the exact size of the table. The reader fetches ahead in chunks, so a larger
  // figure would swallow the start of whatever follows the table.
  ChunkReader(BinReader *file, uint64_t bytes) : file_(file), left_(bytes) {}
  int getInt32(int32_t *value) {
    uint32_t bits = 0;
    PASS_UP(get(&bits));
    *value = static_cast<int32_t>(bits);
    return ST_OK;
  }
  int getFloat(float *value) {
    uint32_t bits = 0;
    PASS_UP(get(&bits));
    std::memcpy(value, &bits, sizeof bits);
    return ST_OK;
  }

private:
  int get(uint32_t *bits) {
    if (next_ + 4 > filled_) {
      // Takes a full buffer or what is left of the table. For 1000 positions (12000 bytes) the
      // first fetch is 8192 bytes and the second 3808. Once the table is used up n is 0, and a
      // further get fails instead of reading on.
      const size_t n = left_ < sizeof buffer_ ? static_cast<size_t>(left_) : sizeof buffer_;
      if (n < 4) return STATUS_ERR(ST_READ_FAILED);
      PASS_UP(binReadBytes(file_, buffer_, n));
      left_ -= n;
      filled_ = n;
      next_ = 0;
    }
    *bits = 0;
    // The byte is widened to unsigned before the shift; as a plain int, a high byte shifted by 24
    // could run into the sign bit.
    for (int i = 0; i < 4; ++i) *bits |= static_cast<uint32_t>(buffer_[next_ + i]) << (8 * i);
    next_ += 4;
    return ST_OK;
  }
  BinReader *file_;
  uint64_t left_;
  unsigned char buffer_[1 << 13];
  size_t filled_ = 0;
  size_t next_ = 0;
};

// The mesh's arrays must exist for its counts.
bool arraysPresent(const Mesh *mesh) {
  return mesh->vertexCount >= 0 && mesh->edgeCount >= 0 && mesh->triangleCount >= 0 &&
         (mesh->vertexCount == 0 || mesh->vertices != nullptr) && (mesh->edgeCount == 0 || mesh->edges != nullptr) &&
         (mesh->triangleCount == 0 || mesh->triangles != nullptr);
}

bool isLive(const MeshTriangle &t) { return (t.flags & MESH_TRIANGLE_DELETED) == 0; }

// Corner indexes of a triangle; -2 when a corner is not a vertex of the mesh.
int cornerIndexes(const Mesh *mesh, const MeshTriangle *tri, int32_t out[3]) {
  MeshVertex *c[3];
  // Corners come in corner order, which keeps the triangle's orientation in the compact form,
  // where no normal is stored.
  PASS_UP(meshGetTriangleCorners(tri, c));
  for (int k = 0; k < 3; ++k) {
    out[k] = indexIn<MeshVertex>(c[k], mesh->vertices, mesh->vertexCount);
    if (out[k] < 0) return STATUS_ERR(ST_BAD_ARGS);
  }
  return ST_OK;
}

int writeVertex(SafeWriter *file, const MeshVertex *vertex, bool floats) {
  if (file == nullptr || vertex == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 &p = vertex->position;
  // `floats` changes just the width of the coordinates. The edge list itself is not written here;
  // its entries follow later in the pool table, and the count tells the reader how many belong to
  // this vertex.
  for (double c : {p.x, p.y, p.z}) PASS_UP(floats ? writeFloat(file, c) : writeFinite(file, c));
  PASS_UP(binWriteInt32(file, vertex->edgeCount));
  PASS_UP(binWriteInt32(file, vertex->flags));
  return ST_OK;
}

int readVertex(BinReader *file, MeshVertex *vertex, bool floats) {
  if (file == nullptr || vertex == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  double c[3];
  for (double &v : c) PASS_UP(floats ? readFiniteFloat(file, &v) : readFinite(file, &v));
  int32_t edgeCount = 0, flags = 0;
  PASS_UP(binReadInt32(file, &edgeCount));
  PASS_UP(binReadInt32(file, &flags));
  // A negative count would falsify the sum that readTopology compares with the pool length, and
  // would move the start of the next vertex's list backwards.
  if (edgeCount < 0) return STATUS_ERR(ST_READ_FAILED);
  // The vertex is filled after all fields have been read, so a failed read leaves it as it was.
  // `edges` is not touched; the caller has to attach the list.
  vertex->position = {c[0], c[1], c[2]};
  vertex->edgeCount = edgeCount;
  // Were the bit kept, meshFree would pass a pointer into the slot pool to free().
  vertex->flags = flags & ~MESH_VERTEX_OWN_EDGES;   // the list will live in the pool
  return ST_OK;
}

// A live triangle the compact record can carry: three distinct sides, none of them a loop on one
// vertex, closing over three distinct corners.
bool soundTriangle(const MeshTriangle &t) {
  const MeshEdge *s[3] = {t.e0, t.e1, t.e2};
  for (const MeshEdge *e : s)
    if (e == nullptr || e->from == nullptr || e->to == nullptr || e->from == e->to) return false;
  // Sides are compared as records, not by their end points; two separate edges over the same
  // vertices are caught by the corner test further down.
  if (s[0] == s[1] || s[1] == s[2] || s[0] == s[2]) return false;
  // Corners a, b from the first side; the second side leads on from b to c.
  const MeshVertex *a = s[0]->from, *b = s[0]->to;
  // The first side may run either way round the triangle. With sides 1-2, 1-3, 3-2 the second side
  // misses vertex 2 but meets 1, so a and b swap to 2 and 1; c becomes 3, and the third side must
  // join 3 and 2, which it does.
  if (s[1]->from != b && s[1]->to != b) {
    if (s[1]->from != a && s[1]->to != a) return false;
    std::swap(a, b);
  }
  const MeshVertex *c = s[1]->from == b ? s[1]->to : s[1]->from;
  // c equals a when the second side runs between the same two vertices as the first.
  if (c == a || c == b) return false;
  return (s[2]->from == c && s[2]->to == a) || (s[2]->from == a && s[2]->to == c);
}

// A sound triangle that the compact reader's builder would delete as degenerate once its corners
// are stored as floats.
bool degenerateAsSaved(const MeshTriangle &t) {
  MeshVertex *c[3];
  // A triangle whose corners cannot be worked out counts as degenerate. In readTopology
  // soundTriangle runs first, so such triangles are normally sorted out before this.
  if (meshGetTriangleCorners(&t, c) != ST_OK) return true;
  Point3 p[3];
  for (int k = 0; k < 3; ++k) {
    const Point3 &q = c[k]->position;
    // Rounding can merge corners that are distinct as doubles: near 100 neighbouring floats lie
    // about 7.6e-6 apart, so 100 and 100.000001 both become 100 and that side may shrink to
    // nothing. The casts stay in range because readTopology has already rejected or cleared
    // positions beyond float's limits.
    p[k] = {double(float(q.x)), double(float(q.y)), double(float(q.z))};
  }
  return meshIsDegenerateTriangle(&p[0], &p[1], &p[2]) != 0;
}

// One line in the log about what a reader repaired.
void logRepair(const char *meshName, const char *what, int64_t count) {
  char line[256];
  // The count is cast because int64_t is not long long on every platform, while %lld requires it.
  std::snprintf(line, sizeof line, "Mesh \"%.128s\": %lld %s", meshName, static_cast<long long>(count), what);
  WriteLogLine(line);
}

bool fitsFloat(const Point3 &p) {
  return std::fabs(p.x) <= double(FLT_MAX) && std::fabs(p.y) <= double(FLT_MAX) && std::fabs(p.z) <= double(FLT_MAX);
}

// Order of the record: name, units, three counts, vertices, pool length, pool entries, edges,
// triangles. Records go out in array order with deleted ones included, since an index is a
// position in its table and leaving one out would shift those after it. A failure part way leaves
// the bytes already written in the stream.
int writeTopology(SafeWriter *file, const Mesh *mesh, bool floats) {
  if (file == nullptr || mesh == nullptr || !arraysPresent(mesh)) return STATUS_ERR(ST_BAD_ARGS);
  PASS_UP(writeName(file, mesh->name));
  PASS_UP(binWriteInt32(file, mesh->units));
  PASS_UP(binWriteInt32(file, mesh->vertexCount));
  PASS_UP(binWriteInt32(file, mesh->edgeCount));
  PASS_UP(binWriteInt32(file, mesh->triangleCount));
  // Summed in 64 bits, as the 32-bit list lengths together can exceed what the int32 length field
  // holds; that is tested before the field is written.
  int64_t slots = 0;
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex &v = mesh->vertices[i];
    if (v.edgeCount < 0 || (v.edgeCount > 0 && v.edges == nullptr)) return STATUS_ERR(ST_BAD_ARGS);
    PASS_UP(writeVertex(file, &v, floats));
    slots += v.edgeCount;
  }
  if (slots > INT32_MAX) return STATUS_ERR(ST_BAD_ARGS);
  PASS_UP(binWriteInt32(file, static_cast<int32_t>(slots)));
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex &v = mesh->vertices[i];
    // Lists follow one another without separators; the counts stored with the vertices divide
    // them. Counts 2, 0, 3 give a pool of 5 entries: the first two belong to vertex 0, the last
    // three to vertex 2.
    for (int k = 0; k < v.edgeCount; ++k) {
      const int32_t e = indexIn<MeshEdge>(v.edges[k], mesh->edges, mesh->edgeCount);
      if (e < 0) return STATUS_ERR(ST_BAD_ARGS);
      PASS_UP(binWriteInt32(file, e));
    }
  }
  for (int i = 0; i < mesh->edgeCount; ++i) PASS_UP(mesharchiveWriteEdge(file, mesh, &mesh->edges[i]));
  for (int i = 0; i < mesh->triangleCount; ++i) PASS_UP(mesharchiveWriteTriangle(file, mesh, &mesh->triangles[i]));
  return ST_OK;
}

// `floats` must match the form that was written, as the record carries no mark of it. *out is set
// on success only, to the mesh or to null.
int readTopology(BinReader *file, Mesh **out, bool floats) {
  if (file == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  char name[sizeof(Mesh::name)];
  int32_t units = 0, nv = 0, ne = 0, nt = 0;
  PASS_UP(readName(file, name, sizeof name));
  PASS_UP(binReadInt32(file, &units));
  PASS_UP(binReadInt32(file, &nv));
  PASS_UP(binReadInt32(file, &ne));
  PASS_UP(binReadInt32(file, &nt));
  PASS_UP(binCheckCount(file, nv, floats ? kVertexFloatBytes : kVertexBytes));
  PASS_UP(binCheckCount(file, ne, kEdgeBytes));
  PASS_UP(binCheckCount(file, nt, kTriangleBytes));
  // An empty table is an error here, whereas the compact reader accepts a record without triangles
  // and gives a null mesh.
  if (nv == 0 || ne == 0 || nt == 0) return STATUS_ERR(ST_BAD_ARGS);
  // Every table must fit in what remains before anything is allocated.
  PASS_UP(checkBudget(file, uint64_t(nv) * (floats ? kVertexFloatBytes : kVertexBytes) + kSlotBytes +
                             uint64_t(ne) * kEdgeBytes + uint64_t(nt) * kTriangleBytes));

  // Zeroed memory makes every pointer null, so meshFree can take the mesh at any later stage of
  // the read, and the offsets and source surface stay empty.
  Mesh *mesh = static_cast<Mesh *>(std::calloc(1, sizeof(Mesh)));
  if (mesh == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  // Failure from here on frees the partial mesh.
  auto fail = [&mesh](int status) {
    meshFree(&mesh);
    return status;
  };
  std::memcpy(mesh->name, name, sizeof name);
  mesh->units = units;
  mesh->vertices = static_cast<MeshVertex *>(std::calloc(size_t(nv), sizeof(MeshVertex)));
  mesh->edges = static_cast<MeshEdge *>(std::calloc(size_t(ne), sizeof(MeshEdge)));
  mesh->triangles = static_cast<MeshTriangle *>(std::calloc(size_t(nt), sizeof(MeshTriangle)));
  if (mesh->vertices == nullptr || mesh->edges == nullptr || mesh->triangles == nullptr)
    return STATUS_ERR(fail(ST_NO_MEMORY));
  // Counts are set once all three arrays exist, and before edges and triangles are read, whose
  // readers check indexes against them. Capacity equals count, so the arrays have no spare room.
  mesh->vertexCount = mesh->vertexCapacity = nv;
  mesh->edgeCount = mesh->edgeCapacity = ne;
  mesh->triangleCount = mesh->triangleCapacity = nt;

  BBox box;
  bsInitBox(&box);
  // 64 bits, since the sum of many valid 32-bit counts can pass the int32 range before it is
  // compared with the pool length.
  int64_t listed = 0;
  int64_t cleared = 0;
  for (int i = 0; i < nv; ++i) {
    MeshVertex &v = mesh->vertices[i];
    if (int st = readVertex(file, &v, floats); st != ST_OK) return STATUS_ERR(fail(st));
    listed += v.edgeCount;
    // Every later save stores positions as floats: a live vertex beyond their range is damage, a
    // deleted one's position means nothing and is cleared.
    if (!fitsFloat(v.position)) {
      if ((v.flags & MESH_VERTEX_DELETED) == 0) return STATUS_ERR(fail(ST_READ_FAILED));
      v.position = {0.0, 0.0, 0.0};
      ++cleared;
    }
    // Deleted vertices do not widen the box.
    if ((v.flags & MESH_VERTEX_DELETED) != 0) continue;
    box.minX = std::fmin(box.minX, v.position.x);
    box.minY = std::fmin(box.minY, v.position.y);
    box.minZ = std::fmin(box.minZ, v.position.z);
    box.maxX = std::fmax(box.maxX, v.position.x);
    box.maxY = std::fmax(box.maxY, v.position.y);
    box.maxZ = std::fmax(box.maxZ, v.position.z);
  }

  // The edge pool: its length must be what the vertices' lists add up to.
  int32_t slots = 0;
  if (int st = binReadInt32(file, &slots); st != ST_OK) return STATUS_ERR(fail(st));
  if (slots != listed) return STATUS_ERR(fail(ST_READ_FAILED));
  // Checked again now that the pool length is known. A tetrahedron with 12 list entries, 6 edges
  // and 4 triangles still needs 48 + 144 + 160 = 352 bytes.
  if (int st = checkBudget(file, uint64_t(slots) * kSlotBytes + uint64_t(ne) * kEdgeBytes +
                                     uint64_t(nt) * kTriangleBytes);
      st != ST_OK)
    return STATUS_ERR(fail(st));
  // One slot more than needed: for an empty pool calloc could return null for a zero size, which
  // would look like lack of memory.
  mesh->edgeSlots = static_cast<MeshEdge **>(std::calloc(size_t(slots) + 1, sizeof(MeshEdge *)));
  if (mesh->edgeSlots == nullptr) return STATUS_ERR(fail(ST_NO_MEMORY));
  mesh->slotsUsed = mesh->slotsTotal = slots;
  // With 0 slots per vertex meshAddTriangle refuses this mesh.
  mesh->slotsPerVertex = 0;
  int64_t next = 0;
  for (int i = 0; i < nv; ++i) {
    MeshVertex &v = mesh->vertices[i];
    v.edges = mesh->edgeSlots + next;
    int32_t kept = 0;
    for (int k = 0; k < v.edgeCount; ++k) {
      int32_t e = 0;
      if (int st = binReadInt32(file, &e); st != ST_OK) return STATUS_ERR(fail(st));
      if (e < 0) return STATUS_ERR(fail(ST_READ_FAILED));
      if (e >= ne) continue;   // an entry past the edge table is dropped
      // Entries kept are packed to the front of the vertex's own stretch of the pool.
      v.edges[kept++] = &mesh->edges[e];
    }
    // The start moves on by the stored count, not the kept one, so this must come before edgeCount
    // is overwritten. With 4 entries stored and one dropped, the vertex keeps 3, the next list
    // still begins 4 slots on, and one slot stays null.
    next += v.edgeCount;
    v.edgeCount = kept;
  }

  // Edges may point at triangles that have not been read yet: the array already exists, so their
  // addresses are final.
  for (int i = 0; i < ne; ++i)
    if (int st = mesharchiveReadEdge(file, mesh, &mesh->edges[i]); st != ST_OK) return STATUS_ERR(fail(st));
  for (int i = 0; i < nt; ++i)
    if (int st = mesharchiveReadTriangle(file, mesh, &mesh->triangles[i]); st != ST_OK) return STATUS_ERR(fail(st));

  // What the compact record of every later save cannot carry is repaired here, so that what opens
  // saves and opens again unchanged: a live triangle that is no triangle is deleted, and a mesh
  // left without a live triangle is dropped.
  int64_t unsound = 0, flat = 0, live = 0;
  for (int i = 0; i < nt; ++i) {
    MeshTriangle &t = mesh->triangles[i];
    if (!isLive(t)) continue;
    // Tested before degenerateAsSaved, which needs corners that can be worked out. Deleting only
    // sets the flag; the record stays, so indexes and the edges' pointers to it remain valid.
    if (!soundTriangle(t)) {
      t.flags |= MESH_TRIANGLE_DELETED;
      ++unsound;
    } else if (degenerateAsSaved(t)) {
      t.flags |= MESH_TRIANGLE_DELETED;
      ++flat;
    } else {
      ++live;
    }
  }
  if (cleared > 0) logRepair(name, "deleted vertices beyond the float range cleared", cleared);
  if (unsound > 0) logRepair(name, "triangles without three distinct sides and corners deleted", unsound);
  if (flat > 0) logRepair(name, "degenerate triangles deleted", flat);
  if (live == 0) {
    logRepair(name, "live triangles: mesh dropped", 0);
    meshFree(&mesh);
    *out = nullptr;
    return ST_OK;
  }

  // The box comes from the live vertices met while reading, and the normals are the stored ones;
  // nothing is recomputed here.
  mesh->box = box;
  // The stamp is not part of the record, so every mesh read gets a new one.
  mesh->stamp = TRINextStamp();
  *out = mesh;
  return ST_OK;
}

}  // namespace

int mesharchiveWriteVertex(SafeWriter *file, const MeshVertex *vertex) {
  PASS_UP(writeVertex(file, vertex, false));
  return ST_OK;
}

int mesharchiveWriteVertexFloat(SafeWriter *file, const MeshVertex *vertex) {
  PASS_UP(writeVertex(file, vertex, true));
  return ST_OK;
}

// Leaves `edges` unset; the caller must attach a list of edgeCount entries.
int mesharchiveReadVertex(BinReader *file, MeshVertex *vertex) {
  PASS_UP(readVertex(file, vertex, false));
  return ST_OK;
}

int mesharchiveReadVertexFloat(BinReader *file, MeshVertex *vertex) {
  PASS_UP(readVertex(file, vertex, true));
  return ST_OK;
}

int mesharchiveWriteEdge(SafeWriter *file, const Mesh *mesh, const MeshEdge *edge) {
  if (file == nullptr || mesh == nullptr || edge == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const int32_t from = indexIn<MeshVertex>(edge->from, mesh->vertices, mesh->vertexCount);
  const int32_t to = indexIn<MeshVertex>(edge->to, mesh->vertices, mesh->vertexCount);
  if (from < 0 || to < 0) return STATUS_ERR(ST_BAD_ARGS);
  int32_t tri[2] = {-1, -1};
  int32_t count = 0;
  // Triangles present are packed to the front: an edge with null tri0 and triangle 7 in tri1 is
  // written as count 1, then 7 and -1, and reads back with the triangle in tri0.
  for (const MeshTriangle *t : {edge->tri0, edge->tri1}) {
    if (t == nullptr) continue;
    tri[count] = indexIn<MeshTriangle>(t, mesh->triangles, mesh->triangleCount);
    if (tri[count] < 0) return STATUS_ERR(ST_BAD_ARGS);
    ++count;
  }
  // All indexes are resolved before the first field goes out, so an edge that is refused writes
  // nothing.
  for (int32_t v : {from, to, count, tri[0], tri[1], edge->flags}) PASS_UP(binWriteInt32(file, v));
  return ST_OK;
}

// The mesh's arrays must already have their final place and counts, because the edge receives
// pointers into them.
int mesharchiveReadEdge(BinReader *file, Mesh *mesh, MeshEdge *edge) {
  if (file == nullptr || mesh == nullptr || edge == nullptr || !arraysPresent(mesh)) return STATUS_ERR(ST_BAD_ARGS);
  int32_t f[6];
  for (int32_t &v : f) PASS_UP(binReadInt32(file, &v));
  const int32_t count = f[2];
  // Triangle fields beyond the count are not examined; the writer puts -1 there.
  if (!inRange(f[0], mesh->vertexCount) || !inRange(f[1], mesh->vertexCount) || count < 0 || count > 2 ||
      (count >= 1 && !inRange(f[3], mesh->triangleCount)) || (count == 2 && !inRange(f[4], mesh->triangleCount)))
    return STATUS_ERR(ST_READ_FAILED);
  edge->from = &mesh->vertices[f[0]];
  edge->to = &mesh->vertices[f[1]];
  edge->tri0 = count >= 1 ? &mesh->triangles[f[3]] : nullptr;
  edge->tri1 = count == 2 ? &mesh->triangles[f[4]] : nullptr;
  edge->flags = f[5];
  return ST_OK;
}

int mesharchiveWriteTriangle(SafeWriter *file, const Mesh *mesh, const MeshTriangle *tri) {
  if (file == nullptr || mesh == nullptr || tri == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int32_t side[3];
  const MeshEdge *sides[3] = {tri->e0, tri->e1, tri->e2};
  // Deleted triangles need three sides of this mesh as well, since writeTopology sends them
  // through here too.
  for (int k = 0; k < 3; ++k) {
    side[k] = indexIn<MeshEdge>(sides[k], mesh->edges, mesh->edgeCount);
    if (side[k] < 0) return STATUS_ERR(ST_BAD_ARGS);
  }
  for (int32_t s : side) PASS_UP(binWriteInt32(file, s));
  for (double c : {tri->normal.x, tri->normal.y, tri->normal.z}) PASS_UP(writeFinite(file, c));
  PASS_UP(binWriteInt32(file, tri->flags));
  return ST_OK;
}

int mesharchiveReadTriangle(BinReader *file, Mesh *mesh, MeshTriangle *tri) {
  if (file == nullptr || mesh == nullptr || tri == nullptr || !arraysPresent(mesh)) return STATUS_ERR(ST_BAD_ARGS);
  int32_t side[3];
  for (int32_t &s : side) PASS_UP(binReadInt32(file, &s));
  double n[3];
  for (double &c : n) PASS_UP(readFinite(file, &c));
  int32_t flags = 0;
  PASS_UP(binReadInt32(file, &flags));
  // All fields are read before the check, and the triangle is filled after it, so a bad index
  // leaves the record unchanged.
  for (int32_t s : side)
    if (!inRange(s, mesh->edgeCount)) return STATUS_ERR(ST_READ_FAILED);
  tri->e0 = &mesh->edges[side[0]];
  tri->e1 = &mesh->edges[side[1]];
  tri->e2 = &mesh->edges[side[2]];
  tri->normal = {n[0], n[1], n[2]};
  tri->flags = flags;
  return ST_OK;
}

int mesharchiveWriteTriangleCorners(SafeWriter *file, const Mesh *mesh, const MeshTriangle *tri) {
  if (file == nullptr || mesh == nullptr || tri == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int32_t c[3];
  PASS_UP(cornerIndexes(mesh, tri, c));
  for (int32_t v : c) PASS_UP(binWriteInt32(file, v));
  return ST_OK;
}

int mesharchiveReadTriangleCorners(BinReader *file, int vertexCount, int32_t corners[3]) {
  if (file == nullptr || corners == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int32_t c[3];
  for (int32_t &v : c) PASS_UP(binReadInt32(file, &v));
  for (int32_t v : c)
    if (!inRange(v, vertexCount)) return STATUS_ERR(ST_READ_FAILED);
  // The caller's array is written once all three indexes are known to be valid.
  std::memcpy(corners, c, sizeof c);
  return ST_OK;
}

int mesharchiveWrite(SafeWriter *file, const Mesh *mesh) {
  if (file == nullptr || mesh == nullptr || !arraysPresent(mesh)) return STATUS_ERR(ST_BAD_ARGS);
  // The live triangles are counted (and their corners checked) first, so the counts are known
  // before the record starts.
  int32_t written = 0;
  for (int i = 0; i < mesh->triangleCount; ++i) {
    const MeshTriangle &t = mesh->triangles[i];
    int32_t c[3];
    if (!isLive(t)) continue;
    // A triangle with corners outside the vertex table fails here, before anything has been
    // written.
    PASS_UP(cornerIndexes(mesh, &t, c));
    ++written;
  }
  PASS_UP(writeName(file, mesh->name));
  PASS_UP(binWriteInt32(file, mesh->units));
  PASS_UP(binWriteInt32(file, mesh->vertexCount));
  PASS_UP(binWriteInt32(file, written));
  // From here to flush() nothing else may write to `file`, or its bytes would land ahead of those
  // still buffered.
  ChunkWriter out(file);
  // Deleted vertices are written too, so corner indexes need no renumbering. It also means that a
  // deleted vertex beyond the float range fails the save, which is why readTopology clears such
  // positions.
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const Point3 &p = mesh->vertices[i].position;
    for (double c : {p.x, p.y, p.z}) {
      float f = 0.0f;
      PASS_UP(narrow(c, &f));
      PASS_UP(out.putFloat(f));
    }
  }
  for (int i = 0; i < mesh->triangleCount; ++i) {
    if (!isLive(mesh->triangles[i])) continue;
    int32_t c[3];
    PASS_UP(cornerIndexes(mesh, &mesh->triangles[i], c));
    for (int32_t v : c) PASS_UP(out.putInt32(v));
  }
  PASS_UP(out.flush());
  return ST_OK;
}

int mesharchiveRead(BinReader *file, Mesh **out) {
  if (file == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  char name[sizeof(Mesh::name)];
  int32_t units = 0, nv = 0, nt = 0;
  PASS_UP(readName(file, name, sizeof name));
  PASS_UP(binReadInt32(file, &units));
  PASS_UP(binReadInt32(file, &nv));
  PASS_UP(binReadInt32(file, &nt));
  PASS_UP(binCheckCount(file, nv, kPositionBytes));
  PASS_UP(binCheckCount(file, nt, kCornersBytes));
  PASS_UP(checkBudget(file, uint64_t(nv) * kPositionBytes + uint64_t(nt) * kCornersBytes));
  if (nt > 0 && nv == 0) return STATUS_ERR(ST_BAD_ARGS);   // triangles without vertices
  // 3 * nt is passed on as an int below; the largest count that passes is 715827882.
  if (int64_t{nt} * 3 > INT32_MAX) return STATUS_ERR(ST_NO_MEMORY);

  ChunkReader positions(file, uint64_t(nv) * kPositionBytes);
  MeshVertex *block = nullptr;
  if (nv > 0) {
    block = static_cast<MeshVertex *>(std::calloc(size_t(nv), sizeof(MeshVertex)));
    if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    for (int i = 0; i < nv; ++i) {
      float c[3];
      int st = ST_OK;
      for (int k = 0; st == ST_OK && k < 3; ++k) {
        st = positions.getFloat(&c[k]);
        // Non-finite positions are treated as damage, as readFinite does for the topology form.
        if (st == ST_OK && !std::isfinite(c[k])) st = ST_READ_FAILED;
      }
      if (st != ST_OK) {
        std::free(block);
        return STATUS_ERR(st);
      }
      block[i].position = {c[0], c[1], c[2]};
    }
  }
  // Tested after the positions have been read, so the stream stands behind the whole record and
  // the next one can be read.
  if (nt == 0) {
    std::free(block);
    *out = nullptr;
    return ST_OK;
  }

  ElemArray *indexes = nullptr;
  // Until the builder takes it, `block` belongs to this function, so each failure before that
  // point has to free it.
  if (int st = arrayCreateElem(int(sizeof(int32_t)), 3 * nt, 0, &indexes); st != ST_OK) {
    std::free(block);
    return STATUS_ERR(st);
  }
  // Created once the positions are used up: a chunk reader takes bytes from the stream as it goes,
  // so the two tables must be read one after the other.
  ChunkReader corners(file, uint64_t(nt) * kCornersBytes);
  for (int64_t i = 0; i < int64_t{nt} * 3; ++i) {
    int32_t c = 0;
    int st = corners.getInt32(&c);
    if (st == ST_OK && !inRange(c, nv)) st = ST_READ_FAILED;
    if (st == ST_OK) st = arrayAppendElem(&c, indexes);
    if (st != ST_OK) {
      std::free(block);
      arrayFree(indexes);
      return STATUS_ERR(st);
    }
  }
  // Triangles with a repeated corner are left out by the builder; a record holding nothing else
  // is a mesh without triangles.
  const auto *c = static_cast<const int32_t *>(indexes->data);
  bool any = false;
  // Stops at the first triangle with three different corners; (4, 4, 7) does not count, (4, 5, 7)
  // does.
  for (int64_t t = 0; t < nt && !any; ++t) any = c[3 * t] != c[3 * t + 1] && c[3 * t + 1] != c[3 * t + 2] && c[3 * t] != c[3 * t + 2];
  if (!any) {
    logRepair(name, "triangles, all with a repeated corner: mesh dropped", nt);
    std::free(block);
    arrayFree(indexes);
    *out = nullptr;
    return ST_OK;
  }
  Mesh *mesh = nullptr;
  // The builder owns the positions from this call on, so the failure path after it frees just the
  // index array.
  const int st = MESHFaceSetBuildMeshFromIndexes(name, indexes, nv, &block, &mesh);   // takes the block
  arrayFree(indexes);
  if (st != ST_OK) return STATUS_ERR(st);
  // The builder deletes degenerate triangles; a mesh left without a live one is no mesh.
  bool live = false;
  for (int i = 0; i < mesh->triangleCount && !live; ++i) live = isLive(mesh->triangles[i]);
  if (!live) {
    logRepair(name, "triangles, all degenerate: mesh dropped", nt);
    meshFree(&mesh);
    *out = nullptr;
    return ST_OK;
  }
  // The builder is not given the units, so they are set afterwards.
  mesh->units = units;
  *out = mesh;
  return ST_OK;
}

// Keeps positions as doubles; to be read with mesharchiveReadTopology, not the float variant.
int mesharchiveWriteTopology(SafeWriter *file, const Mesh *mesh) {
  PASS_UP(writeTopology(file, mesh, false));
  return ST_OK;
}

int mesharchiveWriteTopologyFloat(SafeWriter *file, const Mesh *mesh) {
  PASS_UP(writeTopology(file, mesh, true));
  return ST_OK;
}

int mesharchiveReadTopology(BinReader *file, Mesh **out) {
  PASS_UP(readTopology(file, out, false));
  return ST_OK;
}

// Expects 20-byte vertex records; with a record written in doubles, every field after the first
// coordinate would be taken from the wrong place.
int mesharchiveReadTopologyFloat(BinReader *file, Mesh **out) {
  PASS_UP(readTopology(file, out, true));
  return ST_OK;
}
