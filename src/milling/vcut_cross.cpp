// The crossing graph of lines and region loops, its walks and the passes made from them.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/cv.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/vcut.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"

namespace {

// Crossing orders search from this segment index down; loops and lines stay below it.
constexpr int kSegmentLimit = 100000;
constexpr int32_t kCodeLine = 101;
constexpr int32_t kCodeLoop = 103;

CrossingListEntry *entriesOf(const ElemArray *a) { return static_cast<CrossingListEntry *>(a->data); }

std::vector<CutCrossing *> crossingsOf(BsList list) { return bslistRecords<CutCrossing>(list); }

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
Point3 pos(const RingNode *node) {
  const auto *p = static_cast<const TracePoint *>(node->data);
  return {p->x, p->y, p->z};
}

double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Replaces the list by the crossings in the given order.
void relink(const std::vector<CutCrossing *> &order, BsList *list) {
  *list = nullptr;
  for (CutCrossing *c : order) {
    c->next = c->prev = c;
    bslistAppend(c, list);
  }
}

void number(BsList list) {
  int32_t i = 0;
  for (CutCrossing *c : crossingsOf(list)) c->position = i++;
}

// Drops the crossings whose flag is set.
void removeFlagged(BsList *list) {
  for (CutCrossing *c : crossingsOf(*list))
    if (c->visited) {
      bslistUnlink(c, list);
      std::free(c);
    }
}

// The line of a crossing: its point and unit XY direction.
struct LineFrame {
  Point3 at, dir;
};

LineFrame frameOf(const CutCrossing *c) {
  const Trace *line = c->line.trace;
  const Point3 a = pos(static_cast<RingNode *>(line->used)), b = pos(static_cast<RingNode *>(line->used)->prev);
  const double len = distXY(a, b);
  LineFrame f{c->line.point, {0, 0, 0}};
  if (len > 0) f.dir = {(b.x - a.x) / len, (b.y - a.y) / len, 0};
  return f;
}

double lineDistance(const LineFrame &f, const Point3 &q) {
  return std::fabs((q.x - f.at.x) * f.dir.y - (q.y - f.at.y) * f.dir.x);
}

// Side (+1 left, -1 right) of q against the line through the crossing; 0 when q lies on it.
// Lines through loop vertices are computed in floating point, so a point closer to the line
// than kOnLine counts as on it.
constexpr double kOnLine = 1e-9;
int sideOf(const LineFrame &f, const Point3 &q, double tol) {
  if (lineDistance(f, q) <= std::max(tol, kOnLine)) return 0;
  const Point3 behind{f.at.x - f.dir.x, f.at.y - f.dir.y, f.at.z};
  int side = 0;
  cvOrientation2D(&behind, &f.at, &q, &side);
  return side;
}

// Side of the first loop point off the line, walking from the crossing forward (dir 1) or
// backward (dir -1) along its loop; 0 when every point lies on the line.
int firstSide(const CutCrossing *c, int dir, const LineFrame &f, double tol) {
  const Trace *loop = c->loop.trace;
  const int count = ringCount(loop);
  RingNode *n = dir > 0 ? c->loop.node->next : c->loop.node;
  for (int i = 0; i < count; ++i) {
    const int side = sideOf(f, pos(n), tol);
    if (side) return side;
    n = dir > 0 ? n->next : n->prev;
  }
  return 0;
}

// The loop touches the line at the crossing without crossing it.
bool touchesAtPoint(const CutCrossing *a, const LineFrame &f, double tol) {
  const int before = firstSide(a, -1, f, tol), after = firstSide(a, 1, f, tol);
  return before && before == after;
}

// Direction (1 forward, -1 backward along the loop) in which the loop runs from a to b along the
// line (its points within 1e-12 of it); 0 when it does so in neither.
int edgeAlongLine(const CutCrossing *a, const CutCrossing *b, const LineFrame &f) {
  if (a->loop.trace != b->loop.trace) return 0;
  const int count = ringCount(a->loop.trace);
  // Forward: the points after a up to the start of b's segment.
  if (a->loop.node == b->loop.node && b->loop.param >= a->loop.param) return 1;
  RingNode *n = a->loop.node->next;
  for (int i = 0; i < count && lineDistance(f, pos(n)) <= 1e-12; ++i) {
    if (n == b->loop.node) return 1;
    n = n->next;
  }
  // Backward: the points before a down to the end of b's segment.
  if (a->loop.node == b->loop.node && b->loop.param <= a->loop.param) return -1;
  n = a->loop.node->prev;
  if (a->loop.param > 0) n = a->loop.node;
  for (int i = 0; i < count && lineDistance(f, pos(n)) <= 1e-12; ++i) {
    if (n == b->loop.node || n->prev == b->loop.node) return -1;
    n = n->prev;
  }
  return 0;
}

bool atVertex(const CutCrossing *c) { return c->loop.param == 0.0 || c->loop.param == 1.0; }
bool atVertexWithin(const CutCrossing *c, double tol) {
  return std::fabs(c->loop.param) <= tol || std::fabs(c->loop.param - 1.0) <= tol;
}

// Flags a, or a and b, of a pair of consecutive crossings of one line.
void checkCrossingPair(CutCrossing *a, CutCrossing *b) {
  const LineFrame f = frameOf(a);
  const bool near = distXY(a->line.point, b->line.point) <= 1e-6;
  const bool vertex = atVertex(a) || atVertex(b);
  if (near) {
    // One point: the line only touches there, or it is found twice.
    a->visited = 1;
    if (touchesAtPoint(a, f, 0.0)) b->visited = 1;
    return;
  }
  if (!vertex) return;
  const int along = edgeAlongLine(a, b, f);
  if (!along) {
    if (atVertexWithin(a, 1e-14) && touchesAtPoint(a, f, 1e-12)) a->visited = 1;
    return;
  }
  // The loop runs along the line from a to b: it touches when it comes back to the side it came
  // from.
  const int before = firstSide(a, -along, f, 0.0), after = firstSide(b, along, f, 0.0);
  a->visited = 1;
  if (before && before == after) b->visited = 1;
}

// A count that does not fit where the line starts: drop crossings found twice, then the ones
// whose piece to the next crossing is in the material when it should not be, or the other way
// round.
int resolveOddCrossings(BsList *list, TraceNest *node, BsList children, bool startInside) {
  std::vector<CutCrossing *> v = crossingsOf(*list);
  for (CutCrossing *c : v) c->visited = 0;
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (distXY(v[i]->line.point, v[i + 1]->line.point) < 1e-14) v[i]->visited = 1;
  removeFlagged(list);
  v = crossingsOf(*list);
  if (v.empty()) return ST_OK;
  // The piece after the last crossing runs to the end of the line; it is judged like the others,
  // so that a crossing there that changes nothing goes too.
  const auto *end = static_cast<const TracePoint *>(static_cast<RingNode *>(v.front()->line.trace->used)->prev->data);
  const Point3 lineEnd{end->x, end->y, end->z};
  int unflaggedBefore = 0;  // unflagged crossings before p
  for (size_t j = 1; j <= v.size(); ++j) {
    CutCrossing *p = v[j - 1];
    const Point3 &q = j < v.size() ? v[j]->line.point : lineEnd;
    if (j == v.size() && distXY(p->line.point, q) <= 1e-6) break;
    const Point3 mid{(p->line.point.x + q.x) / 2, (p->line.point.y + q.y) / 2, (p->line.point.z + q.z) / 2};
    int result = 0;
    const int status = tracenestIsPointInside(&mid, node, children, &result);
    if (status != ST_OK) return status;
    // p enters the material at an even place along the line, unless the line starts in it.
    const bool even = (unflaggedBefore % 2 == 0) != startInside;
    if ((result == 1 && !even) || (result == 0 && even)) p->visited = 1;
    if (!p->visited) ++unflaggedBefore;
  }
  removeFlagged(list);
  return ST_OK;
}

bool segmentsFit(const Trace *loop) { return loop && ringCount(loop) < kSegmentLimit; }

void freeChain(BsList *chain) { bslistFreeAll(chain); }

int newStep(CutCrossing *c, int kind, int direction, BsList *chain) {
  auto *s = bslistNewRecord<CutStep>();
  if (!s) return STATUS_ERR(ST_NO_MEMORY);
  s->crossing = c;
  s->kind = kind;
  s->direction = direction;
  return bslistAppend(s, chain);
}

int storeChain(BsList *chain, PtrArray *chains) {
  if (!*chain) return ST_OK;
  const int status = arrayAppendPtr(*chain, chains);
  if (status != ST_OK) {
    freeChain(chain);
    return status;
  }
  *chain = nullptr;
  return ST_OK;
}

// A copy of the line's point record at the crossing, flagged 4 where the loop there is of side
// 2, else 3.
int appendLinePoint(const CutCrossing *c, Trace *trace) {
  TracePoint p = *rec(c->line.node);
  p.x = c->line.point.x;
  p.y = c->line.point.y;
  p.z = c->line.point.z;
  p.flags = tracePointGetSide(rec(c->loop.node)) == 2 ? 4 : 3;
  return ringAppend(trace, &p);
}

}  // namespace

