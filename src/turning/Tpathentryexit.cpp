#include "turning/Tpathentryexit.h"

#include <cmath>
#include <cstdlib>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

enum class Move { Approach, Engage, Retract, Depart };

const EntryExitMoves *movesOf(int approachType, const TurnEngRetParams *engRet) {
  switch (approachType) {
    case TURN_APPROACH_OUTER: return &engRet->outerMoves;
    case TURN_APPROACH_INNER: return &engRet->innerMoves;
    case TURN_APPROACH_FACE: return &engRet->faceMoves;
    default: return nullptr;
  }
}

const EntryExitMove &moveOf(const EntryExitMoves &moves, Move which) {
  switch (which) {
    case Move::Approach: return moves.approach;
    case Move::Engage: return moves.engage;
    case Move::Retract: return moves.retract;
    case Move::Depart: return moves.depart;
  }
  return moves.approach;
}

bool isEntry(Move which) { return which == Move::Approach || which == Move::Engage; }

int32_t codeOf(Move which) {
  switch (which) {
    case Move::Approach: return TPATH_CODE_APPROACH;
    case Move::Engage: return TPATH_CODE_ENGAGE;
    case Move::Retract: return TPATH_CODE_RETRACT;
    case Move::Depart: return TPATH_CODE_DEPART;
  }
  return TPATH_CODE_CUT;
}

int addMove(Move which, int approachType, const TurnEngRetParams *engRet, TraceGroup *group) {
  if (!group || !group->traces) return ST_OK;
  if (!engRet) return STATUS_ERR(ST_NULL_REF);
  const EntryExitMoves *moves = movesOf(approachType, engRet);
  if (!moves) return STATUS_ERR(ST_BAD_ARGS);

  auto *first = static_cast<TraceListNode *>(group->traces);
  TraceListNode *from = isEntry(which) ? first : first->prev;
  if (!from->trace || !from->trace->used || from->motionType == TPATH_CODE_TRANSITION) return ST_OK;

  const EntryExitMove &move = moveOf(*moves, which);
  Point3 p{}, t{};
  traceGetEndFrame(isEntry(which) ? 0 : 1, from->trace, &p, &t);
  Point3 d{};
  switch (move.kind) {
    case 0: d = isEntry(which) ? Point3{-t.x, -t.y, -t.z} : t; break;
    case 1: d = {t.y, -t.x, 0.0}; break;
    case 2: {
      const double a = move.angle * M_PI / 180.0;
      d = {std::cos(a), std::sin(a), 0.0};
      break;
    }
    default: return ST_OK;
  }
  const double norm = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (norm > 1e-6) d = {d.x / norm, d.y / norm, d.z / norm};
  const Point3 f{p.x + move.length * d.x, p.y + move.length * d.y, p.z + move.length * d.z};
  // A move of no length would only stand in the way of the next move's tangent.
  if (std::hypot(f.x - p.x, f.y - p.y, f.z - p.z) < 1e-6) return ST_OK;

  TraceList line = nullptr;
  const int status = isEntry(which) ? traceListCreateLine(&f, &p, &line, nullptr)
                                    : traceListCreateLine(&p, &f, &line, nullptr);
  if (status != ST_OK) {
    traceFreeList(&line);
    return status;
  }
  auto *entry = static_cast<TraceListNode *>(line);
  entry->motionType = codeOf(which);
  if (isEntry(which))
    bslistInsertHead(entry, &group->traces);
  else
    bslistAppend(entry, &group->traces);
  return ST_OK;
}

// Every pass into a group of its own, in order. On failure the pass that found no group and all
// later ones stay in their old groups behind the new groups.
int regroup(TraceNest *node) {
  BsList old = node->groups;
  node->groups = nullptr;
  while (old) {
    void *item = nullptr;
    bslistPopHead(&old, &item);
    auto *group = static_cast<TraceGroup *>(item);
    while (group->traces) {
      void *pass = nullptr;
      bslistPopHead(&group->traces, &pass);
      auto *single = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
      if (!single) {
        bslistInsertHead(pass, &group->traces);
        bslistInsertHead(group, &old);
        bslistAppendList(old, &node->groups);
        return STATUS_ERR(ST_NO_MEMORY);
      }
      bslistAppend(pass, &single->traces);
      bslistAppend(single, &node->groups);
    }
    traceFreeRegionRecord(&group);
  }
  return ST_OK;
}

}  // namespace

int TpathentryexitAddEngage(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                            TraceGroup *group) {
  return addMove(Move::Engage, approachType, engRet, group);
}

int TpathentryexitAddApproach(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                              TraceGroup *group) {
  return addMove(Move::Approach, approachType, engRet, group);
}

int TpathentryexitAddRetract(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                             TraceGroup *group) {
  return addMove(Move::Retract, approachType, engRet, group);
}

int TpathentryexitAddDepart(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                            TraceGroup *group) {
  return addMove(Move::Depart, approachType, engRet, group);
}

int TpathentryexitAddAll(int operationType, int approachType, const TurnEngRetParams *engRet, TraceNest *node) {
  if (!node || !node->groups) return ST_OK;
  if (operationType != TPATH_DRIVER_GROOVE_ROUGHING) {
    const int status = regroup(node);
    if (status != ST_OK) return status;
  }
  auto *first = static_cast<TraceGroup *>(node->groups);
  TraceGroup *group = first;
  do {
    if (group->traces) {
      int status = TpathentryexitAddEngage(operationType, approachType, engRet, group);
      if (status == ST_OK) status = TpathentryexitAddApproach(operationType, approachType, engRet, group);
      if (status == ST_OK) status = TpathentryexitAddRetract(operationType, approachType, engRet, group);
      if (status == ST_OK) status = TpathentryexitAddDepart(operationType, approachType, engRet, group);
      if (status != ST_OK) return status;
    }
    group = group->next;
  } while (group != first);
  return ST_OK;
}
