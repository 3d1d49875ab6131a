/*
 * Manages references that wrap a milling, drilling or turning tool, the lists of such references,
 * and the tool holders with their outlines. A reference carries a kind and an untyped record, and
 * the kind selects the matching free, copy, read or upgrade routine, so the two must agree. Holder
 * outlines are not stored in files: they are computed from the dimensions whenever a holder is
 * filled or read. List readers collect entries in a list of their own and join it to the caller's
 * only when everything has been read, so a damaged file adds nothing.
 */
#include "machining/Tool.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/TRI.h"
#include "core/fileio.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Lower limit for the holder dimensions that must be above zero.
constexpr double kZero = 1e-14;


// Clears the whole field first, which ends the text and leaves no old bytes behind it; a 129-byte
// field keeps at most 128 characters. The text must not lie inside the field itself, since it
// would be wiped before it is copied.
void copyText(char *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  if (!text) return;
  for (size_t i = 0; i + 1 < size && text[i]; ++i) field[i] = text[i];
}

void freeTrace(Trace **trace) {
  if (*trace) ringFree(trace);
  *trace = nullptr;
}

// The stamp every tool record begins with.
int32_t recordStamp(const void *tool) { return *static_cast<const int32_t *>(tool); }

// ---------------------------------------------------------------------------------------------
// Holder outlines

struct PointAdder {
  // Owns the trace while points are added. After a failed creation or append, further points are
  // ignored, so a builder can chain its calls and test status once.
  Trace *trace = nullptr;
  int status = ST_OK;
  PointAdder() { status = ringCreate(int(sizeof(TracePoint)), &trace); }
  ~PointAdder() { freeTrace(&trace); }
  // A copy would hold the same trace pointer, and both destructors would free it.
  PointAdder(const PointAdder &) = delete;
  PointAdder &operator=(const PointAdder &) = delete;
  // The insert-type holders, kinds 2 to 7, are drawn in the XY plane with zero normals; only the
  // rotating holder uses xz and gives real ones.
  void xy(double x, double y) { add(x, y, 0.0, Point3{0, 0, 0}); }
  void xz(double x, double z, double nx, double nz) { add(x, 0.0, z, Point3{nx, 0.0, nz}); }
  void add(double x, double y, double z, Point3 normal) {
    if (status != ST_OK) return;
    TracePoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.normal = normal;
    status = ringAppend(trace, &p);
  }
};

// Kinds 0 and 1: the rotating holder as 12 segments of two points each in the XZ plane.
void buildRotatingHolder(PointAdder &p, double z0, double D, double S) {
  // The caller passes holderLength as D and shankWidth as S. With z0 = 100, D = 30 and S = 40: u =
  // 5, top = 200 and z = 140. The outline runs from the axis to x = -15 at 200, tapers to -30 at
  // 140, steps in to -25 twice (135 to 130 and 125 to 120) and goes straight down to 100.
  const double u = S / 8.0, top = z0 + 2.5 * S, z = z0 + S;
  // Both ends get the segment's own normal, so a corner appears twice in the trace, once with the
  // normal of each side.
  auto segment = [&p](double x0, double z0_, double x1, double z1, double nx, double nz) {
    p.xz(x0, z0_, nx, nz);
    p.xz(x1, z1, nx, nz);
  };
  segment(0.0, top, -D / 2.0, top, 0.0, 1.0);
  // The taper's normal: its direction turned, then negated, so that it points to the axis and down.
  double dx = -D / 2.0, dz = z - top;
  // The length cannot be zero: dz is -1.5 S, and the caller has refused an S below kZero.
  const double len = std::hypot(dx, dz);
  dx /= len, dz /= len;
  segment(-D / 2.0, top, -D, z, -dz, dx);
  segment(-D, z, -D, z - u, -1.0, 0.0);
  segment(-D, z - u, -(D - u), z - u, 0.0, -1.0);
  segment(-(D - u), z - u, -(D - u), z - 2 * u, -1.0, 0.0);
  segment(-(D - u), z - 2 * u, -D, z - 2 * u, 0.0, 1.0);
  segment(-D, z - 2 * u, -D, z - 3 * u, -1.0, 0.0);
  segment(-D, z - 3 * u, -(D - u), z - 3 * u, 0.0, -1.0);
  segment(-(D - u), z - 3 * u, -(D - u), z - 4 * u, -1.0, 0.0);
  segment(-(D - u), z - 4 * u, -D, z - 4 * u, 0.0, 1.0);
  segment(-D, z - 4 * u, -D, z0, -1.0, 0.0);
  segment(-D, z0, 0.0, z0, 0.0, -1.0);
}