int vcutLineCrossings(TraceList lines, TraceNest *node, BsList children, ElemArray **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!lines || !node || !node->trace) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<Trace *> loops{node->trace};
  for (TraceNest *island : bslistRecords<TraceNest>(children))
    if (island->trace) loops.push_back(island->trace);
  for (const Trace *loop : loops)
    if (!segmentsFit(loop)) return STATUS_ERR(ST_BAD_ARGS);
  const auto lineNodes = bslistRecords<TraceListNode>(lines);
  ElemArray *work = nullptr;
  int status = arrayCreateElem(int(sizeof(CrossingListEntry)), int(lineNodes.size()), 5, out);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &work);
  for (size_t k = 0; k < lineNodes.size() && status == ST_OK; ++k) {
    BsList list = nullptr;
    for (size_t li = 0; li < loops.size() && status == ST_OK; ++li) {
      if ((status = arrayClearElem(work)) != ST_OK) break;
      if ((status = traceIntersect(lineNodes[k]->trace, loops[li], work)) != ST_OK) break;
      const auto *r = static_cast<const TraceIntersection *>(work->data);
      for (int i = 0; i < work->count; ++i) {
        auto *c = bslistNewRecord<CutCrossing>();
        if (!c) {
          status = STATUS_ERR(ST_NO_MEMORY);
          break;
        }
        c->line = r[i].first;
        c->loop = r[i].second;
        c->lineIndex = int32_t(k);
        c->loopIndex = int32_t(li);
        bslistAppend(c, &list);
      }
    }
    const CrossingListEntry entry{1, int32_t(k), list};
    if (status == ST_OK) status = arrayAppendElem(&entry, *out);
    if (status != ST_OK) bslistFreeAll(&list);
  }
  arrayFree(work);
  if (status != ST_OK) vcutFreeCrossingArray(out);
  return status;
}

