#include "machining/cls_instance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "machining/cls_record.h"

namespace {

// Colour codes of the engage and retract feed kinds; a reversed engage is a retract.
constexpr int kColorEngage = 5;
constexpr int kColorRetract = 7;

using clsrecord::headOf;
using clsrecord::isPoint;
using clsrecord::pointOf;
using clsrecord::isColorRecord;
using clsrecord::feedKindSetBy;

void setPoint(ClsRecord *r, const Point3 &p) {
  auto *g = static_cast<ClsGoto *>(r->payload);
  g->x = p.x, g->y = p.y, g->z = p.z;
}

Point3 axisOf(const ClsRecord *r) {
  const auto *g = static_cast<const ClsGotoAxis *>(r->payload);
  return Point3{g->i, g->j, g->k};
}

// The records from `from` to the tail; none when `from` is null.
std::vector<ClsRecord *> recordsFrom(ClsRecord *from, const ClsRecord *head) {
  std::vector<ClsRecord *> out;
  if (!from) return out;
  for (ClsRecord *r = from;; r = r->next) {
    out.push_back(r);
    if (r->next == head) break;
  }
  return out;
}

// Removes every record after `keep` (all records when null) up to the tail.
void dropAfter(ClsRecord *keep, ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return;
  ClsRecord *first = keep ? keep->next : head;
  if (keep && first == head) return;
  clsRemoveRange(first, head->prev, list, nullptr);
}

// ---- Reversal

// The record that sets the feed kind of a move, as it reads after the reversal.
struct Governor {
  int type = CLS_MOTION;  // CLS_MOTION or CLS_FEED_KIND
  int value = MOTION_CUT; // motion type or colour code
  int feedKind() const {
    return type == CLS_MOTION ? clsMotionTypeToFeedKind(value) : clsColorCodeToFeedKind(value);
  }
};

int swappedColor(int code) {
  if (code == kColorEngage) return kColorRetract;
  if (code == kColorRetract) return kColorEngage;
  return code;
}

// A restating record for the governor, marked as made by the reversal.
int newRestatement(const Governor &g, ClsList *list, ClsRecord **out) {
  int status = clsAllocRecord(g.type, list, out);
  if (status != ST_OK) return status;
  if (g.type == CLS_MOTION) {
    (*out)->motion = g.value;
  } else {
    auto *mark = static_cast<ClsFeedKindMark *>((*out)->payload);
    std::memcpy(mark->word, "COLOR", 6);
    mark->code = g.value;
  }
  (*out)->mark = CLS_MARK_REVERSAL;
  return ST_OK;
}

void linkBefore(ClsRecord *node, ClsRecord *before) {
  node->next = before;
  node->prev = before->prev;
  before->prev->next = node;
  before->prev = node;
}

// Makes the move from `start` to `end` run under the governor: the restatement goes right before
// `end`, or, when an arc record leads into `end`, before the arc with a repeat of `start` so
// that the arc still begins at a point record.
int restate(const Governor &g, ClsRecord *start, ClsRecord *end, ClsList *list) {
  ClsRecord *record = nullptr;
  int status = newRestatement(g, list, &record);
  if (status != ST_OK) return status;
  if (end->prev->type != CLS_CIRCLE) {
    linkBefore(record, end);
    return ST_OK;
  }
  ClsRecord *repeat = nullptr;
  status = clsDupRecord(start, list, &repeat);
  if (status != ST_OK) {
    clsRecycleRecord(list, &record);
    return status;
  }
  repeat->mark = CLS_MARK_REVERSAL;
  ClsRecord *arc = end->prev;
  linkBefore(record, arc);
  linkBefore(repeat, arc);
  return ST_OK;
}

}  // namespace

int clsCountMoves(const ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return 0;
  int count = 0;
  const ClsRecord *r = head;
  do {
    if (isPoint(r) || r->type == CLS_CIRCLE) ++count;
    r = r->next;
  } while (r != head);
  return count;
}

