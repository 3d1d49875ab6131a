/*
 * Creates, measures, moves, stores and frees the raw stock of a part, and keeps the snapshot
 * records that name its simulation files. stockCreate fills a zeroed record through makeShape,
 * which picks a block, a given geometry, an extrusion or a revolved profile by kind. Grid
 * building, box queries and moves then work on that record, and a changed stamp marks a new state.
 * The two functions that look at a snapshot load it into the live stock, take their result and
 * then load the earlier snapshot again, so the order of their calls matters. Failures come back as
 * status codes, and partly built shapes are released on the way out.
 */
#include "machining/stock.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/MESHFaceSet.h"
#include "core/TRI.h"
#include "core/geom.h"
#include "core/status.h"
#include "import/STLInterface.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "trace/TraceOffset.h"
#include "trace/trace_arc.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"
#include "turning/TraceTurning.h"

namespace {

// The path when it is set and ends within its array, else null.
const char *pathOf(const StockSnapshot *snapshot) {
  const char *path = snapshot->filePath;
  // The search for a terminator keeps stat and remove from reading past the array when a record
  // holds a path that fills it completely.
  if (!path[0] || !std::memchr(path, '\0', sizeof snapshot->filePath)) return nullptr;
  return path;
}

bool fileExists(const char *path) {
  struct stat info;
  // A directory or device at the path counts as missing. stat follows symbolic links, so a link to
  // a regular file counts as present.
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A failed deletion is tried once more.
void removeFile(const char *path) {
  if (std::remove(path) != 0) std::remove(path);
}

}  // namespace

int stockSnapshotCreate(StockSnapshot **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory is the empty state: no owner, stamp 0 and an empty path, for which
  // stockSnapshotIsValid gives 0.
  auto *snapshot = static_cast<StockSnapshot *>(std::calloc(1, sizeof(StockSnapshot)));
  if (!snapshot) return STATUS_ERR(ST_NO_MEMORY);
  *out = snapshot;
  return ST_OK;
}

int stockSnapshotFree(StockSnapshot **snapshot) {
  if (!snapshot || !*snapshot) return ST_OK;
  // The path can outlive its file, since a discard leaves it set. The removal may therefore find
  // nothing, and its result is ignored.
  if (const char *path = pathOf(*snapshot)) removeFile(path);
  std::free(*snapshot);
  *snapshot = nullptr;
  return ST_OK;
}

int stockSnapshotIsValid(const StockSnapshot *snapshot) {
  if (!snapshot || !snapshot->owner) return 0;
  const char *path = pathOf(snapshot);
  return path && fileExists(path) ? 1 : 0;
}

int stockSnapshotDiscard(StockSnapshot *snapshot) {
  if (!snapshot) return STATUS_ERR(ST_BAD_ARGS);
  const char *path = pathOf(snapshot);
  if (path && fileExists(path)) removeFile(path);
  // Clearing the owner is what makes the record empty: stockSnapshotIsValid tests it first and
  // gives 0 even though the path is still set.
  snapshot->owner = nullptr;
  snapshot->stamp = 0;
  return ST_OK;
}

namespace {

// Tolerance of the shapes made here and the margin around the extruded regions, by units.
double shapeTolerance(int metric) { return metric ? 0.03 : 0.001; }
// makeExtrusion widens its box by ten of these on each side: 3.81 for metric stock, 0.15 for inch
// stock.
double regionMargin(int metric) { return metric ? 0.381 : 0.015; }
// The grid value passed to the grid functions, by units.
double gridValue(int metric) { return metric ? 0.03 : 0.001; }
// Grid sizing: at least this many cells across the box, at most the other.
constexpr double kMinCellsAcross = 500;
constexpr double kMaxCellsAcross = 2000;
constexpr double kMmPerInch = 25.4;
// This is the selector handed to bsGetTolerance, not a length; the length comes back through the
// pointer.
constexpr int kMachiningTolerance = 7;

// Calls f on each point of the ring, starting at the first. The ring is circular, so the end test
// has to follow the first visit. f gets the point itself and may change it, but must not remove
// its node, because the next link is read after the call.
template <class F>
void forEachPoint(Trace *trace, F f) {
  if (!trace || !trace->used) return;
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *node = first;
  do {
    f(*static_cast<TracePoint *>(node->data));
    node = node->next;
  } while (node != first);
}

// Twice the signed area of the trace's points in XY: positive counter-clockwise.
double signedArea(Trace *trace) {
  // Sums the cross products of neighbouring points. The square (0,0), (1,0), (1,1), (0,1) gives 0
  // + 1 + 1 and a closing 0, so 2, twice its area. An empty trace gives 0.
  double sum = 0;
  const TracePoint *prev = nullptr, *first = nullptr;
  forEachPoint(trace, [&](TracePoint &p) {
    if (prev) sum += prev->x * p.y - p.x * prev->y;
    else first = &p;
    prev = &p;
  });
  // Closes the polygon from the last point to the first. When the trace already repeats its first
  // point, this term is zero and changes nothing.
  if (prev && first) sum += prev->x * first->y - first->x * prev->y;
  return sum;
}

// Frees the trace when the scope ends, so the early returns of makeRevolved need no clean-up. The
// pointer may be exchanged while it is held. Copying the owner would free one ring twice.
struct TraceOwner {
  Trace *t = nullptr;
  ~TraceOwner() { ringFree(&t); }
};
// Does the same for a list. A trace taken out of a node must be nulled there first, or it is freed
// along with the list.
struct ListOwner {
  TraceList l = nullptr;
  ~ListOwner() { traceFreeList(&l); }
};

// Kind 6: the regions extruded from the base to the height.
int makeExtrusion(int metric, TraceList regions, const double *params, Stock *stock) {
  const double u = shapeTolerance(metric);
  ListOwner copy;
  // The steps below flatten arcs and overwrite z, so they run on a prepared copy and the caller's
  // regions keep their points.
  int status = traceListPrepareRegions(0, nullptr, regions, &copy.l);
  if (status == ST_OK) status = traceListLinearize(u, &copy.l);
  if (status != ST_OK) return status;
  const double height = params[0], base = params[1];
  bslistForEach<TraceListNode>(copy.l, [base](TraceListNode *node) {
    forEachPoint(node->trace, [base](TracePoint &p) { p.z = base; });
  });
  BsList nest = nullptr;
  status = tracenestCreateNodes(&copy.l, &nest);
  if (status == ST_OK) status = tracenestBuild(&nest);
  // One outer loop is allowed, since the stock is a single extruded body. Loops nested inside it
  // hang below its node and are not counted here.
  if (status == ST_OK && bslistCount(nest) > 1) status = STATUS_ERR(ST_ONE_REGION_LOOP);
  BBox box;
  bsInitBox(&box);
  if (status == ST_OK) status = tracenestListGetBBox(nest, &box);
  if (status == ST_OK) {
    const double w = 10 * regionMargin(metric);
    box.minX -= w, box.minY -= w, box.maxX += w, box.maxY += w;
    // The box is flat: both z limits lie at the base, and the height goes to geomCreateExtrusion
    // as its own argument.
    box.minZ = box.maxZ = base;
    status = geomCreateExtrusion(height, u, nest, &box, &stock->geometry);
  }
  // The nest is freed on success and failure alike, so the status is not tested until after this
  // call.
  traceFreeNestTree(&nest);
  if (status != ST_OK) return status;
  stock->extrusionHeight = height;
  stock->extrusionBase = base;
  return geomGetBox(stock->geometry, &stock->box);
}

// Kinds 9-12: the first region as a profile in XZ (10, 11: closed to the axis first), revolved.
int makeRevolved(int kind, const double *offset, TraceList regions, Stock *stock) {
  double tol = 0;
  bsGetTolerance(kMachiningTolerance, &tol);
  // The first region alone makes the profile; further regions in the list are ignored.
  const auto *first = static_cast<const TraceListNode *>(regions);
  TraceOwner p;
  int status = traceCopy(first->trace, &p.t);
  if (status != ST_OK) return status;
  if (kind == STOCK_TURN_REVOLVE || kind == STOCK_TURN_PART_OFFSET) {
    const Point3 origin{0, 0, 0}, alongAxis{0, 0, 1}, radial{1, 0, 0};
    // Lays the XZ profile into the XY plane, axis along x and radius along y, because signedArea
    // and the offset work in XY. A point with x = 10 and z = 4 becomes (4, 10). The second
    // transform below undoes this.
    traceTransformToFrame(p.t, &origin, &alongAxis, &radial);
    if (kind == STOCK_TURN_PART_OFFSET) {
      if (!offset) return STATUS_ERR(ST_BAD_ARGS);
      ListOwner offsets;
      // Side 1 is the left of the path and 0 the right. Outside is the left of a clockwise
      // outline, whose area is negative, and the right of a counter-clockwise one, so a positive
      // offset grows the part either way.
      const int side = signedArea(p.t) < 0 ? 1 : 0;
      status = TraceOffsetTrace(side, *offset, tol, &tol, p.t, &offsets.l);
      if (status != ST_OK) return status;
      if (!offsets.l) return STATUS_ERR(ST_FAILURE);
      auto *node = static_cast<TraceListNode *>(offsets.l);
      // Takes over the first offset trace in place of the unshifted one. The node's pointer is
      // nulled because the list owner would otherwise free the trace still in use.
      ringFree(&p.t);
      p.t = node->trace;
      node->trace = nullptr;
    }
    // The offset has to come before these two steps: the lines that close the outline to the axis
    // must not be shifted away from it.
    if ((status = TraceTurningPreparePart(&p.t)) != ST_OK) return status;
    if ((status = TraceTurningBuildStockOutline(1, 0, &p.t)) != ST_OK) return status;
    const Point3 radialBack{0, 1, 0}, axisBack{0, 0, 1};
    traceTransformToFrame(p.t, &origin, &radialBack, &axisBack);
  }
  // The stock keeps its own copy of the revolved profile, since p frees the working trace on
  // return.
  if ((status = traceCopy(p.t, &stock->profile)) != ST_OK) return status;
  const Point3 origin{0, 0, 0}, axis{0, 0, 1};
  if ((status = geomCreateRevolved(tol, p.t, &origin, &axis, &stock->geometry)) != ST_OK) return status;
  stock->margins = {0, tol, 0};
  return geomGetBox(stock->geometry, &stock->box);
}

// Fills the shape fields for the kind. On failure the stock may be partly filled, which is why
// stockCreate frees it afterwards. A kind outside the enumeration gives ST_OK and a stock without
// a shape.
int makeShape(int metric, int kind, const BBox *box, const Point3 *margins, const double *offset,
              GeomSet *geometry, TraceList *regions, const double *params, Stock *stock) {
  switch (kind) {
    case STOCK_BOX:
      if (!box || !margins) return STATUS_ERR(ST_BAD_ARGS);
      // Here the stored box stays without its margins; stockBuildGrid hands both to
      // GBUFFCreateForStock. The next two kinds store the grown box instead.
      stock->box = *box;
      stock->margins = *margins;
      return geomCreateBlock(box, margins, &stock->geometry);
    case STOCK_PART_BOX:
    case STOCK_TOOLPATH_BOX: {
      if (!box || !margins) return STATUS_ERR(ST_BAD_ARGS);
      const int status = geomCreateBlock(box, margins, &stock->geometry);
      if (status != ST_OK) return status;
      stock->box = *box;
      bsExpandBox(&stock->box, margins);
      // Puts the lower limit back after the growth on all sides. With z from 0 to 20 and a z
      // margin of 5, the result runs from 0 to 25.
      stock->box.minZ = box->minZ;
      stock->margins = *margins;
      return ST_OK;
    }
    case STOCK_PART_OFFSET:
      if (!offset || !box) return STATUS_ERR(ST_BAD_ARGS);
      stock->box = *box;
      // The box grows sideways and upward but keeps its floor. An offset of 2 turns 0..100 by
      // 0..50 by 0..20 into -2..102 by -2..52 by 0..22.
      stock->box.minX -= *offset, stock->box.minY -= *offset;
      stock->box.maxX += *offset, stock->box.maxY += *offset, stock->box.maxZ += *offset;
      stock->offsetDistance = *offset;
      return ST_OK;
    case STOCK_MODEL:
    case STOCK_CYLINDER:
    case STOCK_PART_CYLINDER:
      if (!geometry) return STATUS_ERR(ST_BAD_ARGS);
      // The geometry is held before its box is known. If geomGetBox fails, stockCreate lets go of
      // the pointer again, so the caller's set is not freed.
      stock->geometry = geometry;
      return geomGetBox(geometry, &stock->box);
    case STOCK_REGIONS:
      if (!regions || !*regions) return STATUS_ERR(ST_NULL_REF);
      if (!params) return STATUS_ERR(ST_BAD_ARGS);
      return makeExtrusion(metric, *regions, params, stock);
    case STOCK_TURN_PROFILE:
    case STOCK_TURN_REVOLVE:
    case STOCK_TURN_PART_OFFSET:
    case STOCK_TURN_PART_CYLINDER:
      if (!regions) return STATUS_ERR(ST_NULL_REF);
      // An absent list pointer and an empty list give different codes here, unlike kind 6, which
      // reports both as ST_NULL_REF.
      if (!*regions) return STATUS_ERR(ST_BAD_ARGS);
      return makeRevolved(kind, offset, *regions, stock);
    default:
      return ST_OK;
  }
}

// The model's grid when the stock has a grid model.
GBuff *gridOf(const Stock *stock) {
  return stock && stock->model && stock->model->kind == CUTSIM_GRID ? stock->model->grid : nullptr;
}

bool copyPath(const char *path, char (&field)[1024]) {
  if (!path) return true;
  const size_t n = strnlen(path, sizeof field);
  // The terminator must fit too, so 1023 characters is the longest path taken. A null path leaves
  // the field as it is, empty in a new stock.
  if (n >= sizeof field) return false;
  std::memcpy(field, path, n + 1);
  return true;
}

}  // namespace

int stockMakeModelPath(char *out, size_t size) {
  if (!out || size == 0) return STATUS_ERR(ST_BAD_ARGS);
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !dir[0]) dir = "/tmp";
  std::string name = std::string(dir) + "/ZQStockXXXXXX";
  // Checked before mkstemp creates anything, so an output that is too small leaves no stray file
  // behind.
  if (name.size() >= size) return STATUS_ERR(ST_BAD_ARGS);
  // mkstemp replaces the six X characters and creates the file in one step, so no other process
  // can claim the name in between. The file stays after close, and whoever gets the name has to
  // delete it.
  const int fd = mkstemp(name.data());
  if (fd < 0) return STATUS_ERR(ST_WRITE_FAILED);
  close(fd);
  std::memcpy(out, name.c_str(), name.size() + 1);
  return ST_OK;
}