int vcutSortCrossings(BsList *crossings) {
  if (!crossings) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<CutCrossing *> v = crossingsOf(*crossings);
  std::stable_sort(v.begin(), v.end(), [](const CutCrossing *a, const CutCrossing *b) {
    if (a->line.segmentIndex != b->line.segmentIndex) return a->line.segmentIndex < b->line.segmentIndex;
    return a->line.param < b->line.param;
  });
  relink(v, crossings);
  return ST_OK;
}

int vcutSortAllCrossings(ElemArray *lines) {
  if (!lines) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 0; i < lines->count; ++i)
    if (entriesOf(lines)[i].kind == 1) vcutSortCrossings(&entriesOf(lines)[i].list);
  return ST_OK;
}

int vcutCleanCrossings(ElemArray *lines, TraceNest *node, BsList children) {
  if (!lines || !node) return STATUS_ERR(ST_BAD_ARGS);
  for (int e = 0; e < lines->count; ++e) {
    CrossingListEntry &entry = entriesOf(lines)[e];
    if (entry.kind != 1 || !entry.list) continue;
    const std::vector<CutCrossing *> v = crossingsOf(entry.list);
    for (size_t i = 0; i + 1 < v.size(); ++i)
      if (!v[i]->visited) checkCrossingPair(v[i], v[i + 1]);
    const auto left = std::count_if(v.begin(), v.end(), [](const CutCrossing *c) { return !c->visited; });
    // A line that starts in the material (an outward line from a centre inside it) crosses the
    // loops an odd number of times.
    const Trace *line = v.front()->line.trace;
    const auto *first = static_cast<const TracePoint *>(static_cast<RingNode *>(line->used)->data);
    const Point3 start{first->x, first->y, first->z};
    int startResult = 0;
    int status = tracenestIsPointInside(&start, node, children, &startResult);
    if (status != ST_OK) return status;
    const bool startInside = startResult == 1;
    if (left % 2 == (startInside ? 1 : 0)) {
      removeFlagged(&entry.list);
    } else if ((status = resolveOddCrossings(&entry.list, node, children, startInside)) != ST_OK) {
      return status;
    }
    number(entry.list);
  }
  return ST_OK;
}

