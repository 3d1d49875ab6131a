/*
 * Creates, fills, frees and serialises the record of a machine tool, and hands out a mesh
 * triangle's stored normal. Writer and reader walk the same fixed sequence of fields, so a change
 * to one needs the same change to the other. A step runs only while the status is still good, so
 * the first failure stops the transfer. Creation goes through the defaults routine, while reading
 * starts from a zero-filled record and takes its values from the body.
 */
#include "machining/Machine.h"

#include <cmath>
#include <cstdlib>

#include "core/fileio.h"
#include "core/mesh.h"
#include "core/status.h"

namespace {

// Padding in the body: eight int32 after spareValue and four doubles after the travel box, 32
// bytes each time, written as zeros and skipped on reading.
constexpr int kReservedInts = 8;
constexpr int kReservedDoubles = 4;

int writePoint(SafeWriter *writer, const Point3 &p) {
  int status = binWriteDouble(writer, p.x);
  if (status == ST_OK) status = binWriteDouble(writer, p.y);
  if (status == ST_OK) status = binWriteDouble(writer, p.z);
  return status;
}

// The number is stored before it is tested, so after a failure the target may hold a NaN or an
// infinity; only the status tells.
int readValue(BinReader *reader, double *value) {
  const int status = binReadDouble(reader, value);
  if (status != ST_OK) return status;
  if (!std::isfinite(*value)) return STATUS_ERR(ST_READ_FAILED);
  return ST_OK;
}

int readPoint(BinReader *reader, Point3 *p) {
  int status = readValue(reader, &p->x);
  if (status == ST_OK) status = readValue(reader, &p->y);
  if (status == ST_OK) status = readValue(reader, &p->z);
  return status;
}

}  // namespace

int MachineCreate(int units, MachineDef **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  auto *machine = static_cast<MachineDef *>(std::calloc(1, sizeof(MachineDef)));
  if (!machine) return STATUS_ERR(ST_NO_MEMORY);
  MachineSetDefaults(units, machine);
  *out = machine;
  return ST_OK;
}

// toolChangePoint keeps its value: zero after MachineCreate, which clears the record first, or the
// old point when an existing machine is reset.
void MachineSetDefaults(int units, MachineDef *machine) {
  if (!machine) return;
  machine->kind = 0;
  machine->rotaryCentreA = Point3{0.0, 0.0, 0.0};
  machine->rotaryAxisA = Point3{1.0, 0.0, 0.0};
  machine->rotaryCentreB = Point3{0.0, 0.0, 0.0};
  machine->rotaryAxisB = Point3{0.0, 1.0, 0.0};
  // Half the edge of a cube centred on the origin: units 0 gives -200 to 200 on each axis, any
  // other value -5000 to 5000.
  const double half = units == 0 ? 200.0 : 5000.0;
  machine->travel = BBox{-half, -half, -half, half, half, half};
  machine->maxRpm = 25000;
  machine->spareValue = 1000;
}

void MachineFree(MachineDef **machine) {
  if (!machine) return;
  std::free(*machine);
  *machine = nullptr;
}

int MachineWrite(SafeWriter *writer, const MachineDef *machine) {
  if (!writer || !machine) return STATUS_ERR(ST_BAD_ARGS);
  int status = binWriteInt32(writer, machine->kind);
  if (status == ST_OK) status = writePoint(writer, machine->toolChangePoint);
  if (status == ST_OK) status = writePoint(writer, machine->rotaryCentreA);
  if (status == ST_OK) status = writePoint(writer, machine->rotaryAxisA);
  if (status == ST_OK) status = writePoint(writer, machine->rotaryCentreB);
  if (status == ST_OK) status = writePoint(writer, machine->rotaryAxisB);
  if (status == ST_OK) status = binWriteInt32(writer, machine->maxRpm);
  if (status == ST_OK) status = binWriteInt32(writer, machine->spareValue);
  for (int i = 0; i < kReservedInts && status == ST_OK; ++i) status = binWriteInt32(writer, 0);
  const BBox &t = machine->travel;
  if (status == ST_OK) status = writePoint(writer, Point3{t.minX, t.minY, t.minZ});
  if (status == ST_OK) status = writePoint(writer, Point3{t.maxX, t.maxY, t.maxZ});
  for (int i = 0; i < kReservedDoubles && status == ST_OK; ++i) status = binWriteDouble(writer, 0.0);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int MachineRead(BinReader *reader, MachineDef **out) {
  if (!reader || !out) return STATUS_ERR(ST_BAD_ARGS);
  // calloc clears the record, so fields beyond the point where a read breaks off are zero. The
  // caller must release it with MachineFree even after an error.
  auto *machine = static_cast<MachineDef *>(std::calloc(1, sizeof(MachineDef)));
  if (!machine) {
    *out = nullptr;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = machine;
  int32_t kind = 0;
  int status = binReadInt32(reader, &kind);
  if (status != ST_OK) return STATUS_ERR(status);
  // A kind out of range does not fail the read: 7 and -1 both become 0.
  machine->kind = (kind < 0 || kind > 3) ? 0 : kind;
  status = readPoint(reader, &machine->toolChangePoint);
  if (status == ST_OK) status = readPoint(reader, &machine->rotaryCentreA);
  if (status == ST_OK) status = readPoint(reader, &machine->rotaryAxisA);
  if (status == ST_OK) status = readPoint(reader, &machine->rotaryCentreB);
  if (status == ST_OK) status = readPoint(reader, &machine->rotaryAxisB);
  if (status == ST_OK) status = binReadInt32(reader, &machine->maxRpm);
  if (status == ST_OK) status = binReadInt32(reader, &machine->spareValue);
  if (status == ST_OK) status = binSkip(reader, kReservedInts * 4);
  // The corners go to locals first, so travel stays all zero unless the whole body was read.
  Point3 low{}, high{};
  if (status == ST_OK) status = readPoint(reader, &low);
  if (status == ST_OK) status = readPoint(reader, &high);
  if (status == ST_OK) status = binSkip(reader, kReservedDoubles * 8);
  if (status != ST_OK) return STATUS_ERR(status);
  machine->travel = BBox{low.x, low.y, low.z, high.x, high.y, high.z};
  return ST_OK;
}

void meshGetTriangleNormal(const MeshTriangle *triangle, Point3 *out) {
  if (triangle && out) *out = triangle->normal;
}
