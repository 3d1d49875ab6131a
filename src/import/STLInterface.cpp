#include "import/STLInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/fileio.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/status.h"

namespace {

// Characters the type test examines, and the first of them that must be text in an ASCII file
// (the 80 before may be a binary header).
constexpr int kTypeProbe = 256;
constexpr int kTypeTextFrom = 80;
// Binary layout: header, count, and records of a normal, three corners and an attribute word.
constexpr int kBinaryHeader = 80;
constexpr uint64_t kBinaryRecord = 50;
// Records decoded per read.
constexpr size_t kBinaryChunk = 4096;
// The merge's table is asked for the corners this many records ahead of the one merged.
constexpr size_t kPrefetchRecords = 4;
// ASCII words are cut to this many characters.
constexpr size_t kMaxWord = 255;
// The facet size estimate: characters of the first facet that are separators or letters, plus
// room for its numbers; one of 55 or less cannot be a facet.
constexpr int64_t kFacetDigits = 36;
constexpr int64_t kMinFacetEstimate = 55;
// Triangles reserved beyond the estimate.
constexpr int64_t kSpareTriangles = 10;
// Vertex and index counts of a mesh are int32.
constexpr int64_t kMaxVertices = INT32_MAX;

bool isSeparator(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isWord(const std::string &w, const char *upper, const char *lower) { return w == upper || w == lower; }

// Buffered characters of an open file.
class CharReader {
 public:
  explicit CharReader(FILE *file) : file_(file) {}
  int get() {
    if (pos_ == len_) {
      len_ = std::fread(buf_, 1, sizeof buf_, file_);
      pos_ = 0;
      if (len_ == 0) return EOF;
    }
    return buf_[pos_++];
  }
  // The next word cut to kMaxWord characters; false at the end of the file.
  bool word(std::string *out) {
    out->clear();
    int c = get();
    while (c != EOF && isSeparator(c)) c = get();
    if (c == EOF) return false;
    for (; c != EOF && !isSeparator(c); c = get())
      if (out->size() < kMaxWord) out->push_back(static_cast<char>(c));
    return true;
  }

 private:
  FILE *file_;
  unsigned char buf_[1 << 16];
  size_t pos_ = 0, len_ = 0;
};

// Characters of the file up to and including the word that closes its first facet that are
// separators or letters, plus kFacetDigits.
int64_t facetEstimate(FILE *file) {
  CharReader in(file);
  int64_t counted = 0;
  std::string word;
  bool inFacet = false;
  for (int c = in.get();; c = in.get()) {
    if (c == EOF || isSeparator(c)) {
      if (!word.empty()) {
        if (!inFacet && isWord(word, "FACET", "facet")) inFacet = true;
        else if (inFacet && isWord(word, "ENDFACET", "endfacet")) break;
        word.clear();
      }
      if (c == EOF) break;
      if (c != '\r') ++counted;
    } else {
      if (isLetter(c)) ++counted;
      if (word.size() < kMaxWord) word.push_back(static_cast<char>(c));
    }
  }
  return counted + kFacetDigits;
}

// A block of `count` vertex records; null without memory.
MeshVertex *newBlock(int64_t count) {
  return static_cast<MeshVertex *>(arrayZeroBlock(static_cast<size_t>(count > 0 ? count : 1), sizeof(MeshVertex)));
}

// Vertex block that grows by half when full, up to int32 records.
struct VertexBlock {
  MeshVertex *data = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
  ~VertexBlock() { std::free(data); }
  int reserve(int64_t n) {
    data = newBlock(n);
    capacity = n;
    return data != nullptr ? ST_OK : ST_NO_MEMORY;
  }
  int append(const Point3 &p) {
    if (count == capacity) {
      if (capacity >= kMaxVertices) return ST_NO_MEMORY;
      int64_t grown = capacity + capacity / 2 + 3;
      if (grown > kMaxVertices) grown = kMaxVertices;
      auto *bigger = static_cast<MeshVertex *>(std::realloc(data, static_cast<size_t>(grown) * sizeof(MeshVertex)));
      if (bigger == nullptr) return ST_NO_MEMORY;
      data = bigger;
      capacity = grown;
    }
    data[count] = MeshVertex{};
    data[count++].position = p;
    return ST_OK;
  }
  MeshVertex *release() {
    MeshVertex *d = data;
    data = nullptr;
    return d;
  }
};

float floatAt(const unsigned char *b) {
  const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// ---------------------------------------------------------------------------------------------
// Corner merge. A corner joins the first kept vertex within kMergeTol on every axis, or is kept,
// as a search of the kept vertices in order would have it. The distinct positions met so far are
// filed in small cubes; a corner at a position met before takes that position's vertex (a
// position that is not finite is never met again: it lies within no distance of anything), and
// only a new position searches the cubes around it for kept vertices.

constexpr double kMergeTol = 1e-6;
// Kept vertices are filed in cubes of kCell; a search visits the one or two cubes a side that
// the tolerance around a point reaches (a relative 1e-9 more, so that a difference rounding down
// to the tolerance is still looked for). The cube is no round number, so that round coordinates
// seldom lie at its faces where a search needs two cubes.
constexpr double kCell = 17.320508075688772 * kMergeTol;
constexpr double kReach = kMergeTol * (1.0 + 1e-9);
// A cube's numbers are taken by a product, not a quotient: filing and search round alike, and the
// numbers grow with the coordinate, which is all the search needs.
constexpr double kCellsPerUnit = 1.0 / kCell;
constexpr double kMaxCellKey = 4.0e18;

uint64_t mix(uint64_t u) {
  u += 0x9E3779B97F4A7C15ull;
  u = (u ^ (u >> 30)) * 0xBF58476D1CE4E5B9ull;
  u = (u ^ (u >> 27)) * 0x94D049BB133111EBull;
  return u ^ (u >> 31);
}

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// A zero-filled working block of n records (huge pages for large ones). Throws std::bad_alloc.
template <class T>
struct Block {
  explicit Block(size_t n) : data(static_cast<T *>(arrayZeroBlock(n > 0 ? n : 1, sizeof(T)))), size(n) {
    if (data == nullptr) throw std::bad_alloc();
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() { std::free(data); }
  void swap(Block &other) {
    std::swap(data, other.data);
    std::swap(size, other.size);
  }
  T &operator[](size_t i) { return data[i]; }
  T *data;
  size_t size;
};

// Vector storage that is not zeroed and, when large, asks for huge pages: the merge reserves
// room for every corner and touches only what it fills.
template <class T>
struct RoomAllocator {
  using value_type = T;
  RoomAllocator() = default;
  template <class U>
  RoomAllocator(const RoomAllocator<U> &) {}
  T *allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void *block = std::malloc(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    constexpr size_t kLarge = size_t(4) << 20, kPage = 4096;
    if (n * sizeof(T) >= kLarge) {
      const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~uintptr_t(kPage - 1);
      const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + n * sizeof(T)) & ~uintptr_t(kPage - 1);
      madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);   // advice: a refusal changes nothing
    }
    return static_cast<T *>(block);
  }
  void deallocate(T *block, size_t) { std::free(block); }
  template <class U>
  bool operator==(const RoomAllocator<U> &) const { return true; }
};

bool isFinite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The cube number along one axis: the floor of value * kCellsPerUnit, clamped to kMaxCellKey.
// Inside the clamps the truncated number is exact (numbers that large are whole), so the floor
// is that number less one where it lies above.
int64_t cellKey(double value) {
  const double q = value * kCellsPerUnit;
  if (!(q > -kMaxCellKey)) return std::isnan(q) ? 0 : static_cast<int64_t>(-kMaxCellKey);
  if (q > kMaxCellKey) return static_cast<int64_t>(kMaxCellKey);
  const auto whole = static_cast<int64_t>(q);
  return whole - (static_cast<double>(whole) > q ? 1 : 0);
}

// The low half of the cube's hash: the table keeps 32-bit tags (cubes whose tags agree share a
// list, which costs a search a few more distance tests and changes no answer).
uint32_t cellTag(int64_t kx, int64_t ky, int64_t kz) {
  return static_cast<uint32_t>(mix(static_cast<uint64_t>(kx) ^ mix(static_cast<uint64_t>(ky) ^ mix(static_cast<uint64_t>(kz)))));
}

bool within(const Point3 &a, const Point3 &b) {
  return std::fabs(a.x - b.x) <= kMergeTol && std::fabs(a.y - b.y) <= kMergeTol && std::fabs(a.z - b.z) <= kMergeTol;
}

bool samePosition(const Point3 &a, const Point3 &b) {
  return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z);
}

// Throws std::bad_alloc.
class CornerMerge {
 public:
  // `triangles` sizes the cube table; the position lists reserve room for every corner, which
  // costs address space only until it is used (a sixth of that, and so on, when refused).
  explicit CornerMerge(size_t triangles) : cells_(tableSize(triangles)) {
    for (size_t room = 3 * triangles; room > 0; room /= 6) {
      try {
        positions_.reserve(room);
        firstOf_.reserve(room);
        break;
      } catch (const std::bad_alloc &) {
      }
    }
  }

