#pragma once
// What the mesh-file harnesses share: a failed read hands out nothing, and a set that was read is
// saved as ASCII STL (the one writer of meshes as files), which must read again.

#include <string>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "fuzz_support.h"
#include "import/STLInterface.h"

// Checks the reader's promises for one result and frees the set.
inline void fuzzImportResult(const char *harness, int status, GeomSet **set, int kind, int units) {
  fuzzCheck(status == ST_OK || *set == nullptr, harness, "a failed read handed out a set", status);
  if (*set == nullptr) return;
  fuzzCheck((*set)->kind == kind && (*set)->units == units, harness, "the set has the wrong kind or units");
  int live = 0;
  for (int i = 0; i < ringCount((*set)->meshes); ++i) {
    const Mesh *mesh = *static_cast<Mesh **>(ringGetAt((*set)->meshes, i));
    for (int t = 0; t < mesh->triangleCount; ++t) live += (mesh->triangles[t].flags & MESH_TRIANGLE_DELETED) == 0;
  }
  const std::string out = fuzzPath("out.stl");
  const int saved = geomWriteStl(out.c_str(), *set);
  geomFree(set);
  fuzzCheck(saved == ST_OK, harness, "a set that was read cannot be saved as STL", saved);
  if (live == 0) return;
  GeomSet *again = nullptr;
  const int st = STLInterfaceReadAscii(out.c_str(), &again);
  // Six saved digits may merge corners into triangles without area: a malformed file then.
  fuzzCheck(st == ST_OK || st == ST_BAD_ARGS, harness, "a saved STL file cannot be read again", st);
  fuzzCheck(st == ST_OK || again == nullptr, harness, "a failed read handed out a set", st);
  geomFree(&again);
}
