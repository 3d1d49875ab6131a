/*
 * Reads and writes binary record streams through a PathFile handle whose mode character decides
 * how each later call behaves. Opening for reading settles the byte order from the version word
 * and steps past the start marker, so that reads then deliver one record after another up to the
 * end marker. Opening for writing reserves room for the header and appends the start marker;
 * records follow through the SafeWriter. The close adds the end marker, goes back to fill in the
 * header and commits, so a written file is complete only after a successful close.
 */
#include "import/PathFile.h"

#include <cstring>
#include <new>

#include "core/bs.h"
#include "core/status.h"

namespace {

constexpr int32_t kVersion = 1;
constexpr int32_t kWrittenWord2 = 2;
constexpr int32_t kMarkerSize = 16;
constexpr int32_t kStartType = -1;
constexpr int32_t kEndType = -2;
constexpr long kHeaderBytes = 12;

// Payload values of a record type.
int payloadCount(int type) {
  // Reader and writer share this table: it tells the reader how far the tail lies behind the head
  // and the writer how many values to emit. A type not listed counts 0.
  switch (type) {
    case 2: return 6;
    case 3: case 7: case 8: case 9: case 17: case 18: case 19: return 12;
    case 4: return 3;
    case 12: case 13: return 2;
    case 14: return 1;
    default: return 0;
  }
}

uint32_t reversed(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// Bytes in the file's order to a value: 'r' little-endian, 'R' big-endian.
int32_t int32From(const unsigned char b[4], char mode) {
  // Building the value from shifts gives the same result on a host of either byte order. Each byte
  // shifted is widened to 32 unsigned bits first, since shifting a promoted int by 24 could
  // overflow.
  const uint32_t v = mode == 'R' ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3])
                                 : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]);
  return static_cast<int32_t>(v);
}

double doubleFrom(const unsigned char b[8], char mode) {
  uint64_t v = 0;
  // Byte i of the value lands at bit 8 * i; in mode 'R' it is taken from the other end, so b[7]
  // becomes the lowest byte.
  for (int i = 0; i < 8; ++i) v |= uint64_t{b[mode == 'R' ? 7 - i : i]} << (8 * i);
  double d = 0;
  // Copies the bit pattern, as reading the integer through a double pointer would break the
  // aliasing rules.
  std::memcpy(&d, &v, sizeof d);
  return d;
}

bool readInt32(PathFile *f, int32_t *v) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f->file) != 4) return false;
  *v = int32From(b, f->mode);
  return true;
}

bool readDouble(PathFile *f, double *v) {
  unsigned char b[8];
  if (std::fread(b, 1, 8, f->file) != 8) return false;
  *v = doubleFrom(b, f->mode);
  return true;
}

// The second pair takes the place that the tail has in an ordinary record.
void writeMarker(SafeWriter *writer, int32_t type) {
  for (int i = 0; i < 2; ++i) {
    binWriteInt32(writer, kMarkerSize);
    binWriteInt32(writer, type);
  }
}

PathFile *openForReading(const char *path) {
  FILE *file = std::fopen(path, "rb");
  if (!file) return nullptr;
  unsigned char header[kHeaderBytes];
  unsigned char marker[kMarkerSize];
  PathFile probe{file, 0, 0, 0, 'r', nullptr};
  if (std::fread(header, 1, sizeof header, file) == sizeof header) {
    // The version is first tried as little-endian. The bytes 00 00 00 01 then give 0x01000000,
    // which reverses to 1, so the mode becomes 'R' and the header words are decoded again in that
    // order.
    probe.version = int32From(header, 'r');
    if (probe.version != kVersion && static_cast<int32_t>(reversed(static_cast<uint32_t>(probe.version))) == kVersion)
      probe.mode = 'R';
    probe.version = int32From(header, probe.mode);
    probe.word2 = int32From(header + 4, probe.mode);
    probe.word3 = int32From(header + 8, probe.mode);
  }
  // A header cut short leaves the version at 0 and so fails this test as well. Reading the marker
  // moves the stream to the first record.
  auto *f = probe.version == kVersion && std::fread(marker, 1, sizeof marker, file) == sizeof marker
                ? new (std::nothrow) PathFile(probe)
                : nullptr;
  if (!f) std::fclose(file);
  return f;
}