  // The kept vertex of a corner.
  int32_t add(const Point3 &p) {
    if (!isFinite(p)) return keep(p, -1);
    // Positions met lately answer from a small table that stays in the cache.
    const uint64_t bits[3] = {bitsOf(p.x), bitsOf(p.y), bitsOf(p.z)};
    Recent &recent = recent_[recentSlot(bits)];
    if (recent.kept >= 0 && std::memcmp(recent.bits, bits, sizeof bits) == 0) return recent.kept;
    const int32_t kept = search(p);
    std::memcpy(recent.bits, bits, sizeof bits);
    recent.kept = kept;
    return kept;
  }

  // Asks the cache for the table slot where a search of p starts (a corner a few ahead), unless
  // the recent table knows p now, as it mostly still does when p comes to be added.
  void prefetch(const Point3 &p) const {
    if (!isFinite(p)) return;
    const uint64_t bits[3] = {bitsOf(p.x), bitsOf(p.y), bitsOf(p.z)};
    const Recent &recent = recent_[recentSlot(bits)];
    if (recent.kept >= 0 && std::memcmp(recent.bits, bits, sizeof bits) == 0) return;
    const uint32_t tag = cellTag(cellKey(p.x), cellKey(p.y), cellKey(p.z));
    __builtin_prefetch(&cells_.data[tag & (cells_.size - 1)]);
  }

