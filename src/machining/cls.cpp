/*
 * Keeps a tool path as a ring of typed records and builds, edits, copies and searches it. A list
 * owns two rings: `records`, the path in order, and `spare`, emptied nodes that clsAllocRecord
 * takes up again before it asks for memory. Position carries meaning: motion and colour records
 * set the feed kind for what follows, and an arc takes its ends from the point records beside it,
 * so a caller appends point, arc, point in that order. Inserts go after a current record, which
 * then moves on to the new one; additions of several records allocate them all before linking. The
 * Z level and link searches keep their place in a cursor held by the caller, null at the start.
 */
#include "machining/cls.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/TRI.h"
#include "core/cv.h"
#include "core/cvArc.h"
#include "core/status.h"
#include "machining/ClsArc.h"
#include "machining/Machine.h"
#include "machining/mop.h"

// The post word is checked at its full size here, although the blocks that post-word records own
// are usually cut to the length of their text.
static_assert(sizeof(ClsFedrat) == 24 && sizeof(ClsGoto) == 32 && sizeof(ClsCircle) == 64 &&
                  sizeof(ClsFeedKindMark) == 48 && sizeof(ClsPostWord) == 1056 && sizeof(ClsCycle) == 72 &&
                  sizeof(ClsRotabl) == 48 && sizeof(ClsGotoAxis) == 56 && sizeof(ClsHelix) == 16 &&
                  sizeof(ClsSpiral) == 16 && sizeof(ClsTurnCycle) == 19 * 8 && sizeof(ClsDwell) == 16 &&
                  sizeof(ClsTurnThread) == 23 * 8,
              "payload layouts");
// The bslist functions link records through the BsNode view of the same memory, so the two links
// must stay at these offsets.
static_assert(offsetof(ClsRecord, next) == offsetof(BsNode, next) &&
                  offsetof(ClsRecord, prev) == offsetof(BsNode, prev),
              "a ClsRecord begins with the links of a BsNode");

