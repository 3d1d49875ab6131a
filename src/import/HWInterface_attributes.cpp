/*
 * Builds attribute records for imported objects and the rectangular trim curve for a surface that
 * came without loops. Records are copied from one filled-in model, and the array owns each copy
 * once it is appended. The curve is made in the given kernel context and handed out only when
 * complete.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "core/array.h"
#include "core/status.h"
#include "import/HWInterface.h"
#include "import/ImportedAttributes.h"
#include "platform/nurbs/nlib.h"

int HWInterfaceAppendAttributes(const HWInterfaceKitAttributes *kit, int pieces, int *regionCounter,
                                PtrArray *attributes) {
  if (pieces < 0) return ST_BAD_ARGS;
  // Returning here also leaves the region counter alone, so no number is used up.
  if (attributes == nullptr || pieces == 0) return ST_OK;
  ImportedObjectAttributes model;
  // Fields not set below stay zero, which gives an empty name when there is neither a name nor a
  // counter.
  std::memset(&model, 0, sizeof model);
  if (kit != nullptr && kit->hasColour != 0) {
    model.red = importedColourFromPercent(kit->colour[0]);
    model.green = importedColourFromPercent(kit->colour[1]);
    model.blue = importedColourFromPercent(kit->colour[2]);
  }
  if (kit != nullptr && kit->levels != nullptr && kit->levelCount > 0) model.layerIndex = kit->levels[0];
  if (kit != nullptr && kit->name != nullptr) {
    importedCopyName(model.name, kit->name);
  } else if (regionCounter != nullptr) {
    std::snprintf(model.name, sizeof model.name, "Region%d", *regionCounter);
    // The counter rises once per call, not per piece: at 3 with two pieces, both are "Region3" and
    // the next object is "Region4".
    ++*regionCounter;
  }
  for (int i = 0; i < pieces; ++i) {
    auto *record = new (std::nothrow) ImportedObjectAttributes(model);
    if (record == nullptr) return ST_NO_MEMORY;
    const int rc = arrayAppendPtr(record, attributes);
    if (rc != ST_OK) {
      delete record;
      return rc;
    }
  }
  return ST_OK;
}

int HWInterfaceMakeRectangleCurve(const NkSurface *surface, stacks *context, NkCurve **out) {
  if (surface == nullptr || context == nullptr || context->kernel == nullptr || out == nullptr) return ST_BAD_ARGS;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  int rc = U_surpar(surface, &u0, &u1, &v0, &v1);
  if (rc != NK_OK) return rc;
  NkCurve *curve = S_getcus(static_cast<NkContext *>(context->kernel));
  if (curve == nullptr) return ST_NO_MEMORY;
  U_inicur(curve);
  // Each pole is four numbers, x, y, z and weight; the first corner is repeated to close the loop.
  const double poles[] = {u0, v0, 0, 1, u1, v0, 0, 1, u1, v1, 0, 1, u0, v1, 0, 1, u0, v0, 0, 1};
  // Seven knots for five poles make degree 7 - 5 - 1 = 1, with each side a quarter of the range.
  const double knots[] = {0, 0, 0.25, 0.5, 0.75, 1, 1};
  rc = U_curspu(curve, 5, poles, 7, knots);
  if (rc != NK_OK) {
    U_kilcur(curve);
    return rc;
  }
  *out = curve;
  return ST_OK;
}