  // The kept vertices in a block of their exact count; null without memory.
  MeshVertex *keptVertices() const {
    auto *block = newBlock(static_cast<int64_t>(firstOf_.size()));
    if (block == nullptr) return nullptr;
    for (size_t k = 0; k < firstOf_.size(); ++k) block[k].position = positions_[static_cast<size_t>(firstOf_[k])].p;
    return block;
  }
  int keptCount() const { return static_cast<int>(firstOf_.size()); }

 private:
  // The kept vertex of a finite corner, through the cubes.
  int32_t search(const Point3 &p) {
    const int64_t own[3] = {cellKey(p.x), cellKey(p.y), cellKey(p.z)};
    const uint32_t ownTag = cellTag(own[0], own[1], own[2]);
    int32_t best = -1;
    // The position's own cube: the position itself, or kept vertices near it.
    for (int32_t u = cell(ownTag).head - 1; u >= 0; u = positions_[static_cast<size_t>(u)].next) {
      const Position &q = positions_[static_cast<size_t>(u)];
      if (samePosition(q.p, p)) return q.kept;
      if (isKept(u) && (best < 0 || q.kept < best) && within(q.p, p)) best = q.kept;
    }
    // The other cubes the tolerance reaches (cubes of one tag share their lists, so the own tag
    // is never searched twice).
    const double c[3] = {p.x, p.y, p.z};
    int64_t lo[3], hi[3];
    bool more = false;
    for (int a = 0; a < 3; ++a) {
      lo[a] = cellKey(c[a] - kReach);
      hi[a] = std::min(cellKey(c[a] + kReach), lo[a] + 1);
      more = more || lo[a] != own[a] || hi[a] != own[a];
    }
    if (more) {
      uint32_t seen[9] = {ownTag};
      int nSeen = 1;
      for (int64_t kx = lo[0]; kx <= hi[0]; ++kx)
        for (int64_t ky = lo[1]; ky <= hi[1]; ++ky)
          for (int64_t kz = lo[2]; kz <= hi[2]; ++kz) {
            const uint32_t tag = cellTag(kx, ky, kz);
            if (std::find(seen, seen + nSeen, tag) != seen + nSeen) continue;
            seen[nSeen++] = tag;
            for (int32_t u = cell(tag).head - 1; u >= 0; u = positions_[static_cast<size_t>(u)].next) {
              const Position &q = positions_[static_cast<size_t>(u)];
              if (isKept(u) && (best < 0 || q.kept < best) && within(q.p, p)) best = q.kept;
            }
          }
    }
    return keep(p, best, ownTag);
  }