// Builds the outline of the holder's kind; a kind without an outline, or dimensions that fail
// the kind's test, give none (status 0).
int buildHolderOutline(const ToolHolder *h, Trace **out) {
  *out = nullptr;
  const double A = h->sideAngle * kDegToRad, B = h->endAngle * kDegToRad;
  const double S = h->shankWidth, L = h->totalLength, W = h->holderWidth, H = h->holderLength, R = h->offset;
  const double tA = std::tan(A), tB = std::tan(B);
  PointAdder p;
  switch (h->kind) {
    case 0:
    case 1:
      // The tests are written as a negated "is valid", so that a NaN dimension, which fails every
      // comparison, also ends without an outline.
      if (!(S >= kZero && H >= kZero)) return ST_OK;
      buildRotatingHolder(p, L, H, S);
      break;
    case 2:
      // H is the length of the shank, measured down from the top at L. With L = 150, H = 125, W =
      // 25 and S = 20 the head fills y up to 25, and the shank runs from x = 5 to 25 above it. The
      // last point repeats the first to close the outline.
      if (!(H <= L && S <= W)) return ST_OK;
      p.xy(0, 0), p.xy(W, W * tB), p.xy(W, L - H), p.xy(W, L), p.xy(W - S, L), p.xy(W - S, L - H);
      p.xy((L - H) * tA, L - H), p.xy(0, 0);
      break;
    case 3:
      // Symmetric about x = 0: a head W wide up to L - H, then a shank S wide up to L.
      if (!(H <= L && S <= W)) return ST_OK;
      p.xy(0, 0), p.xy(W / 2, (W / 2) * tB), p.xy(W / 2, L - H), p.xy(S / 2, L - H), p.xy(S / 2, L);
      p.xy(-S / 2, L), p.xy(-S / 2, L - H), p.xy(-W / 2, L - H), p.xy(-W / 2, (W / 2) * tB), p.xy(0, 0);
      break;
    case 4:
      // Here H is the height at which the right side starts to widen; the left side stays straight
      // at -S/2. With S = 10, W = 16, H = 30 and endAngle 45 the edge goes from (5, 30) to (11,
      // 36) and then up to L.
      if (!(H <= L && S <= W)) return ST_OK;
      p.xy(0, 0), p.xy(S / 2, 0), p.xy(S / 2, H), p.xy(S / 2 + (W - S), H + (W - S) * tB);
      p.xy(S / 2 + (W - S), L), p.xy(-S / 2, L), p.xy(-S / 2, 0), p.xy(0, 0);
      break;
    case 5: {
      if (!(H <= L && S <= W)) return ST_OK;
      // The widening is shared by both sides, so each moves out by half the difference: S = 10, W
      // = 16, H = 30 and 45 degrees give 33 at x = 8 and x = -8.
      const double rise = H + ((W - S) / 2) * tB;
      p.xy(0, 0), p.xy(S / 2, 0), p.xy(S / 2, H), p.xy(W / 2, rise), p.xy(W / 2, L), p.xy(-W / 2, L);
      p.xy(-W / 2, rise), p.xy(-S / 2, H), p.xy(-S / 2, 0), p.xy(0, 0);
      break;
    }
    case 6:
      // W is not used by this kind, so there is no width test; R places the centre line of the
      // shank's outer half, which ends at R + S/2.
      if (!(H <= L && R >= kZero)) return ST_OK;
      p.xy(0, 0), p.xy(R, R * tA), p.xy(R + S / 2, (R + S / 2) * tA), p.xy(R + S / 2, L);
      p.xy((L - H) * tB, L), p.xy((L - H) * tB, L - H), p.xy(0, 0);
      break;
    case 7: {
      if (!(H <= L)) return ST_OK;
      // Negative, because this head reaches below the origin: L = 60 and H = 40 give -10. From (R,
      // down) the edge rises at 45 degrees, as x and y both grow by S/2.
      const double down = -(L - H) / 2;
      p.xy(0, 0), p.xy(((L - H) / 2) * tB, down), p.xy(R, down), p.xy(R + S / 2, S / 2 + down);
      p.xy(R + S / 2, L), p.xy(R - S / 2, L), p.xy(R - S / 2, -(R - S / 2) * tA), p.xy(0, 0);
      break;
    }
    default:
      return ST_OK;
  }
  if (p.status != ST_OK) return p.status;
  *out = p.trace;
  // Ownership passes to the caller; without this reset the destructor of p would free the outline
  // just handed out.
  p.trace = nullptr;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Records


// Reads an int32 of a tool list: a short read is a damaged list.
int readListWord(FILE *file, int32_t *value) {
  FieldReader fr(file);
  fr.i32(value);
  return fr.status == ST_OK ? ST_OK : STATUS_ERR(ST_READ_FAILED);
}

bool passesFilter(int kind, const int *kinds, int kindCount) {
  // A null list means no filter, while a list with kindCount 0 lets nothing through.
  if (!kinds) return true;
  for (int i = 0; i < kindCount; ++i)
    if (kinds[i] == kind) return true;
  return false;
}

// Frees a wrapped tool record of the kind; null records are skipped.
void freeRecord(int kind, void **tool) {
  if (!*tool) return;
  if (kind == TOOL_KIND_MILL) {
    // The free routines take the address of a typed pointer, hence the local in each branch; the
    // caller's untyped pointer is cleared at the end.
    auto *t = static_cast<MillTool *>(*tool);
    MTOOLFree(&t);
  } else if (kind == TOOL_KIND_DRILL) {
    auto *t = static_cast<DrillTool *>(*tool);
    DToolFree(&t);
  } else if (kind == TOOL_KIND_TURN) {
    auto *t = static_cast<TurnTool *>(*tool);
    ttoolFree(&t);
  }
  *tool = nullptr;
}

// Wraps a tool in a new reference on a new node at the tail of the list; on failure the tool is
// freed.
int appendTool(int kind, void *tool, ToolList *list) {
  auto *ref = static_cast<ToolRef *>(std::calloc(1, sizeof(ToolRef)));
  auto *node = static_cast<ToolListNode *>(std::calloc(1, sizeof(ToolListNode)));
  // Both blocks are requested before the test, so either may be null here; free accepts that. The
  // tool goes too, so callers must not free it after an error.
  if (!ref || !node) {
    std::free(ref);
    std::free(node);
    freeRecord(kind, &tool);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  ref->kind = kind;
  ref->tool = tool;
  node->data = ref;
  bslistAppend(node, list);
  return ST_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// References

int ToolCheckNotNull(const void *p) { return p ? ST_OK : STATUS_ERR(ST_BAD_ARGS); }

// On success the reference owns the tool and ToolFree will release it; on an error the tool stays
// with the caller. The holder starts as null. The four unnamed parameters have no effect.
int ToolCreate(int kind, void *tool, int /*unused1*/, const void * /*unused2*/, const void * /*unused3*/,
               const void * /*unused4*/, ToolRef **out) {
  if (kind != TOOL_KIND_MILL && kind != TOOL_KIND_DRILL && kind != TOOL_KIND_TURN) return STATUS_ERR(ST_BAD_ARGS);
  if (!tool) return STATUS_ERR(ST_NULL_REF);
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *ref = static_cast<ToolRef *>(std::calloc(1, sizeof(ToolRef)));
  if (!ref) return STATUS_ERR(ST_NO_MEMORY);
  ref->kind = kind;
  ref->tool = tool;
  ToolCheckNotNull(ref->tool);
  *out = ref;
  return ST_OK;
}

// A null reference behind a valid pointer counts as already freed and gives ST_OK; only a null
// argument is an error.
int ToolFree(ToolRef **ref) {
  if (!ref) return STATUS_ERR(ST_BAD_ARGS);
  if (!*ref) return ST_OK;
  ToolRef *r = *ref;
  freeRecord(r->kind, &r->tool);
  // A turning tool's holder belongs to the holder list.
  if (r->kind == TOOL_KIND_MILL || r->kind == TOOL_KIND_DRILL) ToolFreeHolder(&r->holder);
  std::free(r);
  *ref = nullptr;
  return ST_OK;
}

// Copies the tool record but not the holder: the new reference has a null holder, whatever the
// source has.
int ToolCopy(const ToolRef *source, ToolRef **out) {
  if (!source || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (source->kind != TOOL_KIND_MILL && source->kind != TOOL_KIND_DRILL && source->kind != TOOL_KIND_TURN)
    return STATUS_ERR(ST_BAD_ARGS);
  if (!source->tool) return STATUS_ERR(ST_NULL_REF);
  auto *ref = static_cast<ToolRef *>(std::calloc(1, sizeof(ToolRef)));
  if (!ref) return STATUS_ERR(ST_NO_MEMORY);
  ref->kind = source->kind;
  int status = ST_OK;
  if (source->kind == TOOL_KIND_MILL) {
    // MTOOLCopy wants a zero-filled record or a finished tool as its destination, so the memory
    // must be cleared.
    auto *copy = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
    if (!copy) status = STATUS_ERR(ST_NO_MEMORY);
    if (status == ST_OK) status = MTOOLCopy(static_cast<const MillTool *>(source->tool), copy);
    // ref->tool is set only after a good copy. On an error it stays null, and the ToolFree below
    // releases just the reference.
    if (status != ST_OK) std::free(copy);
    else ref->tool = copy;
  } else if (source->kind == TOOL_KIND_DRILL) {
    auto *copy = static_cast<DrillTool *>(std::calloc(1, sizeof(DrillTool)));
    if (!copy) status = STATUS_ERR(ST_NO_MEMORY);
    if (status == ST_OK) status = DToolCopy(static_cast<const DrillTool *>(source->tool), copy);
    if (status != ST_OK) std::free(copy);
    else ref->tool = copy;
  } else {
    TurnTool *copy = nullptr;
    status = ttoolCopy(static_cast<const TurnTool *>(source->tool), &copy);
    if (status == ST_OK) {
      // The turning copy is given its new stamp here, whereas MTOOLCopy already gives a milling
      // copy its own.
      copy->stamp = TRINextStamp();
      ref->tool = copy;
    }
  }
  if (status != ST_OK) {
    ToolFree(&ref);
    return status;
  }
  *out = ref;
  return ST_OK;
}

int ToolFreeList(ToolList *list) {
  if (!list) return ST_OK;
  // Relies on bslistPopHead to move *list on and leave it null after the last node. Nodes without
  // data are fine, since ToolFree accepts a null reference.
  while (*list) {
    void *node = nullptr;
    bslistPopHead(list, &node);
    auto *entry = static_cast<ToolListNode *>(node);
    ToolFree(&entry->data);
    std::free(entry);
  }
  return ST_OK;
}

// The list is a ring, so the walk ends when it is back at the first node, not at a null pointer.
// The result is -1 for an empty list or one without tools.
int ToolListGetNewestStamp(ToolList list) {
  int newest = -1;
  if (!list) return newest;
  const auto *first = static_cast<const ToolListNode *>(list);
  const ToolListNode *node = first;
  do {
    if (node->data && node->data->tool) {
      const int32_t stamp = recordStamp(node->data->tool);
      if (stamp > newest) newest = stamp;
    }
    node = node->next;
  } while (node != first);
  return newest;
}

// Turning tools have no upgrade step and are left as they are.
void ToolUpgrade(ToolRef *ref) {
  if (!ref || !ref->tool) return;
  if (ref->kind == TOOL_KIND_MILL)
    MTOOLUpgrade(static_cast<MillTool *>(ref->tool));
  else if (ref->kind == TOOL_KIND_DRILL)
    DToolUpgradeKind(static_cast<DrillTool *>(ref->tool));
}

// ---------------------------------------------------------------------------------------------
// Holders

int ToolInitHolder(const char *name, int tag, double sideAngle, double complementAngle, double endAngle,
                   double shankWidth, double totalLength, double holderWidth, double holderLength,
                   double spareLength, double offset, int extra1, int extra2, int kind, int extra3,
                   ToolHolder *holder) {
  if (!holder) return STATUS_ERR(ST_BAD_ARGS);
  // Works on a copy, so the holder is unchanged if the outline cannot be built, and name may even
  // point to the holder's own name field.
  ToolHolder h = *holder;
  copyText(h.name, sizeof h.name, name);
  h.kind = kind;
  h.tag = tag;
  h.sideAngle = sideAngle;
  h.complementAngle = complementAngle;
  h.endAngle = endAngle;
  h.shankWidth = shankWidth;
  h.totalLength = totalLength;
  h.holderWidth = holderWidth;
  h.holderLength = holderLength;
  h.spareLength = spareLength;
  h.offset = offset;
  h.extra1 = extra1;
  h.extra2 = extra2;
  h.extra3 = extra3;
  Trace *outline = nullptr;
  const int status = buildHolderOutline(&h, &outline);
  if (status != ST_OK) return status;
  // The old outline is released only now that the new one exists. It follows that the holder
  // passed in must be zero-filled or already initialised, as a stray profile pointer would be
  // freed here.
  freeTrace(&holder->profile);
  h.profile = outline;
  h.stamp = TRINextStamp();
  *holder = h;
  return ST_OK;
}

// Forwards to ToolInitHolder with the arguments in another order; kind and extra3 come first here
// and last there.
int ToolBuildHolderProfile(int kind, int extra3, const char *name, int tag, double sideAngle,
                           double complementAngle, double endAngle, double shankWidth, double totalLength,
                           double holderWidth, double holderLength, double spareLength, double offset, int extra1,
                           int extra2, ToolHolder *holder) {
  return ToolInitHolder(name, tag, sideAngle, complementAngle, endAngle, shankWidth, totalLength, holderWidth,
                        holderLength, spareLength, offset, extra1, extra2, kind, extra3, holder);
}

int ToolCreateHolder(const char *name, int tag, double sideAngle, double complementAngle, double endAngle,
                     double shankWidth, double totalLength, double holderWidth, double holderLength,
                     double spareLength, double offset, int extra1, int extra2, int kind, int extra3,
                     ToolHolder **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Must be cleared memory, because ToolInitHolder frees whatever outline the record already has.
  auto *holder = static_cast<ToolHolder *>(std::calloc(1, sizeof(ToolHolder)));
  if (!holder) return STATUS_ERR(ST_NO_MEMORY);
  const int status = ToolInitHolder(name, tag, sideAngle, complementAngle, endAngle, shankWidth, totalLength,
                                    holderWidth, holderLength, spareLength, offset, extra1, extra2, kind, extra3,
                                    holder);
  if (status != ST_OK) {
    ToolFreeHolder(&holder);
    return status;
  }
  *out = holder;
  return ST_OK;
}

int ToolFreeHolder(ToolHolder **holder) {
  if (!holder || !*holder) return ST_OK;
  freeTrace(&(*holder)->profile);
  std::free(*holder);
  *holder = nullptr;
  return ST_OK;
}

int ToolWriteHolder(FILE *file, const ToolHolder *holder) {
  // No holder means nothing to write, and this is tested before the file, so a null holder
  // succeeds even with a null file.
  if (!holder) return ST_OK;
  if (!file) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter w;
  w.file = file;
  int status = binWriteInt32(&w, holder->stamp);
  // The last byte of the name is replaced by a zero, so the stored text is terminated whatever the
  // field holds.
  if (status == ST_OK) status = binWriteBytes(&w, holder->name, sizeof holder->name - 1);
  if (status == ST_OK) status = binWriteUInt8(&w, 0);
  if (status == ST_OK) status = binWriteInt32(&w, holder->kind);
  if (status == ST_OK) status = binWriteInt32(&w, holder->tag);
  // The order of these nine values must match the indices ToolReadHolder passes on, v[0] to v[8].
  // extra1, extra2 and extra3 are not stored and come back as 0.
  const double values[] = {holder->sideAngle,   holder->complementAngle, holder->endAngle,
                           holder->shankWidth,  holder->totalLength,     holder->holderWidth,
                           holder->holderLength, holder->spareLength,    holder->offset};
  for (double v : values)
    if (status == ST_OK) status = binWriteDouble(&w, v);
  // 25 doubles and 25 int32 of zeros, 300 bytes in all, which the reader skips.
  for (int i = 0; i < 25 && status == ST_OK; ++i) status = binWriteDouble(&w, 0.0);
  for (int i = 0; i < 25 && status == ST_OK; ++i) status = binWriteInt32(&w, 0);
  return status;
}

int ToolReadHolder(double /*version*/, FILE *file, ToolHolder **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  // Without a file this reports success and leaves *out untouched, so the caller should set it to
  // null beforehand.
  if (!file) return ST_OK;
  FieldReader fr(file);
  int32_t stamp = 0, kind = 0, tag = 0;
  char name[129] = {};
  double v[9] = {};
  fr.i32(&stamp);
  fr.text(name, sizeof name);
  fr.i32(&kind);
  fr.i32(&tag);
  for (double &d : v) fr.f64(&d);
  fr.skip(25 * 8 + 25 * 4);
  if (fr.status == ST_OK && TRIRaiseStampCounter(stamp) < 0) fr.status = STATUS_ERR(ST_READ_FAILED);
  if (fr.status != ST_OK) return fr.status;
  auto *holder = static_cast<ToolHolder *>(std::calloc(1, sizeof(ToolHolder)));
  if (!holder) return STATUS_ERR(ST_NO_MEMORY);
  const int status = ToolBuildHolderProfile(kind, 0, name, tag, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                            v[8], 0, 0, holder);
  if (status != ST_OK) {
    ToolFreeHolder(&holder);
    return status;
  }
  // Building the outline gave the holder a new stamp; the stored one is put back so that it keeps
  // its identity from the file.
  holder->stamp = stamp;
  *out = holder;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Tool lists of older files

int ToolReadList(double version, FILE *file, const int *kinds, int kindCount, ToolList *out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  int status = readListWord(file, &count);
  if (status != ST_OK) return status;
  if (count <= 0) return ST_OK;
  {
    // Every entry holds at least its kind word.
    FieldReader fr(file);
    // Bounds the count before the loop: 1000 entries need at least 4000 more bytes in the file.
    if (binCheckCount(&fr.r, count, 4) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  }
  ToolList list = nullptr;
  for (int32_t i = 0; i < count && status == ST_OK; ++i) {
    int32_t kind = 0;
    status = readListWord(file, &kind);
    if (status != ST_OK) break;
    void *tool = nullptr;
    bool keep = true;
    if (kind == TOOL_KIND_MILL) {
      MillTool *t = nullptr;
      status = MTOOLRead(version, file, &t);
      tool = t;
      // The filter can only act after the record was read, because the kind is inside it and the
      // file position must move past the entry anyway. Turning tools are not filtered.
      if (status == ST_OK && t) keep = passesFilter(t->kind, kinds, kindCount);
    } else if (kind == TOOL_KIND_DRILL) {
      DrillTool *t = nullptr;
      status = DToolRead(version, file, &t);
      tool = t;
      if (status == ST_OK && t) keep = passesFilter(t->kind, kinds, kindCount);
    } else if (kind == TOOL_KIND_TURN) {
      TurnTool *t = nullptr;
      status = ttoolRead(version, file, &t);
      tool = t;
    } else {
      // Nothing tells how long an entry of an unknown kind is: the rest cannot be read.
      status = STATUS_ERR(ST_READ_FAILED);
    }
    if (status != ST_OK) break;
    // A reader that reports success but gives no tool is treated as a damaged list.
    if (!tool) {
      status = STATUS_ERR(ST_READ_FAILED);
      break;
    }
    if (!keep) {
      freeRecord(kind, &tool);
      continue;
    }
    status = appendTool(kind, tool, &list);
  }
  if (status != ST_OK) {
    ToolFreeList(&list);
    return status;
  }
  bslistAppendList(list, out);
  return ST_OK;
}

int ToolReadListOld(FILE *file, const int *kinds, int kindCount, ToolList *out) {
  if (!file || !out) return STATUS_ERR(ST_BAD_ARGS);
  BsList old = nullptr;
  int status = MTOOLReadListOld(2.0, file, &old);
  if (status != ST_OK) return status;
  ToolList list = nullptr;
  while (old && status == ST_OK) {
    void *popped = nullptr;
    bslistPopHead(&old, &popped);
    auto *node = static_cast<MillToolListNode *>(popped);
    // The tool is taken out of the old node before the node is freed; from here on this loop owns
    // it and either drops it, skips a null one or hands it to appendTool.
    MillTool *tool = node->tool;
    std::free(node);
    if (!tool) continue;
    if (!passesFilter(tool->kind, kinds, kindCount)) {
      MTOOLFree(&tool);
      continue;
    }
    status = appendTool(TOOL_KIND_MILL, tool, &list);
  }
  // After a failed append this frees the entries not yet moved. The tool that failed is not among
  // them, as appendTool has freed it.
  MTOOLFreeList(&old);
  if (status != ST_OK) {
    ToolFreeList(&list);
    return status;
  }
  bslistAppendList(list, out);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Turning tools and approach directions

int ToolTurnToolSuitsDirection(int direction, const TurnTool *tool) {
  if (!tool) return 0;
  if (ttoolIsGroove(tool) || ttoolIsThread(tool) || tool->insertKind == TURN_INSERT_PART_OFF ||
      tool->insertKind == TURN_INSERT_CIRCULAR)
    return 1;
  switch (tool->orientation) {
    // Direction 1 takes the ID orientations and refuses both OD ones. Direction 0 takes both OD
    // orientations, and any other value, such as 2, only OD forward. An orientation outside these
    // four suits every direction.
    case TURN_ORIENT_OD_FORWARD: return direction != 1 ? 1 : 0;
    case TURN_ORIENT_OD_BACKWARD: return direction == 0 ? 1 : 0;
    case TURN_ORIENT_ID_FORWARD:
    case TURN_ORIENT_ID_BACKWARD: return direction == 1 ? 1 : 0;
    default: return 1;
  }
}
