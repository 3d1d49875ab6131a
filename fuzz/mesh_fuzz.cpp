// Mesh records (compact, topology with doubles, topology with floats) and geometry-set bodies.
// Whatever reads is saved as the current part file saves it (compact), read again and saved
// again: both saves must be equal.

#include <cstdint>

#include "core/GeomArchive.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/mesharchive.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"

namespace {

constexpr const char *kMesh = "mesh record";
constexpr const char *kGeom = "geometry set";
// Each save of a geometry set uses this version, whatever version its input was read as.
constexpr double kCurrentVersion = 5.2;

using MeshReader = int (*)(BinReader *, Mesh **);
using MeshWriter = int (*)(SafeWriter *, const Mesh *);

// Saves the mesh with `write`, reads it back with `read`, saves again and compares.
void roundTrip(const Mesh *mesh, MeshWriter write, MeshReader read) {
  // The baseline is this save and not the input bytes, so an input that the writer would lay out
  // differently still passes.
  int st = fuzzSave("out", [&](SafeWriter *w) { return write(w, mesh); });
  fuzzCheck(st == ST_OK, kMesh, "a mesh that was read cannot be saved", st);
  Mesh *again = nullptr;
  {
    // The inner scope closes the file before the later steps run.
    FuzzBinFile f(fuzzPath("out"));
    st = read(&f.reader, &again);
  }
  fuzzCheck(st == ST_OK && again != nullptr, kMesh, "a saved mesh cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return write(w, again); });
  // Can be freed before the check, because the comparison needs only the two files.
  meshFree(&again);
  fuzzCheck(st == ST_OK && fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kMesh,
            "a mesh changes when saved and opened again", st);
}

// The set stays the caller's; only the copy read back is freed here.
void geomRoundTrip(const GeomSet *set) {
  int st = fuzzSave("out", [&](SafeWriter *w) { return GeomArchiveWrite(kCurrentVersion, w, set); });
  fuzzCheck(st == ST_OK, kGeom, "a geometry set that was read cannot be saved", st);
  GeomSet *again = nullptr;
  {
    FuzzBinFile f(fuzzPath("out"));
    st = GeomArchiveRead(kCurrentVersion, &f.reader, &again);
  }
  fuzzCheck(st == ST_OK, kGeom, "a saved geometry set cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return GeomArchiveWrite(kCurrentVersion, w, again); });
  geomFree(&again);
  fuzzCheck(st == ST_OK && fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kGeom,
            "a geometry set changes when saved and opened again", st);
}

}  // namespace

// Tries the same bytes as each of the three record forms in turn. A form that rejects them is
// skipped and the next one still runs.
int fuzzMeshRecord(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  struct Form {
    MeshReader read;
    MeshWriter write;
  };
  const Form forms[] = {{mesharchiveRead, mesharchiveWrite},
                        {mesharchiveReadTopology, mesharchiveWriteTopology},
                        {mesharchiveReadTopologyFloat, mesharchiveWriteTopologyFloat}};
  for (const Form &form : forms) {
    Mesh *mesh = nullptr;
    int st;
    {
      FuzzBinFile f(in);
      st = form.read(&f.reader, &mesh);
    }
    if (st != ST_OK || mesh == nullptr) continue;
    roundTrip(mesh, form.write, form.read);
    // Overwrites out and out2 from the round trip before; for the compact form it repeats that
    // round trip.
    roundTrip(mesh, mesharchiveWrite, mesharchiveRead);   // the current save
    meshFree(&mesh);
  }
  return 0;
}

int fuzzGeomSet(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  // The three record forms by version, and the older body.
  const double versions[] = {2.5, 2.54, kCurrentVersion, -1.0};
  for (double version : versions) {
    GeomSet *set = nullptr;
    int st;
    {
      FuzzBinFile f(in);
      // A negative version is a marker that picks the older reader and is never passed on; 2.5,
      // 2.54 and 5.2 go to GeomArchiveRead as they are.
      st = version < 0 ? GeomArchiveReadOld(&f.reader, &set) : GeomArchiveRead(version, &f.reader, &set);
    }
    if (st != ST_OK) continue;
    // A set read as 2.5 is written as 5.2, read as 5.2 and written again, so both compared files
    // are in the current form.
    geomRoundTrip(set);
    geomFree(&set);
  }
  return 0;
}