  struct Position {
    Point3 p;
    int32_t kept;  // its vertex
    int32_t next;  // the position filed before it in its cube, -1 for none
  };
  struct Cell {
    uint32_t tag;   // hash of the cube's numbers
    int32_t head;   // the last position filed in the cube, + 1; 0 for a free slot
  };

  static size_t tableSize(size_t expected) {
    size_t capacity = 1024;
    while (capacity < 2 * expected) capacity *= 2;
    return capacity;
  }
  bool isKept(int32_t u) const {
    return firstOf_[static_cast<size_t>(positions_[static_cast<size_t>(u)].kept)] == u;
  }
  // The slot of a tag: its own, or the free one where it goes.
  Cell &cell(uint32_t tag) {
    const size_t mask = cells_.size - 1;
    size_t at = tag & mask;
    while (cells_[at].head != 0 && cells_[at].tag != tag) at = (at + 1) & mask;
    return cells_[at];
  }
  // A new position with its vertex (a new one when `kept` is -1), filed under ownTag when finite.
  int32_t keep(const Point3 &p, int32_t kept, uint32_t ownTag = 0) {
    const auto u = static_cast<int32_t>(positions_.size());
    if (kept < 0) {
      kept = static_cast<int32_t>(firstOf_.size());
      firstOf_.push_back(u);
    }
    int32_t next = -1;
    if (isFinite(p)) {
      Cell &slot = cell(ownTag);
      if (slot.head == 0) {
        slot.tag = ownTag;
        ++cellCount_;
      }
      next = slot.head - 1;
      slot.head = u + 1;
    }
    positions_.push_back(Position{p, kept, next});
    if (2 * cellCount_ > cells_.size) grow();
    return kept;
  }
  void grow() {
    Block<Cell> old(cells_.size * 2);
    old.swap(cells_);
    for (size_t i = 0; i < old.size; ++i)
      if (old[i].head != 0) cell(old[i].tag) = old[i];
  }

  // The recent table's entry for a position's bits: the high bits of a product per axis (the
  // table only saves searches, so any spread will do).
  static size_t recentSlot(const uint64_t bits[3]) {
    const uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull ^ bits[1] * 0xC2B2AE3D27D4EB4Full ^ bits[2] * 0x165667B19E3779F9ull;
    return static_cast<size_t>(h >> (64 - kRecentBits));
  }
  // A finite position met before (its bits) and its kept vertex; -1 for an empty entry.
  struct Recent {
    uint64_t bits[3];
    int32_t kept;
  };
  static constexpr int kRecentBits = 13;
  static constexpr size_t kRecent = size_t(1) << kRecentBits;

