#include "milling/path.h"

#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "machining/mop.h"
#include "machining/stock.h"

int pathGetClearancePlane(const Stock *stock, const GeomSet *part, double distance, const CurveSet *curves,
                          const ClearancePlane *clearance, double *out) {
  if (!clearance || !out) return STATUS_ERR(ST_BAD_ARGS);
  BBox box;
  bsInitBox(&box);
  BBox other;
  if (part && geomGetBox(part, &other) == ST_OK && bsIsBoxSet(&other)) bsUnionBoxes(&box, &other, &box);
  if (curves && cvgeomGetBox(curves, &other) == ST_OK && bsIsBoxSet(&other)) bsUnionBoxes(&box, &other, &box);

  BBox stockBox;
  bsInitBox(&stockBox);
  if (stock) stockGetBox(stock, &stockBox);
  const bool stockSet = stock && bsIsBoxSet(&stockBox);

  switch (clearance->mode) {
    case 0:
      if (stockSet) bsUnionBoxes(&box, &stockBox, &box);
      if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
      *out = box.maxZ + distance;
      return ST_OK;
    case 1:
      if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
      *out = box.maxZ + clearance->partDistance;
      return ST_OK;
    case 2:
      if (stockSet) {
        *out = stockBox.maxZ + clearance->stockDistance;
        return ST_OK;
      }
      if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
      *out = box.maxZ + clearance->stockDistance;
      return ST_OK;
    case 3:
      *out = clearance->absolute;
      return ST_OK;
    default:
      return STATUS_ERR(PATH_ST_BAD_CLEARANCE);
  }
}
