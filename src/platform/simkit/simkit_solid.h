#pragma once
// Inside the simulation kit: stocks held as Open CASCADE solids (sampled stocks, and turned stocks
// once a drill left the spindle axis). Not for callers of the kit.
//
// Turning moves on a solid are gathered: their swept areas (in the stock's integer grid, as the
// profile stock cuts them) wait in `pending` and are revolved and cut in one boolean when the
// solid is next looked at, written or flushed. Every Open CASCADE call runs inside guarded(), so
// its exceptions and algorithms that end not done give ST_KIT_FAILURE and leave the solid as it
// was.

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/simkit/simkit_stock.h"

struct Mesh;

namespace simkit {

struct Solid {
  TopoDS_Shape shape;       // a solid, a compound of solids, or empty once cut away
  Paths pending;            // swept areas of turning moves not cut yet (non-zero fill, x may be < 0)
  int64_t pendingMoves = 0;
  int64_t booleans = 0;     // booleans run on this solid (creation, cuts, clash checks)
};

// Runs the work; an Open CASCADE exception or a false return gives ST_KIT_FAILURE, memory
// exhaustion ST_NO_MEMORY.
int guarded(const std::function<bool()> &work);

// A deep copy of the stock's solid into the copy (nothing when the stock has none).
int copySolid(const SimkitStock &from, SimkitStock *to);
// The stock's profile revolved into a solid (the tiles stay as the envelope).
int makeSolidFromProfile(SimkitStock *stock);
// Cuts the pending turning areas; ST_OK when there are none. The solid is the stock's record of
// its cuts, so a stock that is only looked at may still cut what it gathered.
int flushSolid(const SimkitStock &stock);
// Appends a turning move's swept areas to the pending batch (merged every so many moves).
void gatherTurning(SimkitStock *stock, const Paths &swept);
// Overlap volume of a turning move's swept area, revolved, with the solid; after a flush.
int turningOverlap(SimkitStock *stock, const Paths &swept, double *volume);

// The solid meshed within the deflection, as a closed mesh named like the turned stock's.
int solidMesh(const SimkitStock &stock, double deflection, Mesh **out);
// The deflection that matches `facets` sectors on the solid's largest radius.
double solidDeflectionFor(const SimkitStock &stock, int facets);
int solidBounds(const SimkitStock &stock, BBox *out);
int solidSection(const SimkitStock &stock, const Point3 &point, const Point3 &normal, TraceList *out);

// The solid's binary shape stream, and the solid from one (with the stock's tolerance checks).
int solidToBytes(const SimkitStock &stock, std::string *out);
int solidFromBytes(const std::string &bytes, SimkitStock *stock);

// Tests only: the next `count` booleans fail as if Open CASCADE had given up.
void failNextBooleansForTest(int count);

}  // namespace simkit
