/*
 * Writes a set of meshes to a section body and rebuilds the set from one. The version is turned
 * into a Form once, by writeForm or readForm, and readRecord or writeRecord then picks the record
 * routine for that form. Both read functions run through readBody, which builds the whole set
 * before it hands it out. Writing accepts fewer versions than reading does.
 */
#include "core/GeomArchive.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/mesharchive.h"
#include "core/ring.h"
#include "core/status.h"

namespace {

// Mesh record forms.
enum class Form { None, Topology, TopologyFloat, Compact };

// Versions are doubles and 2.54 has no exact binary value, so they are compared within this
// tolerance.
constexpr double kVersionTol = 1e-9;
// The smallest mesh record of any form (a compact record without vertices or triangles).
constexpr uint64_t kSmallestRecord = MESHARCHIVE_NAME_BYTES + 12;

bool near(double v, double w) { return std::fabs(v - w) <= kVersionTol; }

// Takes only the listed versions: 2.7 or 3.5 gives None, while 6.2 gives Compact through the open
// upper end.
Form writeForm(double version) {
  // Without this test, positive infinity would pass the ">= 5" test below and count as Compact.
  if (!std::isfinite(version)) return Form::None;
  if (near(version, 2.5)) return Form::Topology;
  if (near(version, 2.54)) return Form::TopologyFloat;
  if (near(version, 3.0) || near(version, 4.0) || version >= 5.0 - kVersionTol) return Form::Compact;
  return Form::None;
}

// The order matters: 2.54 is matched within the tolerance first, so a value a hair above it is not
// taken for Compact. A version such as 2.52 falls through to None.
Form readForm(double version) {
  if (!std::isfinite(version)) return Form::None;
  if (version <= 2.5 + kVersionTol) return Form::Topology;
  if (near(version, 2.54)) return Form::TopologyFloat;
  if (version > 2.54) return Form::Compact;
  return Form::None;
}

int readRecord(Form form, BinReader *file, Mesh **mesh) {
  switch (form) {
    case Form::Topology:
      return mesharchiveReadTopology(file, mesh);
    case Form::TopologyFloat:
      return mesharchiveReadTopologyFloat(file, mesh);
    case Form::Compact:
      return mesharchiveRead(file, mesh);
    case Form::None:
      break;
  }
  return STATUS_ERR(ST_READ_FAILED);
}

int writeRecord(Form form, SafeWriter *file, const Mesh *mesh) {
  switch (form) {
    case Form::Topology:
      return mesharchiveWriteTopology(file, mesh);
    case Form::TopologyFloat:
      return mesharchiveWriteTopologyFloat(file, mesh);
    case Form::Compact:
      return mesharchiveWrite(file, mesh);
    case Form::None:
      break;
  }
  return STATUS_ERR(ST_BAD_ARGS);
}

// Reads the body with its header, always present when `headerAlways`; records in `form`.
int readBody(Form form, bool headerAlways, BinReader *file, GeomSet **out) {
  if (file == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  int status = binReadInt32(file, &count);
  if (status != ST_OK) return STATUS_ERR(status);
  if (count < 0) return STATUS_ERR(ST_READ_FAILED);
  // In the newer body a zero count is the whole body. The older one still has its header, which is
  // read past below so that the reader ends up behind it.
  if (count == 0 && !headerAlways) return ST_OK;

  char name[MESHARCHIVE_NAME_BYTES];
  int32_t units = 0, kind = 0;
  status = binReadBytes(file, name, sizeof name);
  if (status == ST_OK) status = binReadInt32(file, &units);
  if (status == ST_OK) status = binReadInt32(file, &kind);
  if (status != ST_OK) return STATUS_ERR(status);
  if (count == 0) return ST_OK;
  // Tested only after the empty cases, so an empty body succeeds even when its version has no
  // record form.
  if (form == Form::None) return STATUS_ERR(ST_READ_FAILED);
  // Refuses a count too large for the bytes left before any set or mesh is made.
  status = binCheckCount(file, count, kSmallestRecord);
  if (status != ST_OK) return STATUS_ERR(status);

  GeomSet *set = nullptr;
  status = geomCreate(units, kind, &set);
  if (status != ST_OK) return STATUS_ERR(status);
  // The stored name may fill all its bytes without a terminator, so the scan is bounded by the
  // array as well.
  size_t length = 0;
  while (length < sizeof name && name[length] != '\0') ++length;
  std::memcpy(set->name, name, length);

  for (int32_t i = 0; i < count && status == ST_OK; ++i) {
    Mesh *mesh = nullptr;
    status = readRecord(form, file, &mesh);
    if (status == ST_OK) status = geomAddMesh(mesh, set);
    // A mesh belongs to this loop until geomAddMesh succeeds; on failure it is released here, not
    // with the set.
    if (status != ST_OK) meshFree(&mesh);
  }
  if (status != ST_OK) {
    geomFree(&set);
    return STATUS_ERR(status);
  }
  set->stamp = TRINextStamp();
  *out = set;
  return ST_OK;
}

}  // namespace

int GeomArchiveWrite(double version, SafeWriter *file, const GeomSet *set) {
  if (file == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Form form = writeForm(version);
  // Refused before the first byte goes out, so a bad version leaves the file as it was.
  if (form == Form::None) return STATUS_ERR(ST_BAD_ARGS);
  const int32_t count = (set != nullptr) ? ringCount(set->meshes) : 0;
  int status = binWriteInt32(file, count);
  if (status != ST_OK) return STATUS_ERR(status);
  if (count == 0) return ST_OK;
  status = binWriteBytes(file, set->name, MESHARCHIVE_NAME_BYTES);
  if (status == ST_OK) status = binWriteInt32(file, set->units);
  if (status == ST_OK) status = binWriteInt32(file, set->kind);
  if (status != ST_OK) return STATUS_ERR(status);
  // The ring is closed and the count is above 0 here, so the walk tests for the first node only
  // after handling a node.
  const RingNode *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    // The node's data holds the mesh's address, not the mesh itself.
    std::memcpy(&mesh, node->data, sizeof mesh);
    status = writeRecord(form, file, mesh);
    // The count and any earlier records are already in the file when a later record fails.
    if (status != ST_OK) return STATUS_ERR(status);
    node = node->next;
  } while (node != first);
  return ST_OK;
}

int GeomArchiveRead(double version, BinReader *file, GeomSet **out) {
  return readBody(readForm(version), false, file, out);
}

int GeomArchiveReadOld(BinReader *file, GeomSet **out) { return readBody(Form::Topology, true, file, out); }