namespace {

// Distance up to which two points count as the same place, and the radius below which an arc is
// treated as having no size.
constexpr double kZero = 1e-14;
constexpr double kTwoPi = 6.283185307179586;
// Status of the direction queries when the list has no two points that lie apart.
constexpr int kStatusNoMove = -19;
// Chords of one divided arc; a finer division means a tolerance far too small for the radius.
constexpr double kMaxArcChords = 100000.0;
// A fixed division: 100 chords give 101 points, whatever the radius or sweep.
constexpr int kArcDisplaySteps = 100;

// A null list and an empty list both give null, so callers test for the two with one check.
ClsRecord *headOf(const ClsList *list) { return list ? static_cast<ClsRecord *>(list->records) : nullptr; }

// Payload bytes by record type; false for an unknown type.
bool payloadSize(int type, size_t *size) {
  // Size 0 means a known type that owns no block. For post words this is the full structure; their
  // real blocks may be shorter, so this size must not be used to copy one.
  switch (type) {
    case CLS_RAPID:
    case CLS_MOTION: *size = 0; return true;
    case CLS_FEDRAT: *size = sizeof(ClsFedrat); return true;
    case CLS_GOTO: *size = sizeof(ClsGoto); return true;
    case CLS_CIRCLE: *size = sizeof(ClsCircle); return true;
    case CLS_FEED_KIND: *size = sizeof(ClsFeedKindMark); return true;
    case CLS_POST_WORD: *size = sizeof(ClsPostWord); return true;
    case CLS_CYCLE: *size = sizeof(ClsCycle); return true;
    case CLS_ROTABL: *size = sizeof(ClsRotabl); return true;
    case CLS_GOTO_AXIS: *size = sizeof(ClsGotoAxis); return true;
    case CLS_HELIX: *size = sizeof(ClsHelix); return true;
    case CLS_SPIRAL: *size = sizeof(ClsSpiral); return true;
    case CLS_TURN_CYCLE: *size = sizeof(ClsTurnCycle); return true;
    case CLS_DWELL: *size = sizeof(ClsDwell); return true;
    case CLS_TURN_THREAD: *size = sizeof(ClsTurnThread); return true;
    default: return false;
  }
}

// Decides whether `payload` is memory to free. Unknown types answer false, so their payload is
// left alone.
bool hasPayloadBlock(int type) {
  size_t size = 0;
  return payloadSize(type, &size) && size > 0;
}

// A record on no list is a ring of one. Its links are never null, which linking and neighbour
// checks rely on.
void selfLink(ClsRecord *r) { r->next = r->prev = r; }

// Touches no list head. After the tail, `after->next` is the head, so the node becomes the new
// tail; the old neighbour must be updated before `after->next` is overwritten.
void linkAfter(ClsRecord *node, ClsRecord *after) {
  node->prev = after;
  node->next = after->next;
  after->next->prev = node;
  after->next = node;
}

// Frees the payload and zeroes the record's fields (links stay).
void releasePayload(ClsRecord *r) {
  // The type tells whether there is a block to free, so it has to be read before it is zeroed.
  // Since the links stay, a caller walking the ring can still step on from this record.
  if (hasPayloadBlock(r->type)) std::free(r->payload);
  r->payload = nullptr;
  r->type = 0;
  r->mark = 0;
}

// Unlinks a record of the list and puts it, zeroed, on spare.
void recycleLinked(ClsRecord *r, ClsList *list) {
  // The unlink gets the address of the list's head pointer because the record may be the head
  // itself. Callers must read `next` beforehand: afterwards the record's links belong to the spare
  // ring.
  bslistUnlink(r, &list->records);
  releasePayload(r);
  bslistAppend(r, &list->spare);
}

// Frees every node of a ring with its payload.
void freeRing(BsList *ring) {
  auto *head = static_cast<ClsRecord *>(*ring);
  if (!head) return;
  // Opens the ring at the tail so that the loop ends on null; comparing with the head would not
  // work once the head has been freed.
  head->prev->next = nullptr;
  for (ClsRecord *r = head; r;) {
    ClsRecord *next = r->next;
    if (hasPayloadBlock(r->type)) std::free(r->payload);
    std::free(r);
    r = next;
  }
  *ring = nullptr;
}

// Both point forms count as positions of the path; arcs, motions and post words lie between them.
bool isPoint(const ClsRecord *r) { return r->type == CLS_GOTO || r->type == CLS_GOTO_AXIS; }

// Requires isPoint(r). Any type other than CLS_GOTO_AXIS is read as a ClsGoto, so another record
// would be misread.
Point3 pointOf(const ClsRecord *r) {
  if (r->type == CLS_GOTO_AXIS) {
    const auto *p = static_cast<const ClsGotoAxis *>(r->payload);
    return Point3{p->x, p->y, p->z};
  }
  const auto *p = static_cast<const ClsGoto *>(r->payload);
  return Point3{p->x, p->y, p->z};
}

Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(const Point3 &a) { return std::sqrt(dot(a, a)); }
double dist(const Point3 &a, const Point3 &b) { return len(sub(a, b)); }
// A zero vector stays zero instead of being divided by its length, so a direction of (0, 0, 0)
// means there is none.
Point3 unitOf(const Point3 &v) {
  const double l = len(v);
  return l > 0.0 ? Point3{v.x / l, v.y / l, v.z / l} : Point3{0.0, 0.0, 0.0};
}

// Cuts the text to size - 1 characters and zero-fills the rest, so the field is terminated and
// holds no remains of an older text. With a field of 32, a text of 40 characters keeps its first
// 31. A null text gives an empty field; `size` must be at least 1.
void copyText(char *field, size_t size, const char *text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
}

// A new record of the type, on no list.
int newRecord(int type, ClsList *list, ClsRecord **out) { return clsAllocRecord(type, list, out); }

// Payload bytes of a post word whose minor text has `minorLength` characters (cut to the field).
size_t postWordBytes(size_t minorLength) {
  // Counts the fixed part, the characters and one terminator, but not more than the whole field: a
  // minor text of 5 characters needs 6 bytes beyond the offset. A block of this size ends before
  // the structure does, so `minor` may be read only up to its terminator.
  return offsetof(ClsPostWord, minor) + std::min(minorLength + 1, sizeof(ClsPostWord::minor));
}

// A new sized payload holding the texts, cut to fit; null without memory.
ClsPostWord *newPostWordPayload(const char *major, const char *minor) {
  // The minor text is replaced here because its length is taken next; a null major text is dealt
  // with by copyText.
  if (!minor) minor = "";
  const size_t bytes = postWordBytes(std::strlen(minor));
  auto *w = static_cast<ClsPostWord *>(std::calloc(1, bytes));
  if (!w) return nullptr;
  copyText(w->major, sizeof w->major, major);
  copyText(w->minor, bytes - offsetof(ClsPostWord, minor), minor);
  return w;
}

// A new post-word record on no list (a spare node reused), with a sized payload.
int newPostWord(const char *major, const char *minor, ClsList *list, ClsRecord **out) {
  // The payload is made first and the record is asked for as a motion, a type of size 0, so that
  // clsAllocRecord does not allocate a full-size block that would have to be thrown away. Type and
  // payload are then set by hand. If no record can be had, the payload still belongs to this
  // function and is freed.
  ClsPostWord *w = newPostWordPayload(major, minor);
  if (!w) return STATUS_ERR(ST_NO_MEMORY);
  const int status = clsAllocRecord(CLS_MOTION, list, out);   // a record without a payload block
  if (status != ST_OK) {
    std::free(w);
    return status;
  }
  (*out)->type = CLS_POST_WORD;
  (*out)->payload = w;
  return ST_OK;
}

// The payload comes zeroed, so fields not set here are 0.
int newPoint(const Point3 *p, ClsList *list, ClsRecord **out) {
  const int status = newRecord(CLS_GOTO, list, out);
  if (status != ST_OK) return status;
  auto *g = static_cast<ClsGoto *>((*out)->payload);
  g->x = p->x, g->y = p->y, g->z = p->z;
  return ST_OK;
}

// A null axis leaves i, j and k at 0. A given axis is stored as it is, without being brought to
// unit length.
int newPointWithAxis(const Point3 *p, const Point3 *axis, ClsList *list, ClsRecord **out) {
  const int status = newRecord(CLS_GOTO_AXIS, list, out);
  if (status != ST_OK) return status;
  auto *g = static_cast<ClsGotoAxis *>((*out)->payload);
  g->x = p->x, g->y = p->y, g->z = p->z;
  if (axis) g->i = axis->x, g->j = axis->y, g->k = axis->z;
  return ST_OK;
}

int newMotion(int motionType, ClsList *list, ClsRecord **out) {
  const int status = newRecord(CLS_MOTION, list, out);
  if (status != ST_OK) return status;
  (*out)->motion = motionType;
  return ST_OK;
}

int appendRecord(ClsRecord *r, ClsList *list) { return bslistAppend(r, &list->records); }

// Checks the arguments every insert shares.
int checkInsert(const ClsList *list, ClsRecord **cur) {
  // An empty list has no current record to insert after, so it is refused here and has to be
  // started with the appending functions. Whether *cur belongs to this list is not checked; the
  // caller must see to that.
  if (!list || !cur || !*cur || !list->records) return STATUS_ERR(ST_NULL_REF);
  return ST_OK;
}

// Whether the point is within 1e-14 of the point record at or before the current record.
bool isDuplicateOfPrevious(const Point3 *p, ClsList *list, ClsRecord *cur) {
  // The search begins at the current record itself and passes over records that are not points, so
  // motions or arcs in between do not hide an equal point.
  const ClsRecord *prev = clsFindPrevPoint(list, cur);
  return prev && dist(pointOf(prev), *p) <= kZero;
}

// Inserts the allocated records (null entries skipped) after *cur in order; *cur follows.
void insertChain(ClsRecord *const *records, int n, ClsRecord **cur) {
  // Because *cur ends on the last record linked, repeated inserts come out in call order. The list
  // head is untouched: new records come after an existing one.
  for (int i = 0; i < n; ++i) {
    if (!records[i]) continue;
    linkAfter(records[i], *cur);
    *cur = records[i];
  }
}

// Entries still null after a partial allocation are accepted by clsRecycleRecord, so a whole array
// can be handed over on failure.
void recycleAll(ClsRecord **records, int n, ClsList *list) {
  for (int i = 0; i < n; ++i) clsRecycleRecord(list, &records[i]);
}

// Motion record followed by a point (with or without axis), appended or inserted as one.
int addMove(int feedKind, const Point3 *p, const Point3 *axis, bool withAxis, ClsList *list, ClsRecord **cur) {
  // A null `cur` means append. Both records are allocated before either is linked, so a failure
  // leaves the path unchanged. When inserting, a point equal to the previous one is left out but
  // its motion record still goes in, so the feed kind changes; appending does not make this check.
  if (!p) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *records[2] = {nullptr, nullptr};
  int status = newMotion(clsFeedKindToMotionType(feedKind), list, &records[0]);
  if (status != ST_OK) return status;
  if (!cur || !isDuplicateOfPrevious(p, list, *cur)) {
    status = withAxis ? newPointWithAxis(p, axis, list, &records[1]) : newPoint(p, list, &records[1]);
    if (status != ST_OK) {
      recycleAll(records, 2, list);
      return status;
    }
  }
  if (cur) {
    insertChain(records, 2, cur);
  } else {
    appendRecord(records[0], list);
    if (records[1]) appendRecord(records[1], list);
  }
  return ST_OK;
}

// ---- Arc geometry

struct ArcGeometry {
  Matrix3 frame;       // rows X, Y, Z with Z along the axis
  Point3 centre;
  Point3 startLocal;   // start - centre in the frame
  double sweep;        // (0, 2 pi]
};

// Takes the coordinates of v along the frame's rows. arcPointAt goes back with the transposed
// matrix, which relies on the rows being perpendicular unit vectors.
Point3 toLocal(const Matrix3 &m, const Point3 &v) {
  return Point3{m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// Works out what the arc functions share. The radius comes from the start point's distance to the
// centre, not from the record, so points computed later join up with the start.
int arcGeometry(const ClsCircle *arc, const Point3 *start, const Point3 *end, ArcGeometry *g) {
  const Point3 axis{arc->axis[0], arc->axis[1], arc->axis[2]};
  int status = bsFrameFromZAxis(&axis, &g->frame);
  if (status != ST_OK) return STATUS_ERR(status);
  g->centre = Point3{arc->centre[0], arc->centre[1], arc->centre[2]};
  g->startLocal = toLocal(g->frame, sub(*start, g->centre));
  const Point3 endLocal = toLocal(g->frame, sub(*end, g->centre));
  const Point3 normal = toLocal(g->frame, axis);
  double a = 0.0;
  status = bsAngleBetweenVectors(&g->startLocal, &endLocal, &normal, &a);
  if (status != ST_OK) return STATUS_ERR(status);
  // An angle of exactly 0 means that start and end lie in the same direction from the centre; it
  // is taken as a full circle, since an arc of no length would have nothing to draw or divide.
  g->sweep = a == 0.0 ? kTwoPi : a;
  return ST_OK;
}

// The point at `angle` from the start, in the centre's plane.
Point3 arcPointAt(const ArcGeometry &g, double angle) {
  // Turns the local start about Z and maps it back to world axes. With a local start of (2, 0) and
  // a quarter turn, x = 0 and y = 2. The local z of the start is dropped, so a start that is off
  // the centre's plane gives points in the plane.
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = g.startLocal.x * c - g.startLocal.y * s;
  const double y = g.startLocal.x * s + g.startLocal.y * c;
  const double(&m)[3][3] = g.frame.m;
  return Point3{g.centre.x + x * m[0][0] + y * m[1][0], g.centre.y + x * m[0][1] + y * m[1][1],
                g.centre.z + x * m[0][2] + y * m[1][2]};
}

// Chords of the sweep so that each chord's sagitta stays within the tolerance; -1 when the
// tolerance is not usable or asks for more than kMaxArcChords.
double chordCount(double tolerance, double radius, double sweep) {
  // Written as a negated comparison so that a NaN tolerance is refused together with zero and
  // negative ones.
  if (!(tolerance > 0.0)) return -1.0;
  // An arc of almost no radius, or one with no limit on the error, gets the minimum of three
  // chords and skips the division by the radius.
  if (!(radius > kZero) || std::isinf(tolerance)) return 3.0;
  // A chord over angle s has a sagitta of r (1 - cos(s / 2)), so the largest step is 2 acos((r -
  // t) / r). With radius 10 and tolerance 0.01, the cosine is 0.999 and the step about 0.0894; a
  // quarter circle of 1.5708 then needs 17.56, rounded up to 18 chords.
  double c = (radius - tolerance) / radius;
  // A tolerance of more than twice the radius would leave the range of acos and give NaN; the
  // limit makes the step a full turn.
  if (c < -1.0) c = -1.0;
  double step = 2.0 * std::acos(c);
  // When the tolerance is tiny beside the radius, the cosine rounds to 1 and the step to 0, which
  // must not reach the division below.
  if (!(step > 0.0)) return -1.0;
  if (step > sweep) step = sweep;
  double n = std::ceil(sweep / step);
  if (n < 3.0) n = 3.0;
  // Keeps the count within what an int and the point array can reasonably hold; the callers
  // convert it to int.
  if (!(n <= kMaxArcChords)) return -1.0;
  return n;
}

int emptyPoints(ElemArray *points) {
  if (points->count > 0) return arrayTruncateElem(points, 0);
  return ST_OK;
}

// start, the n - 1 inner points at k sweep / n, end.
int appendArcPoints(const ArcGeometry &g, const Point3 *start, const Point3 *end, int n, ElemArray *points) {
  // n chords need n + 1 points. The ends are copied as given rather than computed, so the chain
  // meets its neighbours without a rounding gap. With n = 4 and a sweep of pi, the inner points
  // lie at pi/4, pi/2 and 3 pi/4.
  int status = arrayReserveElem(points, n + 1);
  if (status == ST_OK) status = arrayAppendElem(start, points);
  for (int k = 1; k < n && status == ST_OK; ++k) {
    const Point3 p = arcPointAt(g, g.sweep * k / n);
    status = arrayAppendElem(&p, points);
  }
  if (status == ST_OK) status = arrayAppendElem(end, points);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Whether the arc record has point records on both sides within the list (not wrapping).
bool arcHasEnds(const ClsRecord *r, const ClsRecord *head) {
  // In a ring the head's `prev` is the tail, so without the two head tests an arc at either end of
  // the path would be joined to a point at the opposite end.
  return r != head && r->next != head && r->prev != r && isPoint(r->prev) && isPoint(r->next);
}

// ---- Feed kinds

struct FeedKindInfo {
  const char *name;
  int colour;
};

// Indexed by feed kind 1 to 9; entry 0 serves kinds out of range. Kinds 2 and 4 share colour 5,
// and 3 and 6 share colour 7, so a colour does not tell which of the two it came from.
constexpr FeedKindInfo kFeedKinds[10] = {{"", 3},       {"CUT", 3},      {"INI_ENGAGE", 5}, {"FIN_RETRACT", 7},
                                         {"ENGAGE", 5}, {"TRANSFER", 4}, {"RETRACT", 7},    {"APPROACH", 2},
                                         {"PLUNGE", 6}, {"DEPART", 8}};

// The feed kind a record sets: COLOR records and motion records with a feed kind; -1 otherwise.
int feedKindSetBy(const ClsRecord *r) {
  // A result of -1 means that the record leaves the feed kind in force as it was. A COLOR record
  // with an unknown code does set one, because clsColorCodeToFeedKind falls back to cut.
  if (r->type == CLS_FEED_KIND) {
    const auto *mark = static_cast<const ClsFeedKindMark *>(r->payload);
    if (std::strncmp(mark->word, "COLOR", sizeof mark->word) == 0) return clsColorCodeToFeedKind(mark->code);
    return -1;
  }
  if (r->type == CLS_MOTION) return clsMotionTypeToFeedKind(r->motion);
  return -1;
}

bool isZLevel(const ClsRecord *r) { return r->type == CLS_MOTION && r->motion == MOTION_ZLEVEL; }

// The matrix is stored by columns: m[0] to m[2] are the world components of the local X axis, m[3]
// to m[5] those of Y, m[6] to m[8] those of Z.
Point3 toWorld(const ClsList *list, const Point3 &p) {
  const double *m = list->matrix;
  return Point3{list->origin[0] + m[0] * p.x + m[3] * p.y + m[6] * p.z,
                list->origin[1] + m[1] * p.x + m[4] * p.y + m[7] * p.z,
                list->origin[2] + m[2] * p.x + m[5] * p.y + m[8] * p.z};
}

// fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not spoil the
// box.
void growBox(BBox *box, const Point3 &p) {
  box->minX = std::fmin(box->minX, p.x), box->maxX = std::fmax(box->maxX, p.x);
  box->minY = std::fmin(box->minY, p.y), box->maxY = std::fmax(box->maxY, p.y);
  box->minZ = std::fmin(box->minZ, p.z), box->maxZ = std::fmax(box->maxZ, p.z);
}

}  // namespace

// ---- Lifecycle

int clsCreate(ClsList **list) {
  // A list passed in is emptied and used again, keeping its name, matrix and tool data; a null one
  // is allocated zeroed. That zero includes the matrix, which the caller must fill before
  // clsGetBox can place points. In both cases the list gets a new stamp.
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  if (*list) {
    clsClear(*list);
  } else {
    auto *created = static_cast<ClsList *>(std::calloc(1, sizeof(ClsList)));
    if (!created) return STATUS_ERR(ST_NO_MEMORY);
    *list = created;
  }
  (*list)->stamp = TRINextStamp();
  return ST_OK;
}

// Frees the payloads but keeps the nodes: the whole ring moves to `spare` in one step, and later
// additions draw on it. Record pointers held by a caller must not be used as path records after
// this.
int clsClear(ClsList *list) {
  if (!list) return ST_OK;
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  ClsRecord *r = head;
  do {
    releasePayload(r);
    r = r->next;
  } while (r != head);
  bslistAppendList(head, &list->spare);
  // The nodes now belong to the spare ring; if the head stayed here, clsFree would walk and free
  // them twice.
  list->records = nullptr;
  return ST_OK;
}

// Both rings are owned by the list, so record and payload pointers obtained from it end with it.
int clsFree(ClsList **list) {
  if (!list || !*list) return ST_OK;
  freeRing(&(*list)->records);
  freeRing(&(*list)->spare);
  std::free(*list);
  *list = nullptr;
  return ST_OK;
}

// Copies header data and records, with separate payloads. A null destination gets a new list,
// handed over only when complete, with its own stamp. An existing destination is emptied first and
// takes over the source's stamp and flags at the end; if a record cannot be copied, it is left
// with those copied so far.
int clsCopy(const ClsList *source, ClsList **destination) {
  if (!source || !destination) return STATUS_ERR(ST_BAD_ARGS);
  if (source == *destination) return ST_OK;
  ClsList *target = *destination;
  const bool created = target == nullptr;
  if (created) {
    target = static_cast<ClsList *>(std::calloc(1, sizeof(ClsList)));
    if (!target) return STATUS_ERR(ST_NO_MEMORY);
    *target = *source;
    // The structure copy above also took the source's ring pointers. They must be dropped before
    // anything is appended or freed, or both lists would own the same nodes.
    target->records = nullptr;
    target->spare = nullptr;
  } else {
    // The header fields are copied one by one so that the target keeps its own spare ring, which
    // clsDupRecord then draws on.
    clsClear(target);
    std::memcpy(target->name, source->name, sizeof target->name);
    std::memcpy(target->origin, source->origin, sizeof target->origin);
    std::memcpy(target->matrix, source->matrix, sizeof target->matrix);
    std::memcpy(target->toolName, source->toolName, sizeof target->toolName);
    target->toolRadius = source->toolRadius;
    target->toolCornerRadius = source->toolCornerRadius;
    target->toolFluteLength = source->toolFluteLength;
    target->toolTaperAngle = source->toolTaperAngle;
    target->toolTipAngle = source->toolTipAngle;
    target->toolPitch = source->toolPitch;
  }
  if (ClsRecord *head = headOf(source)) {
    const ClsRecord *r = head;
    do {
      ClsRecord *copy = nullptr;
      const int status = clsDupRecord(r, target, &copy);
      if (status != ST_OK) {
        if (created) clsFree(&target);
        return status;
      }
      appendRecord(copy, target);
      r = r->next;
    } while (r != head);
  }
  if (created) {
    target->stamp = TRINextStamp();
    *destination = target;
  } else {
    target->stamp = source->stamp;
    target->flags = source->flags;
  }
  return ST_OK;
}

// ---- Records

int clsPayloadBytes(int type, size_t *size) {
  // For a post word this gives the size of the full structure, not that of a particular record's
  // block.
  if (!size || !payloadSize(type, size)) return STATUS_ERR(ST_BAD_ARGS);
  return ST_OK;
}

// The record returned is on no list, with a zeroed payload; the caller must append it, insert it
// or give it back with clsRecycleRecord. A null list is allowed and means a freshly allocated
// node.
int clsAllocRecord(int type, ClsList *list, ClsRecord **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  size_t size = 0;
  if (!payloadSize(type, &size)) return STATUS_ERR(ST_BAD_ARGS);
  // The payload is allocated before a node is taken, so running out of memory here leaves the
  // spare ring untouched.
  void *payload = nullptr;
  if (size > 0) {
    payload = std::calloc(1, size);
    if (!payload) return STATUS_ERR(ST_NO_MEMORY);
  }
  ClsRecord *r = nullptr;
  if (list && list->spare) {
    void *node = nullptr;
    bslistPopHead(&list->spare, &node);
    r = static_cast<ClsRecord *>(node);
  } else {
    r = static_cast<ClsRecord *>(std::calloc(1, sizeof(ClsRecord)));
    if (!r) {
      std::free(payload);
      return STATUS_ERR(ST_NO_MEMORY);
    }
  }
  // A node from calloc has null links and one from `spare` has been in another ring, so both are
  // made a ring of one.
  selfLink(r);
  r->type = type;
  r->payload = payload;
  r->mark = 0;
  *out = r;
  return ST_OK;
}

// For records that are on no list: nothing is unlinked here, and a record still in the path would
// leave its neighbours pointing at a spare node. With a null list the node is freed. The caller's
// pointer is set to null.
int clsRecycleRecord(ClsList *list, ClsRecord **record) {
  if (!record) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *r = *record;
  if (!r) return ST_OK;
  releasePayload(r);
  if (list) {
    selfLink(r);
    bslistAppend(r, &list->spare);
  } else {
    std::free(r);
  }
  *record = nullptr;
  return ST_OK;
}

// Replaces type, payload and mark, and leaves the destination's links alone, so a record can be
// overwritten where it stands in a path. New blocks are allocated before the old one is released;
// without memory the destination is unchanged.
int clsCopyRecord(const ClsRecord *source, ClsRecord *destination) {
  if (!source || !destination) return STATUS_ERR(ST_BAD_ARGS);
  if (source == destination) return ST_OK;
  size_t size = 0;
  if (!payloadSize(source->type, &size)) return STATUS_ERR(ST_BAD_ARGS);
  if (source->type == CLS_POST_WORD) {
    // Sized post-word payloads: the copy gets its own block for what the source holds.
    const auto *w = static_cast<const ClsPostWord *>(source->payload);
    // A minor text that fills its field without a terminator gives the full block size; the copy
    // below then takes one character less, and the zeroed last byte ends the text.
    const size_t bytes = postWordBytes(strnlen(w->minor, sizeof w->minor));
    auto *payload = static_cast<ClsPostWord *>(std::calloc(1, bytes));
    if (!payload) return STATUS_ERR(ST_NO_MEMORY);
    std::memcpy(payload, w, bytes - 1);   // the last byte stays the terminator
    releasePayload(destination);
    destination->type = CLS_POST_WORD;
    destination->payload = payload;
  } else if (size == 0) {
    releasePayload(destination);
    destination->type = source->type;
    if (source->type == CLS_MOTION) destination->motion = source->motion;
  } else {
    // A block of the same type has the right size and is written over; any other type needs a new
    // one. Post words do not come this way, as their blocks differ in length.
    void *payload = destination->type == source->type ? destination->payload : nullptr;
    if (!payload) {
      payload = std::calloc(1, size);
      if (!payload) return STATUS_ERR(ST_NO_MEMORY);
      releasePayload(destination);
    }
    std::memcpy(payload, source->payload, size);
    destination->type = source->type;
    destination->payload = payload;
  }
  destination->mark = source->mark;
  return ST_OK;
}

// The copy is on no list and shares no memory with the source. For a post word, clsCopyRecord
// replaces the full-size block from the allocation with one cut to the text.
int clsDupRecord(const ClsRecord *source, ClsList *list, ClsRecord **out) {
  if (!source || !out) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *r = nullptr;
  int status = clsAllocRecord(source->type, list, &r);
  if (status != ST_OK) return status;
  status = clsCopyRecord(source, r);
  if (status != ST_OK) {
    clsRecycleRecord(list, &r);
    return status;
  }
  *out = r;
  return ST_OK;
}

// ---- Append and insert

int clsAddMotion(int motionType, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *r = nullptr;
  const int status = newMotion(motionType, list, &r);
  if (status != ST_OK) return status;
  return appendRecord(r, list);
}

// A feed kind without a motion type of its own is added as a cut.
int clsAddMotionForFeedKind(int feedKind, ClsList *list) {
  return clsAddMotion(clsFeedKindToMotionType(feedKind), list);
}

int clsInsertMotion(int motionType, ClsList *list, ClsRecord **cur) {
  int status = checkInsert(list, cur);
  if (status != ST_OK) return status;
  ClsRecord *r = nullptr;
  status = newMotion(motionType, list, &r);
  if (status != ST_OK) return status;
  insertChain(&r, 1, cur);
  return ST_OK;
}

int clsInsertMotionForFeedKind(int feedKind, ClsList *list, ClsRecord **cur) {
  return clsInsertMotion(clsFeedKindToMotionType(feedKind), list, cur);
}

// Appends without comparing with the last point; clsInsertPoint does compare.
int clsAddPoint(const Point3 *point, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *r = nullptr;
  const int status = newPoint(point, list, &r);
  if (status != ST_OK) return status;
  return appendRecord(r, list);
}

int clsInsertPoint(const Point3 *point, ClsList *list, ClsRecord **cur) {
  int status = checkInsert(list, cur);
  if (status != ST_OK) return status;
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  // A repeated point is a success with nothing inserted and *cur where it was, so a caller that
  // needs to know must compare *cur before and after.
  if (isDuplicateOfPrevious(point, list, *cur)) return ST_OK;
  ClsRecord *r = nullptr;
  status = newPoint(point, list, &r);
  if (status != ST_OK) return status;
  insertChain(&r, 1, cur);
  return ST_OK;
}

int clsAddPointWithAxis(const Point3 *point, const Point3 *axis, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *r = nullptr;
  const int status = newPointWithAxis(point, axis, list, &r);
  if (status != ST_OK) return status;
  return appendRecord(r, list);
}

int clsInsertPointWithAxis(const Point3 *point, const Point3 *axis, ClsList *list, ClsRecord **cur) {
  int status = checkInsert(list, cur);
  if (status != ST_OK) return status;
  if (!point) return STATUS_ERR(ST_BAD_ARGS);
  // Positions alone are compared, so a point at the same place with a different axis is not
  // inserted either.
  if (isDuplicateOfPrevious(point, list, *cur)) return ST_OK;
  ClsRecord *r = nullptr;
  status = newPointWithAxis(point, axis, list, &r);
  if (status != ST_OK) return status;
  insertChain(&r, 1, cur);
  return ST_OK;
}

int clsAddMove(int feedKind, const Point3 *point, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  return addMove(feedKind, point, nullptr, false, list, nullptr);
}

int clsInsertMove(int feedKind, const Point3 *point, ClsList *list, ClsRecord **cur) {
  const int status = checkInsert(list, cur);
  if (status != ST_OK) return status;
  return addMove(feedKind, point, nullptr, false, list, cur);
}

int clsAddMoveWithAxis(int feedKind, const Point3 *point, const Point3 *axis, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  return addMove(feedKind, point, axis, true, list, nullptr);
}

int clsInsertMoveWithAxis(int feedKind, const Point3 *point, const Point3 *axis, ClsList *list, ClsRecord **cur) {
  const int status = checkInsert(list, cur);
  if (status != ST_OK) return status;
  return addMove(feedKind, point, axis, true, list, cur);
}

// Builds a new block because the old one may be cut to a shorter text. The old block is freed
// after the texts are copied, so they may point into the record's own payload.
int clsSetPostWordRecord(ClsRecord *record, const char *major, const char *minor) {
  if (!record || record->type != CLS_POST_WORD) return STATUS_ERR(ST_BAD_ARGS);
  ClsPostWord *w = newPostWordPayload(major, minor);
  if (!w) return STATUS_ERR(ST_NO_MEMORY);
  std::free(record->payload);
  record->payload = w;
  return ST_OK;
}

// Shrinks a record's block to its text, for instance after clsSetPostWord has filled a full-size
// one. The block may move, so payload pointers taken earlier must be fetched again. Records of
// other types are left alone.
int clsFitPostWord(ClsRecord *record) {
  if (!record || record->type != CLS_POST_WORD || !record->payload) return ST_OK;
  auto *w = static_cast<ClsPostWord *>(record->payload);
  const size_t length = strnlen(w->minor, sizeof w->minor);
  // A text that fills the field without a terminator loses its last character to one.
  if (length == sizeof w->minor) w->minor[length - 1] = '\0';
  // When realloc fails, the old block stays valid and remains in the record; it is merely larger
  // than needed.
  if (void *fitted = std::realloc(w, postWordBytes(length))) record->payload = fitted;
  return ST_OK;
}

// Writes both fields to their full size, so the payload must be a whole ClsPostWord. The cut-down
// block of a post-word record is too short for this; clsSetPostWordRecord is the way to change
// one.
int clsSetPostWord(ClsPostWord *payload, const char *major, const char *minor) {
  if (!payload) return STATUS_ERR(ST_NULL_REF);
  copyText(payload->major, sizeof payload->major, major);
  copyText(payload->minor, sizeof payload->minor, minor);
  return ST_OK;
}

int clsAddPostWord(const char *major, const char *minor, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *r = nullptr;
  const int status = newPostWord(major, minor, list, &r);
  if (status != ST_OK) return status;
  return appendRecord(r, list);
}

int clsInsertPostWord(const char *major, const char *minor, ClsList *list, ClsRecord **cur) {
  int status = checkInsert(list, cur);
  if (status != ST_OK) return status;
  ClsRecord *r = nullptr;
  status = newPostWord(major, minor, list, &r);
  if (status != ST_OK) return status;
  insertChain(&r, 1, cur);
  return ST_OK;
}

namespace {

// Centre, axis and radius are stored as given. The ends are not part of the record: they are the
// points before and after it in the path.
int newArc(const Point3 &centre, const Point3 &axis, double radius, ClsList *list, ClsRecord **out) {
  const int status = newRecord(CLS_CIRCLE, list, out);
  if (status != ST_OK) return status;
  auto *c = static_cast<ClsCircle *>((*out)->payload);
  c->centre[0] = centre.x, c->centre[1] = centre.y, c->centre[2] = centre.z;
  c->axis[0] = axis.x, c->axis[1] = axis.y, c->axis[2] = axis.z;
  c->radius = radius;
  return ST_OK;
}

}  // namespace

int clsAddArc(const Point3 *centre, const Point3 *axis, double radius, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !axis) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *r = nullptr;
  const int status = newArc(*centre, *axis, radius, list, &r);
  if (status != ST_OK) return status;
  return appendRecord(r, list);
}

int clsArcFromThreePoints(const Point3 *start, const Point3 *middle, const Point3 *end, Point3 *centre, Point3 *axis,
                          double *radius) {
  // The outputs are written only after the arc has been found, so a failure, such as one from
  // cvArcFrom3Points, leaves them unchanged.
  if (!start || !middle || !end || !centre || !axis || !radius) return STATUS_ERR(ST_BAD_ARGS);
  Arc arc{};
  PlaneFrame f{};
  const int status = cvArcFrom3Points(start, middle, end, &arc, &f);
  if (status != ST_OK) return STATUS_ERR(status);
  // The centre is given in the plane's own frame and is moved to world axes. With an origin of
  // (10, 0, 5), axes parallel to the world's and a centre of (2, 3, 0), the result is (12, 3, 5).
  const Point3 &c = arc.centre;
  *centre = Point3{f.origin.x + c.x * f.xAxis.x + c.y * f.yAxis.x + c.z * f.zAxis.x,
                   f.origin.y + c.x * f.xAxis.y + c.y * f.yAxis.y + c.z * f.zAxis.y,
                   f.origin.z + c.x * f.xAxis.z + c.y * f.yAxis.z + c.z * f.zAxis.z};
  *axis = f.zAxis;
  *radius = arc.radius;
  return ST_OK;
}

// Appends the arc record alone. The points serve to find the circle, and the caller adds the start
// point before and the end point after.
int clsAddArcThroughPoints(const Point3 *start, const Point3 *middle, const Point3 *end, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  Point3 centre{}, axis{};
  double radius = 0.0;
  const int status = clsArcFromThreePoints(start, middle, end, &centre, &axis, &radius);
  if (status != ST_OK) return status;
  return clsAddArc(&centre, &axis, radius, list);
}

// Appends a circle as two halves: an arc, the point opposite the start and a second arc. `middle`
// and `end` serve to find the circle and are not appended, so the halves still need a point record
// before the first and after the second.
int clsAddArcAndEndPoint(const Point3 *start, const Point3 *middle, const Point3 *end, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  Point3 centre{}, axis{};
  double radius = 0.0;
  int status = clsArcFromThreePoints(start, middle, end, &centre, &axis, &radius);
  if (status != ST_OK) return status;
  // Mirrors the start through the centre: with centre (0, 0, 0) and start (5, 0, 0) it is (-5, 0,
  // 0), half a turn away.
  const Point3 opposite{2.0 * centre.x - start->x, 2.0 * centre.y - start->y, 2.0 * centre.z - start->z};
  ClsRecord *records[3] = {nullptr, nullptr, nullptr};
  status = newArc(centre, axis, radius, list, &records[0]);
  if (status == ST_OK) status = newPoint(&opposite, list, &records[1]);
  if (status == ST_OK) status = newArc(centre, axis, radius, list, &records[2]);
  // Nothing has been linked yet, so recycling what exists leaves the path as it was.
  if (status != ST_OK) {
    recycleAll(records, 3, list);
    return status;
  }
  for (ClsRecord *r : records) appendRecord(r, list);
  return ST_OK;
}

int clsAddHelix(double a, double b, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *r = nullptr;
  const int status = newRecord(CLS_HELIX, list, &r);
  if (status != ST_OK) return status;
  auto *h = static_cast<ClsHelix *>(r->payload);
  h->helixA = a, h->helixB = b;
  return appendRecord(r, list);
}

int clsAddSpiral(double a, double b, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *r = nullptr;
  const int status = newRecord(CLS_SPIRAL, list, &r);
  if (status != ST_OK) return status;
  auto *s = static_cast<ClsSpiral *>(r->payload);
  s->spiralA = a, s->spiralB = b;
  return appendRecord(r, list);
}

// The angle is entered as an absolute one, and the direction value goes into `clockwise`
// unchanged.
int clsAddRotaryTable(int axis, const Point3 *centre, const RotateTableParams *params, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  if (!centre || !params) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *r = nullptr;
  const int status = newRecord(CLS_ROTABL, list, &r);
  if (status != ST_OK) return status;
  auto *t = static_cast<ClsRotabl *>(r->payload);
  t->axis = axis;
  t->centre[0] = centre->x, t->centre[1] = centre->y, t->centre[2] = centre->z;
  t->absolute = 1;
  t->clockwise = params->direction;
  t->angle = params->angle;
  return appendRecord(r, list);
}

int clsAddCycle(int kind, int variant, int tapVariant, double depth, double pitch, double cycleValue, double clearance,
                double peck, double dwell, double orient, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *r = nullptr;
  const int status = newRecord(CLS_CYCLE, list, &r);
  if (status != ST_OK) return status;
  auto *c = static_cast<ClsCycle *>(r->payload);
  c->kind = kind, c->variant = variant, c->tapVariant = tapVariant;
  c->depth = depth, c->pitch = pitch, c->cycleValue = cycleValue, c->clearance = clearance;
  c->peck = peck, c->dwell = dwell, c->orient = orient;
  return appendRecord(r, list);
}

int clsAddDwell(double seconds, ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *r = nullptr;
  const int status = newRecord(CLS_DWELL, list, &r);
  if (status != ST_OK) return status;
  static_cast<ClsDwell *>(r->payload)->seconds = seconds;
  return appendRecord(r, list);
}

// Moves the records from `first` to `last`, both included, to the spare ring. *before gets the
// record ahead of the range, or null when the range began at the head or the call failed.
int clsRemoveRange(ClsRecord *first, ClsRecord *last, ClsList *list, ClsRecord **before) {
  if (before) *before = nullptr;
  ClsRecord *head = headOf(list);
  if (!head || !first || !last) return STATUS_ERR(ST_BAD_ARGS);
  const ClsRecord *tail = head->prev;
  // `last` must follow `first` before the tail; never wrap round to the head.
  for (const ClsRecord *r = first; r != last; r = r->next) {
    // The range is checked in full before anything is removed. In a path A B C D, B to D is
    // accepted, while D to B stops at the tail D and is refused. The second test ends the walk
    // when `first` is in some other ring.
    if (r == tail || r->next == first) return STATUS_ERR(ST_BAD_ARGS);
  }
  // Has to be taken now, as recycling rewrites the links of `first`.
  ClsRecord *previous = first == head ? nullptr : first->prev;
  for (ClsRecord *r = first;;) {
    ClsRecord *next = r->next;
    const bool done = r == last;
    recycleLinked(r, list);
    if (done) break;
    r = next;
  }
  if (before) *before = previous;
  return ST_OK;
}

// ---- Finders

ClsRecord *clsFindPostWord(const ClsList *list, ClsRecord *start, const char *major) {
  // The start record itself is examined, so to continue after a hit a caller passes the record
  // after it. The search ends at the tail and does not wrap round.
  ClsRecord *head = headOf(list);
  if (!head || !major) return nullptr;
  const ClsRecord *tail = head->prev;
  ClsRecord *first = start ? start : head;
  for (ClsRecord *r = first;; r = r->next) {
    if (r->type == CLS_POST_WORD) {
      const auto *word = static_cast<const ClsPostWord *>(r->payload);
      // strncmp stops at the end of the field, so a longer search text with the same beginning
      // could match; the length test rules that out.
      if (std::strncmp(word->major, major, sizeof word->major) == 0 && std::strlen(major) < sizeof word->major)
        return r;
    }
    if (r == tail || r->next == first) return nullptr;
  }
}

ClsRecord *clsFindFirstPoint(const ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return nullptr;
  ClsRecord *r = head;
  do {
    if (isPoint(r)) return r;
    r = r->next;
  } while (r != head);
  return nullptr;
}

// Walks back from the tail and tests the head before stopping, so a single record is examined too.
ClsRecord *clsFindLastPoint(const ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return nullptr;
  ClsRecord *r = head->prev;
  for (;; r = r->prev) {
    if (isPoint(r)) return r;
    if (r == head) return nullptr;
  }
}

ClsRecord *clsFindLastFeedOrRapid(const ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return nullptr;
  for (ClsRecord *r = head->prev;; r = r->prev) {
    if (r->type == CLS_RAPID || r->type == CLS_FEDRAT) return r;
    if (r == head) return nullptr;
  }
}

// "Previous" includes the record itself: given a point, it returns that point. The second stop
// condition ends the walk when the record is not in this list's ring and the head is never met.
ClsRecord *clsFindPrevPoint(const ClsList *list, ClsRecord *record) {
  ClsRecord *head = headOf(list);
  if (!head || !record) return nullptr;
  for (ClsRecord *r = record;; r = r->prev) {
    if (isPoint(r)) return r;
    if (r == head || r->prev == record) return nullptr;
  }
}

ClsRecord *clsFindMotionStart(const ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return nullptr;
  ClsRecord *r = head;
  do {
    if (r->type == CLS_POST_WORD) {
      const auto *word = static_cast<const ClsPostWord *>(r->payload);
      if (std::strcmp(word->major, "MOTION") == 0 && std::strcmp(word->minor, "START") == 0) return r;
    }
    r = r->next;
  } while (r != head);
  return nullptr;
}

// Null has two meanings: there is no MOTION/START word, or it is the first record and nothing
// comes before it.
ClsRecord *clsFindBeforeMotionStart(const ClsList *list) {
  ClsRecord *start = clsFindMotionStart(list);
  if (!start || start == headOf(list)) return nullptr;
  return start->prev;
}

// Judges by the nearest rapid or feed-rate record at or before the given one: a rapid means
// transfer, a feed rate means cut. Motion and colour records are not considered here. The result
// is -1 when neither is met back to the head.
int clsFeedKindBefore(const ClsList *list, ClsRecord *record) {
  ClsRecord *head = headOf(list);
  if (!head || !record) return -1;
  for (ClsRecord *r = record;; r = r->prev) {
    if (r->type == CLS_RAPID) return FEED_TRANSFER;
    if (r->type == CLS_FEDRAT) return FEED_CUT;
    if (r == head || r->prev == record) return -1;
  }
}

int clsFeedKindAtEnd(const ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return -1;
  return clsFeedKindBefore(list, head->prev);
}

// ---- Vocabulary

// The name and colour tables are constant, so there is nothing left to fill.
void clsInitMotionNames() {}

// Kinds out of range get the colour of kind 1, whereas clsGetMotionName gives them an empty name.
int clsGetMotionColor(int feedKind) {
  if (feedKind < 1 || feedKind > 9) feedKind = 1;
  return kFeedKinds[feedKind].colour;
}

// The buffer must hold 32 characters, as the whole of it is written.
void clsGetMotionName(int feedKind, char *text) {
  if (!text) return;
  if (feedKind < 1 || feedKind > 9) feedKind = 0;
  copyText(text, 32, kFeedKinds[feedKind].name);
}

// Returns 1 for a named type and 0 otherwise; with a null text it just tests. Types 111 and 116
// give UNKNOWN although they do have a feed kind, so the name must not be used to decide that. A
// buffer must hold 32 characters.
int clsGetMotionTypeName(int motionType, char *text) {
  const char *name = nullptr;
  switch (motionType) {
    case 96: name = "PLUNGE"; break;
    case 97:
    case 104:
    case 105: name = "APPROACH"; break;
    case 98: name = "ENGAGE"; break;
    case 99: name = "DEPART"; break;
    case 100: name = "TRANSFER"; break;
    case 101: name = "CUT"; break;
    case 102: name = "CUT_TRANSITION"; break;
    case 106: name = "VERTICAL_ENGAGE"; break;
    case 107: name = "PATHRAMP_ENGAGE"; break;
    case 108: name = "LINEARRAMP_ENGAGE"; break;
    case 109: name = "HELIXRAMP_ENGAGE"; break;
    case 110: name = "HEXTENSION_ENGAGE"; break;
    case 112: name = "HRADIAL_ENGAGE"; break;
    case 113: name = "RAMP_ENGAGE"; break;
    case 114: name = "RADIAL_ENGAGE"; break;
    case 115: name = "RETRACT"; break;
    case 117: name = "HRADIAL_RETRACT"; break;
    case 118:
    case 119: name = "DEPARTURE"; break;
    case 201: name = "ZLEVEL"; break;
    case 300: name = "TURN_APPROACH"; break;
    case 301: name = "TURN_ENGAGE"; break;
    case 302: name = "TURN_RETRACT"; break;
    case 303: name = "TURN_DEPART"; break;
    default: break;
  }
  if (text) copyText(text, 32, name ? name : "UNKNOWN");
  return name ? 1 : 0;
}

// Many types fall into one feed kind, and 106 to 114 are all engages. Types such as 201 give -1,
// which callers read as no change of feed kind.
int clsMotionTypeToFeedKind(int motionType) {
  switch (motionType) {
    case 96: return FEED_PLUNGE;
    case 97:
    case 104:
    case 105:
    case 300: return FEED_APPROACH;
    case 98:
    case 301: return FEED_ENGAGE;
    case 99:
    case 118:
    case 119:
    case 303: return FEED_DEPART;
    case 100: return FEED_TRANSFER;
    case 101:
    case 102: return FEED_CUT;
    case 115:
    case 116:
    case 117:
    case 302: return FEED_RETRACT;
    default: return motionType >= 106 && motionType <= 114 ? FEED_ENGAGE : -1;
  }
}

// Not an exact inverse of clsMotionTypeToFeedKind: kinds 2 and 4 both become an engage, 3 and 6
// both a retract, and unknown kinds a cut.
int clsFeedKindToMotionType(int feedKind) {
  switch (feedKind) {
    case 2:
    case 4: return MOTION_ENGAGE;
    case 3:
    case 6: return MOTION_RETRACT;
    case 5: return MOTION_TRANSFER;
    case 7: return MOTION_APPROACH;
    case 8: return MOTION_PLUNGE;
    case 9: return MOTION_DEPART;
    default: return MOTION_CUT;
  }
}

// Codes 113 to 117 are moved up by two, so 113 gives 115 and 117 gives 119, while 102 to 112 stay
// as they are. 302 and 306 both give the turning retract; other codes, such as 50, give a cut. The
// result is 1 in every case, so it does not tell an unknown code.
int clsMotionTypeFromPointCode(int pointCode, int *motionType) {
  int type = MOTION_CUT;
  if (pointCode >= 102 && pointCode <= 112)
    type = pointCode;
  else if (pointCode >= 113 && pointCode <= 117)
    type = pointCode + 2;
  else if (pointCode == 300 || pointCode == 301 || pointCode == 303)
    type = pointCode;
  else if (pointCode == 302 || pointCode == 306)
    type = MOTION_TURN_RETRACT;
  if (motionType) *motionType = type;
  return 1;
}

// Of the kinds that share a colour, one is chosen: 5 gives the engage and 7 the retract. Unknown
// codes count as a cut.
int clsColorCodeToFeedKind(int colorCode) {
  switch (colorCode) {
    case 2: return FEED_APPROACH;
    case 3: return FEED_CUT;
    case 4: return FEED_TRANSFER;
    case 5: return FEED_ENGAGE;
    case 6: return FEED_PLUNGE;
    case 7: return FEED_RETRACT;
    case 8: return FEED_DEPART;
    default: return FEED_CUT;
  }
}

// ---- Arcs as points

int clsDivideArc(double tolerance, const ClsCircle *arc, const Point3 *start, const Point3 *end, ElemArray *points) {
  if (!arc || !start || !end || !points) return STATUS_ERR(ST_BAD_ARGS);
  ArcGeometry g{};
  int status = arcGeometry(arc, start, end, &g);
  if (status != ST_OK) return status;
  // The larger of the measured and the recorded radius is used, since it asks for more chords and
  // so holds the tolerance for both.
  double radius = std::hypot(g.startLocal.x, g.startLocal.y);
  if (std::isfinite(arc->radius) && arc->radius > radius) radius = arc->radius;
  double n = chordCount(tolerance, radius, g.sweep);
  // The tolerance was unusable or too fine, so the system's own takes its place. A positive
  // tolerance is replaced only by a coarser one, as a finer one would ask for even more chords;
  // zero, negative and NaN values go straight to the replacement.
  if (n < 0.0) {
    double machining = 0.0;
    bsGetTolerance(7, &machining);
    if (!(machining > tolerance) && tolerance > 0.0) return STATUS_ERR(ST_BAD_TOLERANCE);
    n = chordCount(machining, radius, g.sweep);
    if (n < 0.0) return STATUS_ERR(ST_BAD_TOLERANCE);
  }
  // The caller's points are emptied only now, so a failure of the geometry or the tolerance leaves
  // them as they were.
  status = emptyPoints(points);
  if (status != ST_OK) return STATUS_ERR(status);
  return appendArcPoints(g, start, end, static_cast<int>(n), points);
}

// Fills the array with 101 points, both ends included. A null *points gets a new array, which the
// caller frees, even after a failed fill; an existing one is emptied and used again, provided its
// elements have the size of a Point3.
int clsArcToPoints(const ClsCircle *arc, const Point3 *start, const Point3 *end, int *count, ElemArray **points) {
  if (!arc || !start || !end || !points) return STATUS_ERR(ST_BAD_ARGS);
  ArcGeometry g{};
  int status = arcGeometry(arc, start, end, &g);
  if (status != ST_OK) return status;
  if (!*points) {
    status = arrayCreateElem(int(sizeof(Point3)), kArcDisplaySteps + 1, kArcDisplaySteps + 1, points);
    if (status != ST_OK) return STATUS_ERR(status);
  } else {
    if ((*points)->elemSize != int(sizeof(Point3))) return STATUS_ERR(ST_BAD_ARGS);
    status = emptyPoints(*points);
    if (status != ST_OK) return STATUS_ERR(status);
  }
  status = appendArcPoints(g, start, end, kArcDisplaySteps, *points);
  if (status != ST_OK) return status;
  if (count) *count = kArcDisplaySteps + 1;
  return ST_OK;
}

// There is no list here to show where the ring closes, so the arc must be neither the first nor
// the last record; otherwise a point from the other end of the path is taken as its neighbour.
int clsGetArcMidPoint(const ClsRecord *arcRecord, Point3 *middle) {
  if (!arcRecord || !middle || arcRecord->type != CLS_CIRCLE) return STATUS_ERR(ST_BAD_ARGS);
  const ClsRecord *before = arcRecord->prev;
  const ClsRecord *after = arcRecord->next;
  if (!before || !after || before == arcRecord || !isPoint(before) || !isPoint(after))
    return STATUS_ERR(ST_BAD_ARGS);
  const Point3 start = pointOf(before), end = pointOf(after);
  ArcGeometry g{};
  const int status = arcGeometry(static_cast<const ClsCircle *>(arcRecord->payload), &start, &end, &g);
  if (status != ST_OK) return status;
  *middle = arcPointAt(g, g.sweep / 2.0);
  return ST_OK;
}

// ---- Whole-list queries

int clsGetStartDirection(const ClsList *list, void **payload, Point3 *point, Point3 *direction) {
  // Finds the first two successive points that lie apart. Equal points move `previous` on, so the
  // payload is that of the last one before the move: for (0,0,0), (0,0,0), (3,4,0) it is the
  // second record's, with direction (0.6, 0.8, 0). Arcs between the points are not considered; the
  // direction is that of the chord. The payload still belongs to the list.
  ClsRecord *head = headOf(list);
  if (!head) return STATUS_ERR(ST_BAD_ARGS);
  const ClsRecord *previous = nullptr;
  const ClsRecord *r = head;
  do {
    if (isPoint(r)) {
      if (previous && dist(pointOf(previous), pointOf(r)) > kZero) {
        if (payload) *payload = previous->payload;
        if (point) *point = pointOf(previous);
        if (direction) *direction = unitOf(sub(pointOf(r), pointOf(previous)));
        return ST_OK;
      }
      previous = r;
    }
    r = r->next;
  } while (r != head);
  return STATUS_ERR(kStatusNoMove);
}

// The same search from the tail backwards. The direction still points forwards along the path, and
// of several equal points at the end the earliest is reported.
int clsGetEndDirection(const ClsList *list, void **payload, Point3 *point, Point3 *direction) {
  ClsRecord *head = headOf(list);
  if (!head) return STATUS_ERR(ST_BAD_ARGS);
  const ClsRecord *later = nullptr;
  for (const ClsRecord *r = head->prev;; r = r->prev) {
    if (isPoint(r)) {
      if (later && dist(pointOf(later), pointOf(r)) > kZero) {
        if (payload) *payload = later->payload;
        if (point) *point = pointOf(later);
        if (direction) *direction = unitOf(sub(pointOf(later), pointOf(r)));
        return ST_OK;
      }
      later = r;
    }
    if (r == head) break;
  }
  return STATUS_ERR(kStatusNoMove);
}

// The box is set to its initial state first, so an empty list succeeds with that box. Points and
// arcs are turned to world axes before they are added. An arc counts by its 101 display points, so
// the box can fall short of the true curve by the sagitta of one chord. After a failure the box
// covers the records up to that arc.
int clsGetBox(const ClsList *list, BBox *box) {
  if (!box) return STATUS_ERR(ST_BAD_ARGS);
  bsInitBox(box);
  if (!list) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  ElemArray *points = nullptr;
  int status = ST_OK;
  const ClsRecord *r = head;
  do {
    if (isPoint(r)) {
      growBox(box, toWorld(list, pointOf(r)));
    } else if (r->type == CLS_CIRCLE && arcHasEnds(r, head)) {
      const Point3 start = pointOf(r->prev), end = pointOf(r->next);
      // The first arc creates the array and later ones refill it; it is freed once after the loop.
      status = clsArcToPoints(static_cast<const ClsCircle *>(r->payload), &start, &end, nullptr, &points);
      if (status != ST_OK) break;
      const auto *p = static_cast<const Point3 *>(points->data);
      for (int i = 0; i < points->count; ++i) growBox(box, toWorld(list, p[i]));
    }
    r = r->next;
  } while (r != head);
  arrayFree(points);
  return status;
}

// Returns one Z level per call. A level runs from a ZLEVEL motion to the record before the next
// one, or to the tail. The cursor is left on the level's last record, and the next call goes on
// from there; 0 means no level is left. Adding or removing records near the cursor between calls
// upsets this.
int clsNextZLevel(int mopType, const MachineDef *machine, const ClsList *list, void * /*unused*/, ClsRecord **zRecord,
                  int *feedKind, ClsRecord **cursor, double *z) {
  ClsRecord *head = headOf(list);
  if (!head || !cursor) return 0;
  ClsRecord *tail = head->prev;
  ClsRecord *r = head;
  if (*cursor) {
    if (*cursor == tail) return 0;
    r = (*cursor)->next;
  }
  while (!isZLevel(r)) {
    if (r == tail) return 0;
    r = r->next;
  }
  ClsRecord *level = r;

  // The feed kind the path had on reaching the level: the nearest record before it that sets one,
  // or a cut when there is none back to the head.
  int inForce = FEED_CUT;
  if (level != head) {
    for (const ClsRecord *q = level->prev;; q = q->prev) {
      const int k = feedKindSetBy(q);
      if (k > 0) {
        inForce = k;
        break;
      }
      if (q == head) break;
    }
  }

  const bool fourthAxis = mopIsFourthAxis(mopType) == 1;
  // Without a machine the rotary axis is the X axis through the origin.
  const Point3 axisCentre = machine ? machine->rotaryCentreA : Point3{0.0, 0.0, 0.0};
  const Point3 axisDirection = machine ? machine->rotaryAxisA : Point3{1.0, 0.0, 0.0};
  const Point3 axisEnd{axisCentre.x + axisDirection.x, axisCentre.y + axisDirection.y, axisCentre.z + axisDirection.z};

  // The scan starts as a cut, whatever kind was in force before the level, so points right after
  // the marker count until a record sets another kind.
  int current = FEED_CUT;
  // Stays at -DBL_MAX when the level has no cutting point, and *z then gets this value; a caller
  // must be ready for it.
  double lowest = -DBL_MAX;
  bool found = false;
  ClsRecord *last = level;
  for (ClsRecord *q = level;; q = q->next) {
    const int k = feedKindSetBy(q);
    if (k > 0) current = k;
    if (current == FEED_CUT) {
      double value = 0.0;
      bool counts = false;
      // A plain point counts by its z. A point with an axis counts only for fourth-axis operations
      // and is measured against the rotary axis. With cutting points at z 5 and 3 and a transfer
      // at z 1, the level is 3.
      if (q->type == CLS_GOTO) {
        value = static_cast<const ClsGoto *>(q->payload)->z;
        counts = true;
      } else if (fourthAxis && q->type == CLS_GOTO_AXIS) {
        const Point3 p = pointOf(q);
        Point3 foot{};
        double t = 0.0;
        cvProjectOnLine(&p, &axisCentre, &axisEnd, &foot, &t, &value);
        counts = true;
      }
      if (counts && (!found || value < lowest)) {
        lowest = value;
        found = true;
      }
    }
    last = q;
    // Looks one record ahead, so the next marker stays outside this level and is found first by
    // the following call.
    if (q == tail || isZLevel(q->next)) break;
  }
  *cursor = last;
  if (zRecord) *zRecord = level;
  if (feedKind) *feedKind = inForce;
  if (z) *z = lowest;
  return 1;
}

// Finds the next link between two passes: a retract, any transfers, an engage and then a motion of
// another kind that closes it. For CUT, RETRACT, TRANSFER, ENGAGE, CUT the last CUT closes the
// link and becomes the cursor, so the next call begins there. The outputs other than the cursor
// are written only when 1 is returned, and the payloads still belong to the list.
int clsFindNextLink(const ClsList *list, void **retractPayload, Point3 *retractPoint, Point3 *retractDirection,
                    void **engagePayload, Point3 *engagePoint, Point3 *engageDirection, ClsRecord **cursor,
                    ClsRecord **retractRecord, ClsRecord **engageRecord) {
  ClsRecord *head = headOf(list);
  if (!head || !cursor) return 0;
  ClsRecord *tail = head->prev;
  ClsRecord *r = *cursor ? *cursor : head;
  for (;;) {
    ClsRecord *retract = nullptr, *engage = nullptr, *end = nullptr;
    for (;; r = r->next) {
      if (r->type == CLS_MOTION) {
        const int k = clsMotionTypeToFeedKind(r->motion);
        // Three states follow from what has been found so far: waiting for a retract, waiting for
        // its engage, waiting for the close. A motion other than a transfer between retract and
        // engage drops the retract, as the two then do not belong together.
        if (!retract) {
          if (k == FEED_RETRACT) retract = r;
        } else if (!engage) {
          if (k == FEED_ENGAGE)
            engage = r;
          else if (k != FEED_TRANSFER)
            retract = nullptr;
        } else if (k != FEED_ENGAGE && k != FEED_RETRACT) {
          end = r;
          break;
        }
      }
      if (r == tail) break;
    }
    // The path ended before a motion closed the link. With the cursor on the tail, further calls
    // return 0 as well.
    if (!end) {
      *cursor = tail;
      return 0;
    }
    *cursor = end;

    // The pass end before the retract, and the direction it arrived in.
    ClsRecord *retractAt = nullptr;
    Point3 retractDir{0.0, 0.0, 0.0};
    // Starts at the record before the retract motion and goes no further than the head, so a
    // retract at the very beginning finds no point and the link is passed over.
    for (ClsRecord *q = retract; q != head;) {
      q = q->prev;
      if (isPoint(q)) {
        retractAt = q;
        break;
      }
    }
    if (retractAt) {
      const Point3 p = pointOf(retractAt);
      for (ClsRecord *q = retractAt; q != head;) {
        q = q->prev;
        // Points equal to the pass end are passed over, since they give no direction; if no other
        // exists, the direction stays (0, 0, 0).
        if (isPoint(q) && dist(pointOf(q), p) > kZero) {
          retractDir = unitOf(sub(p, pointOf(q)));
          break;
        }
      }
    }

    // The first point of the engage, and the direction it leaves in.
    ClsRecord *engageAt = nullptr;
    Point3 engageDir{0.0, 0.0, 0.0};
    // This search may run past the closing motion when the engage has no point of its own; the
    // loop further down checks for that.
    for (ClsRecord *q = engage;; q = q->next) {
      if (isPoint(q)) {
        engageAt = q;
        break;
      }
      if (q == tail) break;
    }
    if (engageAt) {
      const Point3 p = pointOf(engageAt);
      for (ClsRecord *q = engageAt; q != tail;) {
        q = q->next;
        if (isPoint(q) && dist(pointOf(q), p) > kZero) {
          engageDir = unitOf(sub(pointOf(q), p));
          break;
        }
      }
    }
    if (!retractAt || !engageAt) {
      // Without both pass ends this is no link between passes.
      r = end;
      continue;
    }
    // The link's records end before the motion record that closed it.
    ClsRecord *linkEnd = end->prev;
    // Sets the engage record to the engage's first point when that lies before the closing motion;
    // otherwise it stays the last record before the close.
    for (ClsRecord *q = engage; q != end; q = q->next) {
      if (q == engageAt) {
        linkEnd = engageAt;
        break;
      }
    }
    if (retractPayload) *retractPayload = retractAt->payload;
    if (retractPoint) *retractPoint = pointOf(retractAt);
    if (retractDirection) *retractDirection = retractDir;
    if (engagePayload) *engagePayload = engageAt->payload;
    if (engagePoint) *engagePoint = pointOf(engageAt);
    if (engageDirection) *engageDirection = engageDir;
    if (retractRecord) *retractRecord = retract;
    if (engageRecord) *engageRecord = linkEnd;
    return 1;
  }
}

// ---- Bulk edits

int clsLinearizeArcs(double tolerance, ClsList **listAddress) {
  // Replaces arcs that have a point on both sides by points within the tolerance. The new points
  // carry no tool axis. If one arc fails, it stays and so do those after it, while earlier ones
  // are already points.
  if (!listAddress || !*listAddress) return STATUS_ERR(ST_NULL_REF);
  ClsList *list = *listAddress;
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  ElemArray *points = nullptr;
  int status = arrayCreateElem(int(sizeof(Point3)), 10, 10, &points);
  if (status != ST_OK) return STATUS_ERR(status);
  // Starting after the head is enough, because an arc there has no point before it. The head is
  // therefore never removed, and it remains a valid end mark for the loop.
  for (ClsRecord *r = head->next; r != head;) {
    ClsRecord *next = r->next;
    if (r->type == CLS_CIRCLE && arcHasEnds(r, head)) {
      const Point3 start = pointOf(r->prev), end = pointOf(next);
      status = clsDivideArc(tolerance, static_cast<const ClsCircle *>(r->payload), &start, &end, points);
      if (status != ST_OK) break;
      // The inner points as one chain, linked in only when all exist.
      BsList chain = nullptr;
      const auto *p = static_cast<const Point3 *>(points->data);
      // The first and last points are already in the path as the arc's neighbours, so only the
      // inner ones are made. A division has at least three chords, so there are two or more and
      // the chain is not empty.
      for (int i = 1; i + 1 < points->count && status == ST_OK; ++i) {
        ClsRecord *point = nullptr;
        status = newPoint(&p[i], list, &point);
        if (status == ST_OK) bslistAppend(point, &chain);
      }
      if (status != ST_OK) {
        // The records of the unfinished chain go back to the spare ring, and the arc is still in
        // its place.
        while (chain) {
          void *node = nullptr;
          bslistPopHead(&chain, &node);
          auto *record = static_cast<ClsRecord *>(node);
          clsRecycleRecord(list, &record);
        }
        break;
      }
      // The arc is treated as the head of its ring so that the chain lands directly after it and
      // before the end point; then the arc itself is taken out.
      BsList at = r;
      bslistSpliceAfterHead(chain, &at);
      recycleLinked(r, list);
    }
    r = next;
  }
  arrayFree(points);
  return status;
}

// Removes colour and motion records that repeat the last one of their own type. The two types are
// tracked separately, and points in between do not matter: colour codes 5, 5, 7, 5 become 5, 7, 5.
// The first record of each type stays.
int clsRemoveDuplicateModes(ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  ClsRecord *tail = head->prev;
  bool haveColour = false, haveMotion = false;
  int32_t colour = 0, motion = 0;
  for (ClsRecord *r = head;;) {
    ClsRecord *next = r->next;
    // Decided before the record can be recycled, and against a tail noted at the start, because
    // removals change the ring during the walk.
    const bool last = r == tail;
    bool remove = false;
    if (r->type == CLS_FEED_KIND) {
      const int32_t code = static_cast<const ClsFeedKindMark *>(r->payload)->code;
      remove = haveColour && code == colour;
      colour = code;
      haveColour = true;
    } else if (r->type == CLS_MOTION) {
      remove = haveMotion && r->motion == motion;
      motion = r->motion;
      haveMotion = true;
    }
    if (remove) recycleLinked(r, list);
    if (last) break;
    r = next;
  }
  return ST_OK;
}

// Turns COLOR records into motion records in place, so order and links do not change. Code 4, for
// example, becomes the motion of a transfer. Marks with another word are left as they are.
int clsConvertColorRecords(ClsList *list) {
  if (!list) return STATUS_ERR(ST_NULL_REF);
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  ClsRecord *r = head;
  do {
    if (r->type == CLS_FEED_KIND) {
      const auto *mark = static_cast<const ClsFeedKindMark *>(r->payload);
      if (std::strncmp(mark->word, "COLOR", sizeof mark->word) == 0) {
        // Must be worked out before releasePayload, since `mark` points into the block that is
        // freed there. The record's own mark is saved for the same reason, as it is zeroed.
        const int type = clsFeedKindToMotionType(clsColorCodeToFeedKind(mark->code));
        const int32_t keep = r->mark;
        releasePayload(r);
        r->type = CLS_MOTION;
        r->motion = type;
        r->mark = keep;
      }
    }
    r = r->next;
  } while (r != head);
  return ST_OK;
}

// `metric` must be exactly 0 or 1; other values are refused and leave the parameters untouched.
int clsGetArcFitDefaults(int metric, ClsArcFitParams *params) {
  if (!params || (metric != 0 && metric != 1)) return STATUS_ERR(ST_BAD_ARGS);
  const double t = metric ? 0.01 : 0.001;
  params->tolerance = t;
  params->fitTolerance = t;
  // In both unit systems this is the root of twice the tolerance: about 0.141 for 0.01 and about
  // 0.0447 for 0.001. When the tolerance changes, this value has to follow.
  params->minLength = metric ? std::sqrt(0.02) : std::sqrt(0.002);
  params->limit = metric ? 500.0 : 50.0;
  params->maxRadius = metric ? 1000.0 : 100.0;
  params->planeXY = params->planeXZ = params->planeYZ = 1;
  params->constrained = 0;
  params->planeNormal = Point3{0.0, 0.0, 0.0};
  return ST_OK;
}