int vcutLoopCrossings(ElemArray *lines, TraceNest *node, BsList children, ElemArray **loops) {
  if (!loops) return STATUS_ERR(ST_BAD_ARGS);
  *loops = nullptr;
  if (!lines || !node || !node->trace) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<Trace *> loopTraces{node->trace};
  for (TraceNest *island : bslistRecords<TraceNest>(children))
    if (island->trace) loopTraces.push_back(island->trace);
  int status = arrayCreateElem(int(sizeof(CrossingListEntry)), int(loopTraces.size()), 5, loops);
  for (size_t li = 0; li < loopTraces.size() && status == ST_OK; ++li) {
    std::vector<CutCrossing *> on;
    for (int e = 0; e < lines->count; ++e)
      if (entriesOf(lines)[e].kind == 1)
        for (CutCrossing *c : crossingsOf(entriesOf(lines)[e].list))
          if (c->loopIndex == int32_t(li)) on.push_back(c);
    if (on.empty()) continue;
    for (const CutCrossing *c : on)
      if (c->loop.segmentIndex >= kSegmentLimit || c->line.segmentIndex >= kSegmentLimit) {
        status = STATUS_ERR(ST_BAD_ARGS);
        break;
      }
    if (status != ST_OK) break;
    std::stable_sort(on.begin(), on.end(), [](const CutCrossing *a, const CutCrossing *b) {
      if (a->loop.segmentIndex != b->loop.segmentIndex) return a->loop.segmentIndex < b->loop.segmentIndex;
      return a->loop.param < b->loop.param;
    });
    for (size_t i = 0; i < on.size(); ++i) {
      on[i]->loopNext = on[(i + 1) % on.size()];
      on[i]->loopPrev = on[(i + on.size() - 1) % on.size()];
    }
    const CrossingListEntry entry{2, int32_t(li), on.front()};
    status = arrayAppendElem(&entry, *loops);
  }
  if (status != ST_OK) {
    arrayFree(*loops);
    *loops = nullptr;
  }
  return status;
}

int vcutWalkLinked(ElemArray *lines, PtrArray *chains) {
  if (!lines || !chains) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<BsList> lineLists;
  for (int e = 0; e < lines->count; ++e)
    if (entriesOf(lines)[e].kind == 1) lineLists.push_back(entriesOf(lines)[e].list);
  const int count = int(lineLists.size());
  if (!count) return ST_OK;
  auto following = [&](int k) { return (k + 1) % count; };
  auto preceding = [&](int k) { return (k + count - 1) % count; };
  int status = ST_OK;
  for (;;) {
    CutCrossing *s = nullptr;
    for (BsList list : lineLists) {
      for (CutCrossing *c : crossingsOf(list))
        if (!c->visited) {
          s = c;
          break;
        }
      if (s) break;
    }
    if (!s) return ST_OK;
    BsList chain = nullptr;
    // Lead in along the loop from a crossing already cut.
    if (s->loopPrev && s->loopPrev->visited)
      status = newStep(s->loopPrev, 2, 0, &chain);
    else if (s->loopNext && s->loopNext->visited)
      status = newStep(s->loopNext, 2, 1, &chain);
    CutCrossing *c = s;
    bool forward = true;
    while (status == ST_OK && c) {
      const BsList list = lineLists[c->lineIndex];
      CutCrossing *f = forward ? (c->next != list ? c->next : nullptr) : (c != list ? c->prev : nullptr);
      if (!f || f->visited || (forward ? f->position < c->position : f->position > c->position)) {
        c->visited = 1;
        break;
      }
      if ((status = newStep(c, 1, 0, &chain)) != ST_OK) break;
      c->visited = 1;
      // Where to go on from f: along the loop to the next line, or on along this one.
      CutCrossing *go = nullptr;
      bool flip = false;
      int direction = 0;
      const int fl = f->lineIndex;
      auto sameParity = [&](const CutCrossing *x) { return (x->position - f->position) % 2 == 0; };
      bool tryPrevious = false;
      if (CutCrossing *n = f->loopNext) {
        if (n->lineIndex == following(fl)) {
          if (!n->visited && sameParity(n)) {
            go = n;
            flip = true;
          } else {
            tryPrevious = true;
          }
        } else if (n->lineIndex == fl && n != c) {
          go = n;
        } else if (n->lineIndex == fl || n->lineIndex == preceding(fl)) {
          tryPrevious = true;
        }
      }
      if (tryPrevious) {
        direction = 1;
        if (CutCrossing *p = f->loopPrev) {
          if (p->lineIndex == following(fl) && !p->visited && sameParity(p)) {
            go = p;
            flip = true;
          } else if (p->lineIndex == fl && p != c) {
            go = p;
          }
        }
      }
      if ((status = newStep(f, 2, direction, &chain)) != ST_OK) break;
      f->visited = 1;
      if (flip) forward = !forward;
      c = go;
    }
    if (status == ST_OK) status = storeChain(&chain, chains);
    if (status != ST_OK) {
      freeChain(&chain);
      return status;
    }
  }
}