int stockCreate(int metric, int kind, const BBox *box, const Point3 *margins, const double *offset,
                GeomSet *geometry, TraceList *regions, const double *params, const char *modelPath, Stock **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *stock = static_cast<Stock *>(std::calloc(1, sizeof(Stock)));
  if (!stock) return STATUS_ERR(ST_NO_MEMORY);
  stock->kind = kind;
  stock->metric = metric;
  int status = makeShape(metric, kind, box, margins, offset, geometry, regions, params, stock);
  if (status == ST_OK && !copyPath(modelPath, stock->modelPath)) status = STATUS_ERR(ST_BAD_ARGS);
  if (status == ST_OK) status = stockSnapshotCreate(&stock->snapshot);
  if (status != ST_OK) {
    // The caller keeps its geometry and its model file.
    if (stock->geometry == geometry) stock->geometry = nullptr;
    // stockFree deletes the file named here, so the path is emptied before the failed record is
    // freed.
    stock->modelPath[0] = '\0';
    stockFree(&stock);
    return status;
  }
  stock->useGeometryBox = 1;
  stock->stamp = TRINextStamp();
  *out = stock;
  return ST_OK;
}

int stockFree(Stock **stock) {
  if (!stock || !*stock) return ST_OK;
  // Releases what the stock owns. loadedSnapshot is a plain reference and is left alone. The model
  // path is searched for a terminator before it is used as a string.
  Stock *s = *stock;
  geomFree(&s->geometry);
  ringFree(&s->profile);
  CutSimFreeModel(&s->model);
  stockSnapshotFree(&s->snapshot);
  if (std::memchr(s->modelPath, '\0', sizeof s->modelPath)) stockRemoveFile(s, s->modelPath);
  std::free(s);
  *stock = nullptr;
  return ST_OK;
}