  std::vector<Recent> recent_ = std::vector<Recent>(kRecent, Recent{{0, 0, 0}, -1});
  std::vector<Position, RoomAllocator<Position>> positions_;   // distinct positions in the order they first appear
  std::vector<int32_t, RoomAllocator<int32_t>> firstOf_;       // the position each kept vertex came from
  Block<Cell> cells_;
  size_t cellCount_ = 0;
};

// The mesh over merged corners; the vertex block is the mesh's or freed.
int buildMerged(const char *name, ElemArray *indexes, int kept, MeshVertex **vertices, Mesh **out) {
  int status = MESHFaceSetBuildMeshFromIndexes(name, indexes, kept, vertices, out);
  std::free(*vertices);   // null once the mesh took it over
  *vertices = nullptr;
  if (status != ST_OK) return status;
  (*out)->stamp = TRINextStamp();
  return ST_OK;
}

// The set of one mesh: the mesh is the set's or freed.
int wrapInSet(Mesh *mesh, int kind, const char *path, GeomSet **out) {
  GeomSet *set = nullptr;
  int status = geomCreate(0, kind, &set);
  if (status == ST_OK) status = geomAddMesh(mesh, set);
  if (status != ST_OK) {
    meshFree(&mesh);
    geomFree(&set);
    return STATUS_ERR(status);
  }
  std::strncpy(set->name, STLInterfaceFileName(path), sizeof set->name - 1);
  *out = set;
  return ST_OK;
}

using MeshParser = int (*)(const char *, FILE *, Mesh **);

int readSet(const char *path, GeomSet **out, const char *mode, MeshParser parse, int kind) {
  if (out == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  FILE *file = std::fopen(path, mode);
  if (file == nullptr) return STATUS_ERR(ST_FILE_NOT_FOUND);
  Mesh *mesh = nullptr;
  int status = ST_OK;
  try {
    status = parse(path, file, &mesh);
  } catch (const std::bad_alloc &) {   // a word of the text
    status = ST_NO_MEMORY;
  }
  std::fclose(file);
  if (status == ST_OK) status = wrapInSet(mesh, kind, path, out);
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}

}  // namespace

int STLInterfaceGetFileType(const char *path, int *type) {
  if (type != nullptr) *type = STL_TYPE_UNKNOWN;
  if (path == nullptr || type == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) return STATUS_ERR(ST_FILE_NOT_FOUND);
  // Read as a text stream reads it on every system: a CR LF pair is one line feed.
  unsigned char text[kTypeProbe];
  int n = 0, c = std::getc(file);
  while (n < kTypeProbe && c != EOF) {
    int next = std::getc(file);
    if (c == '\r' && next == '\n') {
      c = next;
      next = std::getc(file);
    }
    text[n++] = static_cast<unsigned char>(c);
    c = next;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return STATUS_ERR(ST_BAD_ARGS);
  if (n < kTypeProbe) {
    *type = STL_TYPE_BINARY;
    return ST_OK;
  }
  for (int i = kTypeTextFrom; i < kTypeProbe; ++i) {
    if (text[i] != '\n' && text[i] != '\t' && (text[i] < 0x20 || text[i] > 0x7E)) {
      *type = STL_TYPE_BINARY;
      return ST_OK;
    }
  }
  std::string word;
  for (int i = 0; i <= kTypeProbe; ++i) {
    const int ch = i < kTypeProbe ? text[i] : ' ';
    if (ch == ' ' || ch == '\t' || ch == '\n') {
      if (isWord(word, "FACET", "facet")) {
        *type = STL_TYPE_ASCII;
        return ST_OK;
      }
      word.clear();
    } else {
      word.push_back(static_cast<char>(ch));
    }
  }
  return ST_OK;
}

int STLInterfaceReadAscii(const char *path, GeomSet **out) {
  return readSet(path, out, "r", STLInterfaceReadAsciiMesh, GEOM_KIND_ASCII_STL);
}

int STLInterfaceReadBinary(const char *path, GeomSet **out) {
  return readSet(path, out, "rb", STLInterfaceReadBinaryMesh, GEOM_KIND_BINARY_STL);
}

int STLInterfaceReadAsciiMesh(const char *path, FILE *file, Mesh **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (file == nullptr) return STATUS_ERR(ST_NULL_REF);
  std::rewind(file);
  const int64_t estimate = facetEstimate(file);
  if (estimate <= kMinFacetEstimate) return STATUS_ERR(ST_BAD_ARGS);
  std::rewind(file);
  const int64_t size = fileioBytesLeft(file);
  int64_t triangles = (size > 0 ? size / estimate : 0) + kSpareTriangles;
  if (triangles > kMaxVertices / 3) triangles = kMaxVertices / 3;

  VertexBlock block;
  if (block.reserve(3 * triangles) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  CharReader in(file);
  std::string word;
  bool pending = in.word(&word);
  while (pending) {
    if (isWord(word, "FACET", "facet")) {
      pending = in.word(&word);
      if (pending && isWord(word, "NORMAL", "normal")) {
        for (int i = 0; i < 3 && pending; ++i) pending = in.word(&word);
        if (pending) pending = in.word(&word);
      }
      continue;
    }
    if (isWord(word, "VERTEX", "vertex")) {
      double xyz[3];
      int got = 0;
      for (; got < 3 && in.word(&word); ++got) xyz[got] = STLInterfaceParseNumber(word.c_str());
      if (got < 3) break;
      if (int st = block.append({xyz[0], xyz[1], xyz[2]}); st != ST_OK) return STATUS_ERR(st);
    }
    pending = in.word(&word);
  }
  if (std::ferror(file)) return STATUS_ERR(ST_BAD_ARGS);
  const int64_t n = block.count / 3;
  if (n <= 0) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *vertices = block.release();
  if (int st = STLInterfaceBuildMesh(path, static_cast<int>(n), &vertices, out); st != ST_OK) return STATUS_ERR(st);
  return ST_OK;
}

int STLInterfaceRead(const char *path, GeomSet **out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  int type = STL_TYPE_UNKNOWN;
  if (int st = STLInterfaceGetFileType(path, &type); st != ST_OK) return st;
  if (type == STL_TYPE_BINARY) return STLInterfaceReadBinary(path, out);
  if (type == STL_TYPE_ASCII) return STLInterfaceReadAscii(path, out);
  return STATUS_ERR(ST_BAD_ARGS);
}

int STLInterfaceReadBinaryMesh(const char *path, FILE *file, Mesh **out) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (file == nullptr) return STATUS_ERR(ST_NULL_REF);
  std::rewind(file);
  const int64_t size = fileioBytesLeft(file);
  BinReader reader;
  binReaderInit(&reader, file, size > 0 ? static_cast<uint64_t>(size) : 0);
  int32_t count = 0;
  if (binSkip(&reader, kBinaryHeader) != ST_OK || binReadInt32(&reader, &count) != ST_OK || count <= 0 ||
      binCheckCount(&reader, count, kBinaryRecord) != ST_OK)
    return STATUS_ERR(ST_BAD_ARGS);
  if (int64_t{count} > kMaxVertices / 3) return STATUS_ERR(ST_NO_MEMORY);

  // The corners go straight to the merge: one index per corner, a position per distinct one.
  ElemArray *indexes = nullptr;
  if (arrayCreateElem(sizeof(int32_t), 3 * count, 100, &indexes) != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  static_assert(kBinaryChunk * kBinaryRecord < (1u << 20));
  auto *chunk = static_cast<unsigned char *>(std::malloc(kBinaryChunk * kBinaryRecord));
  int status = chunk != nullptr ? ST_OK : ST_NO_MEMORY;
  MeshVertex *vertices = nullptr;
  int kept = 0;
  try {
    CornerMerge merge(static_cast<size_t>(count));
    auto *idx = static_cast<int32_t *>(indexes->data);
    for (int64_t done = 0; done < count && status == ST_OK;) {
      const size_t records = static_cast<size_t>(std::min<int64_t>(kBinaryChunk, count - done));
      if (binReadBytes(&reader, chunk, records * kBinaryRecord) != ST_OK) {
        status = ST_BAD_ARGS;
        break;
      }
      // Corner k of record r of the chunk, past the record's normal.
      auto corner = [&](size_t r, int k) {
        const unsigned char *at = chunk + r * kBinaryRecord + 12 + 12 * k;
        return Point3{floatAt(at), floatAt(at + 4), floatAt(at + 8)};
      };
      for (size_t r = 0; r < records; ++r) {
        for (int k = 0; k < 3; ++k) {
          if (r + kPrefetchRecords < records) merge.prefetch(corner(r + kPrefetchRecords, k));
          *idx++ = merge.add(corner(r, k));
        }
      }
      done += static_cast<int64_t>(records);
    }
    std::free(chunk);
    chunk = nullptr;
    indexes->count = 3 * count;
    if (status == ST_OK) {
      vertices = merge.keptVertices();
      kept = merge.keptCount();
      if (vertices == nullptr) status = ST_NO_MEMORY;
    }
  } catch (const std::bad_alloc &) {
    status = ST_NO_MEMORY;
  }
  std::free(chunk);
  if (status == ST_OK) status = buildMerged(path, indexes, kept, &vertices, out);
  std::free(vertices);
  arrayFree(indexes);
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}

int STLInterfaceBuildMesh(const char *name, int triangleCount, MeshVertex **block, Mesh **out) {
  if (block == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  MeshVertex *vertices = *block;
  *block = nullptr;
  if (vertices == nullptr || out == nullptr || triangleCount <= 0) {
    std::free(vertices);
    return STATUS_ERR(ST_BAD_ARGS);
  }
  if (int64_t{triangleCount} > kMaxVertices / 3) {
    std::free(vertices);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  const int corners = 3 * triangleCount;
  ElemArray *indexes = nullptr;
  int status = arrayCreateElem(sizeof(int32_t), corners, 100, &indexes);
  int kept = 0;
  MeshVertex *keptBlock = nullptr;
  if (status == ST_OK) {
    try {
      CornerMerge merge(static_cast<size_t>(triangleCount));
      auto *idx = static_cast<int32_t *>(indexes->data);
      for (int i = 0; i < corners; ++i) idx[i] = merge.add(vertices[i].position);
      indexes->count = corners;
      std::free(vertices);   // the positions live on in `merge`
      vertices = nullptr;
      keptBlock = merge.keptVertices();
      kept = merge.keptCount();
      if (keptBlock == nullptr) status = ST_NO_MEMORY;
    } catch (const std::bad_alloc &) {
      status = ST_NO_MEMORY;
    }
  }
  std::free(vertices);
  if (status == ST_OK) status = buildMerged(name, indexes, kept, &keptBlock, out);
  std::free(keptBlock);
  arrayFree(indexes);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

double STLInterfaceParseNumber(const char *word) {
  if (word == nullptr) return 0.0;
  if (*word == '+') ++word;
  // The decimal number at the front: [sign] digits [. digits] [e [sign] digits].
  const char *p = word;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (*p == '.')
    for (++p; *p >= '0' && *p <= '9'; ++p) ++digits;
  if (digits == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  char *end = nullptr;
  const double value = numtextParseDouble(word, &end);
  if (end == p) return value;
  // strtod read further than a decimal number (a hexadecimal form): convert the number alone.
  const std::string number(word, static_cast<size_t>(p - word));
  return numtextParseDouble(number.c_str(), nullptr);
}

const char *STLInterfaceFileName(const char *path) {
  if (path == nullptr) return "";
  const char *name = path;
  for (const char *p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}