int vcutWalkSeparate(ElemArray *lines, PtrArray *chains) {
  if (!lines || !chains) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<BsList> lineLists;
  for (int e = 0; e < lines->count; ++e)
    if (entriesOf(lines)[e].kind == 1) lineLists.push_back(entriesOf(lines)[e].list);
  const int count = int(lineLists.size());
  for (;;) {
    CutCrossing *s = nullptr;
    for (BsList list : lineLists) {
      const auto v = crossingsOf(list);
      auto first = std::find_if(v.begin(), v.end(), [](const CutCrossing *c) { return !c->visited; });
      if (first == v.end()) continue;
      if ((*first)->position % 2 != 0) {
        for (CutCrossing *c : v) c->visited = 1;
        continue;
      }
      s = *first;
      break;
    }
    if (!s) return ST_OK;
    // One lane: a piece on this line, then the piece on the next line that starts next to it
    // along the loop.
    while (s) {
      const BsList list = lineLists[s->lineIndex];
      CutCrossing *t = s->next != list ? s->next : nullptr;
      if (!t || s->visited || t->visited) {
        s->visited = 1;
        if (t) t->visited = 1;
        break;
      }
      BsList chain = nullptr;
      int status = newStep(s, 1, 0, &chain);
      if (status == ST_OK) status = newStep(t, 1, 0, &chain);
      if (status == ST_OK) status = storeChain(&chain, chains);
      if (status != ST_OK) {
        freeChain(&chain);
        return status;
      }
      s->visited = t->visited = 1;
      CutCrossing *from = s;
      s = nullptr;
      for (CutCrossing *e : crossingsOf(lineLists[(from->lineIndex + 1) % count]))
        if (e->position % 2 == 0 && (e->loopNext == from || e->loopPrev == from)) {
          s = e;
          break;
        }
    }
  }
}

int vcutChainsToPasses(PtrArray *chains, BsList *groups) {
  if (!chains || !groups) return STATUS_ERR(ST_BAD_ARGS);
  void **heads = chains->data;
  for (int i = 0; i < chains->count; ++i) {
    const auto steps = bslistRecords<CutStep>(heads[i]);
    TraceGroup *group = nullptr;
    int status = ST_OK;
    for (size_t k = 1; k < steps.size() && status == ST_OK; ++k) {
      const CutStep *from = steps[k - 1], *to = steps[k];
      Trace *trace = nullptr;
      int32_t code = kCodeLine;
      if (from->kind == 1) {
        status = ringCreate(int(sizeof(TracePoint)), &trace);
        if (status == ST_OK) status = appendLinePoint(from->crossing, trace);
        if (status == ST_OK) status = appendLinePoint(to->crossing, trace);
      } else {
        code = kCodeLoop;
        status = traceExtractBetween(from->direction == 0 ? 1 : 0, from->crossing->loop.trace, &from->crossing->loop,
                                     &to->crossing->loop, &trace);
        // A move along the loop that stays on one point is no pass.
        if (status == ST_OK && ringCount(trace) < 2) ringFree(&trace);
      }
      if (status != ST_OK || !trace) {
        ringFree(&trace);
        continue;
      }
      TraceListNode *node = nullptr;
      if ((status = traceListCreateNode(trace, &node)) != ST_OK) {
        ringFree(&trace);
        break;
      }
      node->motionType = code;
      if (!group && !(group = bslistNewRecord<TraceGroup>())) {
        TraceList single = node;
        traceFreeList(&single);
        status = STATUS_ERR(ST_NO_MEMORY);
        break;
      }
      bslistAppend(node, &group->traces);
    }
    if (group) bslistAppend(group, groups);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

void vcutFreeCrossingArray(ElemArray **array) {
  if (!array || !*array) return;
  for (int i = 0; i < (*array)->count; ++i)
    if (entriesOf(*array)[i].kind == 1) bslistFreeAll(&entriesOf(*array)[i].list);
  arrayFree(*array);
  *array = nullptr;
}

void vcutFreeChains(PtrArray **chains) {
  if (!chains || !*chains) return;
  void **heads = (*chains)->data;
  for (int i = 0; i < (*chains)->count; ++i) bslistFreeAll(&heads[i]);
  arrayFree(*chains);
  *chains = nullptr;
}