int clsReverse(ClsList *list) {
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  ClsRecord *start = clsFindMotionStart(list);
  ClsRecord *first = start ? (start->next == head ? nullptr : start->next) : head;
  if (!first) return ST_OK;

  // The governor of every move in list order, starting with what the header leaves (a move
  // before any feed record is a cut). Colour codes are read as they will be after the swap.
  // Restatements of an earlier reversal count here (they are what the moves run at) but their
  // repeated points make no move.
  auto governorOf = [](const ClsRecord *r, Governor *g) {
    if (isColorRecord(r)) {
      *g = Governor{CLS_FEED_KIND, swappedColor(static_cast<const ClsFeedKindMark *>(r->payload)->code)};
    } else if (r->type == CLS_MOTION && clsMotionTypeToFeedKind(r->motion) != -1) {
      *g = Governor{CLS_MOTION, r->motion};
    }
  };
  Governor current;
  for (ClsRecord *h = head; start; h = h->next) {
    governorOf(h, &current);
    if (h == start) break;
  }
  const int headerFeedKind = current.feedKind();
  std::vector<Governor> governors;
  bool seenPoint = false;
  for (const ClsRecord *r : recordsFrom(first, head)) {
    governorOf(r, &current);
    if (isPoint(r) && !(r->mark & CLS_MARK_REVERSAL)) {
      if (seenPoint) governors.push_back(current);
      seenPoint = true;
    }
  }

  // The restatements go: the order they served is being undone.
  for (ClsRecord *r : recordsFrom(first, head)) {
    if (r->mark & CLS_MARK_REVERSAL) {
      bslistUnlink(r, &list->records);
      clsRecycleRecord(list, &r);
    }
  }
  head = headOf(list);
  first = start ? (start->next == head ? nullptr : start->next) : head;
  std::vector<ClsRecord *> moves = recordsFrom(first, head);
  if (moves.empty()) return ST_OK;

  // Relink the moves in reverse order behind the header.
  if (start) {
    bslistSplitAt(first, &list->records);
  } else {
    list->records = nullptr;
  }
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    (*it)->next = (*it)->prev = *it;
    bslistAppend(*it, &list->records);
  }
  head = headOf(list);
  ClsRecord *r = head;
  do {
    if (r->type == CLS_FEED_KIND) {
      auto *mark = static_cast<ClsFeedKindMark *>(r->payload);
      mark->code = swappedColor(mark->code);
    } else if (r->type == CLS_CIRCLE) {
      auto *arc = static_cast<ClsCircle *>(r->payload);
      for (double &a : arc->axis) a = -a;
    }
    r = r->next;
  } while (r != head);

  // Walk the reversed moves; where the feed kind in force differs from the one the move had,
  // restate its governor.
  int inForce = headerFeedKind;
  ClsRecord *previousPoint = nullptr;
  size_t move = governors.size();
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    ClsRecord *m = *it;
    const int kind = feedKindSetBy(m);
    if (kind != -1) inForce = kind;
    if (!isPoint(m)) continue;
    if (previousPoint && move > 0) {
      const Governor &g = governors[--move];
      if (inForce != g.feedKind()) {
        const int status = restate(g, previousPoint, m, list);
        if (status != ST_OK) return status;
        inForce = g.feedKind();
      }
    }
    previousPoint = m;
  }
  return ST_OK;
}

namespace {

// ---- Copies

struct LinkMoves {
  Point3 transfer;  // where the transfer move goes
  Point3 entry;     // where the engage and cut moves go
};

// Appends a copy of first .. last offset by `offset`, its first point replaced by the links.
int appendCopy(ClsRecord *first, ClsRecord *last, const Point3 &offset, const LinkMoves &links, ClsList *list) {
  const bool withAxis = first->type == CLS_GOTO_AXIS;
  const Point3 axis = withAxis ? axisOf(first) : Point3{0, 0, 0};
  const int kinds[3] = {FEED_TRANSFER, FEED_ENGAGE, FEED_CUT};
  for (int i = 0; i < 3; ++i) {
    const Point3 &p = i == 0 ? links.transfer : links.entry;
    const int status =
        withAxis ? clsAddMoveWithAxis(kinds[i], &p, &axis, list) : clsAddMove(kinds[i], &p, list);
    if (status != ST_OK) return status;
  }
  if (first == last) return ST_OK;
  for (ClsRecord *r = first->next;; r = r->next) {
    ClsRecord *copy = nullptr;
    const int status = clsDupRecord(r, list, &copy);
    if (status != ST_OK) return status;
    if (isPoint(copy)) {
      const Point3 p = pointOf(copy);
      setPoint(copy, Point3{p.x + offset.x, p.y + offset.y, p.z + offset.z});
    } else if (copy->type == CLS_CIRCLE) {
      auto *arc = static_cast<ClsCircle *>(copy->payload);
      arc->centre[0] += offset.x, arc->centre[1] += offset.y, arc->centre[2] += offset.z;
    }
    bslistAppend(copy, &list->records);
    if (r == last) break;
  }
  return ST_OK;
}

// Runs `build` with the records after `last` detached; on failure whatever `build` appended
// is removed. The tail is appended again either way.
template <typename Build>
int withTailDetached(ClsRecord *last, ClsList *list, Build build) {
  ClsRecord *head = headOf(list);
  ClsRecord *tail = last->next == head ? nullptr : last->next;
  if (tail) bslistSplitAt(tail, &list->records);
  const int status = build();
  if (status != ST_OK) dropAfter(last, list);
  if (tail) bslistAppendList(tail, &list->records);
  return status;
}

Point3 offsetBy(const Point3 &p, double dx, double dy, double dz) { return Point3{p.x + dx, p.y + dy, p.z + dz}; }

}  // namespace