PathFile *openForWriting(const char *path) {
  auto *writer = new (std::nothrow) SafeWriter;
  if (!writer) return nullptr;
  if (safeWriterOpen(path, writer) != ST_OK) {
    delete writer;
    return nullptr;
  }
  auto *f = new (std::nothrow) PathFile{writer->file, kVersion, kWrittenWord2, 0, 'w', writer};
  if (!f) {
    safeWriterAbandon(writer);
    delete writer;
    return nullptr;
  }
  // These 12 bytes are overwritten by the close, which seeks back to the start.
  for (int i = 0; i < 3; ++i) binWriteInt32(writer, 0);   // room for the header
  writeMarker(writer, kStartType);
  return f;
}

}  // namespace

PathFile *ulmo_fsls_io_PathOpen(const char *path, const char *mode) {
  if (!path || !*path || !mode) return nullptr;
  if (mode[0] == 'r') return openForReading(path);
  if (mode[0] == 'w') return openForWriting(path);
  return nullptr;
}

int ulmo_fsls_io_PathRead(PathFile *file, int *type, Point3 *p1, Point3 *p2, Point3 *p3, Point3 *p4) {
  if (!file || (file->mode != 'r' && file->mode != 'R')) return 0;
  int32_t size = 0, kind = 0;
  // At the end marker only its first pair is consumed. A further call reads the second pair, again
  // finds type -2 and returns 0 too.
  if (!readInt32(file, &size) || !readInt32(file, &kind) || kind == kEndType) return 0;
  double v[12] = {};
  const int n = payloadCount(kind);
  // The payload is gathered in v and the outputs are set only after the tail was read, so a record
  // cut short leaves them untouched.
  for (int i = 0; i < n; ++i)
    if (!readDouble(file, &v[i])) return 0;
  int32_t tail = 0;
  if (!readInt32(file, &tail) || !readInt32(file, &tail)) return 0;
  if (type) *type = kind;
  Point3 *points[4] = {p1, p2, p3, p4};
  // Types with one or two values set x, or x and y, and keep the other coordinates the caller had
  // in p1.
  if (n == 1 || n == 2) {
    if (p1) p1->x = v[0];
    if (p1 && n == 2) p1->y = v[1];
  } else {
    for (int i = 0; i < n / 3; ++i)
      if (points[i]) *points[i] = Point3{v[3 * i], v[3 * i + 1], v[3 * i + 2]};
  }
  return 1;
}

int ulmo_fsls_io_PathWrite(PathFile *file, int type, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                           const Point3 *p4) {
  if (!file || file->mode != 'w' || !file->writer || type == kEndType) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 zero{0, 0, 0};
  const Point3 *points[4] = {p1 ? p1 : &zero, p2 ? p2 : &zero, p3 ? p3 : &zero, p4 ? p4 : &zero};
  const int n = payloadCount(type);
  double v[12] = {};
  for (int i = 0; i < 4; ++i) {
    v[3 * i] = points[i]->x;
    v[3 * i + 1] = points[i]->y;
    v[3 * i + 2] = points[i]->z;
  }
  SafeWriter *w = file->writer;
  // The size word counts payload bytes: type 2 has 6 values and gives 48, type 14 gives 8.
  const int32_t size = static_cast<int32_t>(8 * n);
  binWriteInt32(w, size);
  binWriteInt32(w, type);
  for (int i = 0; i < n; ++i) binWriteDouble(w, v[i]);
  binWriteInt32(w, size);
  binWriteInt32(w, type);
  return w->failed;
}

int ulmo_fsls_io_PathClose(PathFile *file) {
  if (!file) return 0;
  int result = 1;
  if (file->mode == 'w') {
    SafeWriter *w = file->writer;
    if (w) {
      // The end marker must go out before the seek, while the stream still stands behind the last
      // record; after it the three words land on the reserved header.
      writeMarker(w, kEndType);
      safeWriterCheck(w, std::fseek(w->file, 0, SEEK_SET) == 0);
      binWriteInt32(w, file->version);
      binWriteInt32(w, file->word2);
      binWriteInt32(w, file->word3);
      if (safeWriterCommit(w) != ST_OK) result = 0;
      delete w;
    }
  } else if (file->mode == 'r' || file->mode == 'R') {
    std::fclose(file->file);
  } else {
    std::printf("ulmo_fsls_io_PathClose() :ILLEGAL RWmode\n");
    result = 0;
  }
  delete file;
  return result;
}