int stockGetGridResolution(int metric, int fineness, const BBox *box, double *out) {
  if (!box || !out) return STATUS_ERR(ST_BAD_ARGS);
  // With metric units, a 100 by 50 box and fineness 1, the base is 0.015 inch or 0.381 mm. That
  // gives about 262 cells, too few, so the cell becomes 100 / 500 = 0.2. Fineness 5 gives 0.0762
  // and about 1312 cells, which stands. Fineness 10 would give about 2625 cells, so the cell
  // becomes 100 / 2000 = 0.05.
  const double length = std::max(std::fabs(box->maxX - box->minX), std::fabs(box->maxY - box->minY));
  const double unit = metric ? kMmPerInch : 1.0;
  double base = length < unit ? 0.003 : length < 2.5 * unit ? 0.0075 : length < 10 * unit ? 0.015
              : length < 20 * unit ? 0.02 : 0.03;
  if (metric) base *= kMmPerInch;
  const double cell = base / std::clamp(fineness, 1, 10);
  double result = length / cell >= kMinCellsAcross ? cell : length / kMinCellsAcross;
  if (length / result > kMaxCellsAcross) result = length / kMaxCellsAcross;
  *out = result;
  return ST_OK;
}

// The grid goes to the caller and is not attached to the stock's model here. The fineness is
// stored at once, so it stays changed even when the build fails later.
int stockBuildGrid(int metric, int fineness, const GeomSet *part, Stock *stock, GBuff **out) {
  if (!stock || !out) return STATUS_ERR(ST_BAD_ARGS);
  stock->gridFineness = fineness;
  const double g = gridValue(metric);
  double cell = 0;
  // The status can be ignored: both pointers are set, and null arguments are the one failure of
  // that function.
  stockGetGridResolution(metric, fineness, &stock->box, &cell);
  GBuff *grid = nullptr;
  int status = ST_OK;
  switch (stock->kind) {
    case STOCK_BOX:
      status = GBUFFCreateForStock(&stock->box, &stock->margins, g, cell, &grid);
      break;
    case STOCK_PART_BOX:
    case STOCK_TOOLPATH_BOX:
      if (stock->kind == STOCK_PART_BOX && !stock->geometry) return STATUS_ERR(ST_BAD_ARGS);
      status = GBUFFCreate(&stock->box, &stock->margins, g, cell, &grid);
      if (status == ST_OK) status = GBUFFAllocCellFlags(grid);
      break;
    case STOCK_PART_OFFSET:
      if (stock->offsetDistance == 0) return STATUS_ERR(ST_BAD_ARGS);
      // This kind has no geometry of its own, so the grid is made from the part passed in and the
      // stored offset.
      status = GBUFFCreateFromPartOffset(part, stock->offsetDistance, g, cell, &grid);
      if (status == ST_OK) status = GBUFFAllocCellFlags(grid);
      break;
    case STOCK_MODEL:
    case STOCK_REGIONS:
    case STOCK_CYLINDER:
    case STOCK_PART_CYLINDER:
    case STOCK_TURN_PROFILE:
    case STOCK_TURN_PART_CYLINDER:
      if (!stock->geometry) return STATUS_ERR(ST_BAD_ARGS);
      status = GBUFFCreateFromGeometry(1, stock->geometry, cell, &grid);
      break;
    default:
      *out = nullptr;
      // Success with a null grid, so callers must test the grid as well as the status. The stamp
      // is not renewed on this path.
      return ST_OK;
  }
  if (status != ST_OK) {
    // A grid can exist here although the status is bad, for instance when allocating its cell
    // flags failed.
    GBUFFFree(&grid);
    return status;
  }
  stock->useGeometryBox = 1;
  stock->stamp = TRINextStamp();
  *out = grid;
  return ST_OK;
}

