// IGES and STEP files: the bytes go through the document's open sequence; what it hands out must
// be whole (records paired with the curves, the sets labelled), and the faceted surfaces are saved
// as STL and read again.

#include <cstdint>

#include "core/array.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/HWIGESInterface.h"
#include "import/HWSTEPInterface.h"
#include "import_fuzz.h"

namespace {

// units is the unit the result must be in, and a negative value accepts whatever unit the import
// reports. IGES passes -1 and STEP passes 1.
void checkImport(const char *harness, int rc, int status, HWImport *import, int units) {
  // HWIGES_ST_NOTHING_LOADED is the one failure code accepted, for STEP opens as well.
  fuzzCheck(rc == 0 || rc == HWIGES_ST_NOTHING_LOADED, harness, "an open gave an unknown status", rc);
  fuzzCheck(rc == 0 || (import->geometry == nullptr && import->curves == nullptr && import->curveAttributes == nullptr),
            harness, "a failed open handed out something", status);
  // The check above has shown that a failed open handed out neither geometry nor curves, so the
  // function ends here.
  if (rc != 0) return;
  fuzzCheck(import->geometry != nullptr || import->curves != nullptr, harness, "an open succeeded with nothing");
  if (import->curves != nullptr) {
    // With negative units the value is compared with itself and passes.
    fuzzCheck(import->curves->units == (units < 0 ? import->curves->units : units), harness, "curves in the wrong unit");
    // More records than curves are allowed, fewer are not.
    fuzzCheck(import->curveAttributes->count >= ringCount(import->curves->nurbsCurves), harness,
              "curves without records");
  }
  if (import->geometry != nullptr) {
    fuzzCheck(import->surfaceAttributes->count > 0, harness, "surfaces without records");
    // The set is taken out of the import before fuzzImportResult gets it, so HWInterfaceFreeImport
    // below no longer finds it there.
    GeomSet *geometry = import->geometry;
    import->geometry = nullptr;
    // With negative units the set's own unit is the expected one, as for the curves.
    fuzzImportResult(harness, ST_OK, &geometry, GEOM_KIND_OTHER, units < 0 ? geometry->units : units);
  }
  HWInterfaceFreeImport(import);
}

}  // namespace

int fuzzIgesFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.igs", data, size);
  HWImport import;
  int status = 0;
  const int rc = HWIGESInterfaceOpen(in.c_str(), 1, 0.01, &import, &status);
  checkImport("iges_file", rc, status, &import, -1);
  return 0;
}

int fuzzStepFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.stp", data, size);
  HWImport import;
  int status = 0;
  const int rc = HWSTEPInterfaceOpen(in.c_str(), 1, 0.01, &import, &status);
  checkImport("step_file", rc, status, &import, 1);
  return 0;
}