int clsTranslateCopies(int count, const Point3 *step, ClsList *list) {
  if (count <= 0) return ST_OK;
  if (!step) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *first = clsFindFirstPoint(list);
  ClsRecord *last = clsFindLastPoint(list);
  if (!first || !last) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 p = pointOf(first);
  return withTailDetached(last, list, [&]() -> int {
    for (int k = 1; k <= count; ++k) {
      const Point3 offset{k * step->x, k * step->y, k * step->z};
      const Point3 to = offsetBy(p, offset.x, offset.y, offset.z);
      const int status = appendCopy(first, last, offset, LinkMoves{to, to}, list);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  });
}

int clsInstanceXY(double linkZ, int columnsFirst, int columns, int rows, double dx, double dy, ClsList *list) {
  ClsRecord *first = clsFindFirstPoint(list);
  ClsRecord *last = clsFindLastPoint(list);
  if (!first || !last) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 p = pointOf(first);
  auto instance = [&](int i, int j) -> int {
    if (i == 0 && j == 0) return ST_OK;
    const Point3 offset{i * dx, j * dy, 0.0};
    const LinkMoves links{Point3{p.x + offset.x, p.y + offset.y, linkZ}, offsetBy(p, offset.x, offset.y, 0.0)};
    return appendCopy(first, last, offset, links, list);
  };
  return withTailDetached(last, list, [&]() -> int {
    const int outer = columnsFirst ? columns : rows, inner = columnsFirst ? rows : columns;
    for (int a = 0; a < outer; ++a) {
      for (int b = 0; b < inner; ++b) {
        const int status = columnsFirst ? instance(a, b) : instance(b, a);
        if (status != ST_OK) return status;
      }
    }
    return ST_OK;
  });
}

int clsInstanceZ(double linkZ, int levels, double dz, ClsList *list) {
  ClsRecord *firstPoint = clsFindFirstPoint(list);
  ClsRecord *last = clsFindLastPoint(list);
  if (!firstPoint || !last) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *head = headOf(list);
  // Without MOTION/START the whole list counts as moves: the level record follows the head.
  ClsRecord *start = clsFindMotionStart(list);
  ClsRecord *after = start ? (start->next == head ? start : start->next) : head;
  ClsRecord *level = nullptr;
  int status = clsAllocRecord(CLS_MOTION, list, &level);
  if (status != ST_OK) return status;
  level->motion = MOTION_ZLEVEL;
  level->next = after->next;
  level->prev = after;
  after->next->prev = level;
  after->next = level;
  if (levels < 2) return ST_OK;

  // The block's first point; a list whose points all lie in front of the level has none.
  ClsRecord *blockFirst = nullptr;
  for (ClsRecord *r = level->next; r != head; r = r->next) {
    if (isPoint(r)) {
      blockFirst = r;
      break;
    }
  }
  if (!blockFirst) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 p0 = pointOf(blockFirst), pn = pointOf(last);
  const bool lastHasAxis = last->type == CLS_GOTO_AXIS;
  const Point3 lastAxis = lastHasAxis ? axisOf(last) : Point3{0, 0, 0};

  auto makeLevel = [&](int k) -> int {
    const double z0 = p0.z + k * dz;
    // Records from the level record up to the block's first point are copied unchanged.
    for (ClsRecord *r = level;; r = r->next) {
      if (r == blockFirst) break;
      ClsRecord *copy = nullptr;
      const int st = clsDupRecord(r, list, &copy);
      if (st != ST_OK) return st;
      bslistAppend(copy, &list->records);
    }
    const LinkMoves links{Point3{p0.x, p0.y, std::max(z0, linkZ)}, Point3{p0.x, p0.y, z0}};
    int st = appendCopy(blockFirst, last, Point3{0.0, 0.0, k * dz}, links, list);
    if (st != ST_OK) return st;
    const Point3 up{pn.x, pn.y, std::max(pn.z + k * dz, linkZ)};
    st = lastHasAxis ? clsAddMoveWithAxis(FEED_RETRACT, &up, &lastAxis, list) : clsAddMove(FEED_RETRACT, &up, list);
    if (st == ST_OK) st = clsAddMotionForFeedKind(FEED_TRANSFER, list);
    return st;
  };

  status = withTailDetached(last, list, [&]() -> int {
    if (dz >= 0.0) {
      for (int k = levels - 1; k >= 1; --k) {
        const int st = makeLevel(k);
        if (st != ST_OK) return st;
      }
      // The existing block moves behind the levels.
      ClsRecord *firstLevel = last->next;
      bslistSplitAt(level, &list->records);  // the list keeps the header part
      ClsRecord *block = level;
      BsList blockList = block;
      bslistSplitAt(firstLevel, &blockList);  // blockList keeps the existing block
      bslistAppendList(firstLevel, &list->records);
      bslistAppendList(blockList, &list->records);
      return ST_OK;
    }
    for (int k = 1; k < levels; ++k) {
      const int st = makeLevel(k);
      if (st != ST_OK) return st;
    }
    return ST_OK;
  });
  if (status != ST_OK) {
    bslistUnlink(level, &list->records);
    clsRecycleRecord(list, &level);
  }
  return status;
}