int stockGetBox(const Stock *stock, BBox *out) {
  if (!stock || !out) return STATUS_ERR(ST_BAD_ARGS);
  // The geometry comes first while the flag is set, then the model, then the stored box. Clearing
  // the flag lets the box of a cut model show.
  if (stock->useGeometryBox && stock->geometry) return geomGetBox(stock->geometry, out);
  if (stock->model) return CutSimGetBox(stock->model, out);
  *out = stock->box;
  return ST_OK;
}

int stockGetBoxInFrame(const PlaneFrame *frame, const BBox *partBox, const Stock *stock, BBox *out) {
  if (!stock || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (stock->kind == STOCK_PART_OFFSET) {
    if (!partBox) return STATUS_ERR(ST_BAD_ARGS);
    *out = *partBox;
    // Grows downward too, unlike the box stored by makeShape, which keeps the floor of the part.
    bsExpandBoxBy(out, stock->offsetDistance);
    return ST_OK;
  }
  if (stock->kind < STOCK_BOX || stock->kind > STOCK_TURN_PART_CYLINDER) return ST_OK;
  if (!stock->geometry) return STATUS_ERR(ST_BAD_ARGS);
  geomBoxInFrame(frame, stock->geometry, out);
  return ST_OK;
}

void stockTranslateBox(void * /*context*/, Stock *stock, const Point3 *v) {
  if (!stock || !v) return;
  if (stock->geometry) geomTranslateAll(stock->geometry, v);
  // The stored box is shifted by itself because a stock may have no geometry to measure, as with
  // kind 4.
  stock->box.minX += v->x, stock->box.maxX += v->x;
  stock->box.minY += v->y, stock->box.maxY += v->y;
  stock->box.minZ += v->z, stock->box.maxZ += v->z;
}

void stockTranslate(void *context, Stock *stock, const Point3 *v) {
  if (!stock || !v) return;
  stockTranslateBox(context, stock, v);
  if (stock->model) CutSimTranslate(context, stock, v);
  stock->stamp = TRINextStamp();
}

int stockTransformGeometry(int flag, Stock *stock, const PlaneFrame *frame) {
  if (!stock || !frame) return STATUS_ERR(ST_BAD_ARGS);
  // Without geometry there is nothing to map: the stored box stays as it was and the call still
  // succeeds.
  if (!stock->geometry) return ST_OK;
  geomTransform(flag, stock->geometry, frame);
  return geomGetBox(stock->geometry, &stock->box);
}

int stockWriteModelFile(const Stock *stock, const char *path) {
  const GBuff *grid = gridOf(stock);
  if (!grid || !grid->heights || !path || !path[0]) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return status;
  status = binWriteInt32(&writer, grid->stamp);
  // Widened before multiplying, so the product of two large 32-bit counts does not overflow.
  const int64_t count = int64_t(grid->countX) * grid->countY;
  for (int64_t k = 0; k < count && status == ST_OK; ++k) status = binWriteFloat(&writer, grid->heights[k]);
  // A grid without flags writes zeros, so the length is 4 + 8 bytes per cell in either case. A
  // grid of 500 by 300 cells gives 1200004 bytes, the size stockReadModelFile checks for.
  for (int64_t k = 0; k < count && status == ST_OK; ++k)
    status = binWriteInt32(&writer, grid->cellFlags ? grid->cellFlags[k] : 0);
  if (status != ST_OK) {
    safeWriterAbandon(&writer);
    return status;
  }
  return safeWriterCommit(&writer);
}

int stockReadModelFile(Stock *stock, const char *path) {
  GBuff *grid = gridOf(stock);
  if (!grid || !grid->heights || !path || !MESHFaceSetFileExists(path)) return STATUS_ERR(ST_BAD_ARGS);
  FILE *f = std::fopen(path, "rb");
  if (!f) return STATUS_ERR(ST_BAD_ARGS);
  const int64_t size = fileioBytesLeft(f);
  const uint64_t count = uint64_t(int64_t(grid->countX) * grid->countY);
  // The size is compared before the buffers are made, so a file that does not fit the grid causes
  // no allocation.
  int status = size >= 0 && static_cast<uint64_t>(size) == 4 + 8 * count ? ST_OK : STATUS_ERR(ST_READ_FAILED);
  // The values go through buffers first: a read that stops halfway must not leave the grid with a
  // mix of old and new cells.
  std::vector<float> heights;
  std::vector<int32_t> flags;
  int32_t stamp = 0;
  if (status == ST_OK) {
    BinReader reader;
    binReaderInit(&reader, f, static_cast<uint64_t>(size));
    heights.resize(count);
    flags.resize(count);
    status = binReadInt32(&reader, &stamp);
    for (uint64_t k = 0; k < count && status == ST_OK; ++k) status = binReadFloat(&reader, &heights[k]);
    for (uint64_t k = 0; k < count && status == ST_OK; ++k) status = binReadInt32(&reader, &flags[k]);
    // The stamp counter is raised last, after all cells were read, so a short file does not move
    // it.
    if (status == ST_OK && TRIRaiseStampCounter(stamp) < 0) status = STATUS_ERR(ST_READ_FAILED);
  }
  std::fclose(f);
  // The last step that can fail. Once it has passed, the grid is overwritten without further
  // tests.
  if (status == ST_OK && !grid->cellFlags) status = GBUFFAllocCellFlags(grid);
  if (status != ST_OK) return status;
  std::copy(heights.begin(), heights.end(), grid->heights);
  std::copy(flags.begin(), flags.end(), grid->cellFlags);
  grid->stamp = stamp;
  return ST_OK;
}

int stockRemoveFile(const Stock *stock, const char *path) {
  if (stock && path && path[0]) removeFile(path);
  return ST_OK;
}

int stockCreateFromSnapshot(double tolerance, const char *stlPath, Stock *stock, StockSnapshot *snapshot,
                            Stock **out) {
  if (!stock || !stock->snapshot || !snapshot || !stlPath || !out) return STATUS_ERR(ST_BAD_ARGS);
  // Every path from here on reaches EndBusy, so a new step must set the status instead of
  // returning early.
  BeginBusy();
  StockSnapshot *before = stock->loadedSnapshot;
  int status = CutSimRestoreSnapshot(snapshot, stock);
  if (status == ST_OK) status = CutSimExportStl(tolerance, stock, stlPath);
  // Loads the earlier snapshot again even when the load or export failed. Its own status is
  // dropped, so the first error is the one reported.
  if (before) CutSimRestoreSnapshot(before, stock);
  GeomSet *geometry = nullptr;
  if (status == ST_OK) status = STLInterfaceRead(stlPath, &geometry);
  Stock *result = nullptr;
  if (status == ST_OK) {
    // The new stock gets a model file of its own: freeing it must not delete this stock's.
    char path[1024] = {};
    status = stockMakeModelPath(path, sizeof path);
    if (status == ST_OK)
      status = stockCreate(stock->metric, STOCK_MODEL, nullptr, nullptr, nullptr, geometry, nullptr, nullptr, path,
                           &result);
    if (status != ST_OK) {
      // A failed stockCreate leaves the file and the geometry with its caller, so both are
      // released here. The path is still empty when no file could be reserved.
      if (path[0]) std::remove(path);
      geomFree(&geometry);
    }
  }
  EndBusy();
  if (status != ST_OK) return status;
  *out = result;
  return ST_OK;
}

int stockGetInProcessProfile(const Point3 *point, const Point3 *direction, Stock *stock, StockSnapshot *snapshot,
                             TraceList *out) {
  if (!stock || !stock->snapshot || !snapshot || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (!stock->model) return STATUS_ERR(ST_NULL_REF);
  BeginBusy();
  StockSnapshot *before = stock->loadedSnapshot;
  int status = CutSimRestoreSnapshot(snapshot, stock);
  // The profile has to be taken while the requested snapshot is loaded, before the earlier one is
  // put back.
  if (status == ST_OK) status = CutSimGetTurnedProfile(point, direction, stock->model, out);
  if (before) CutSimRestoreSnapshot(before, stock);
  EndBusy();
  return status;
}
