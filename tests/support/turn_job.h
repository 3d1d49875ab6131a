#pragma once
// The stepped shaft's turning job on a document, for tests and benchmarks: radius 15 from the
// chuck (z 0) to z 30, radius 10 to its end at z 60, as the part's one curve in the XZ plane, in a
// bar of radius 18. No test framework: failures come back as statuses.

#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/keltDoc1.h"
#include "core/ring.h"
#include "machining/Tool.h"
#include "machining/ttool.h"
#include "model/MDataBase.h"
#include "trace/trace.h"

namespace testsupport {

// The 80-degree diamond "CNMG" (nose 0.4, forward OD), tool number 3; null when it cannot be made.
inline TurnTool *turnDiamondInsert() {
  TurnTool *insert = nullptr;
  if (ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0, TURN_INSERT_DIAMOND,
                  &insert) != 0)
    return nullptr;
  insert->toolNumber = 3;
  return insert;
}

// The shaft and its bar; `insert` as the document's active tool (*tool, which the caller frees);
// the clearances 2 above the stock on every side; spindle `spindleSpeed`, cutting `cutFeed` a
// revolution, plunging 0.1 and the approach, engage, retract and depart moves 0.2. 0, or -1 at
// the first step that fails.
inline int turnShaftJob(CKeltDoc *doc, TurnTool *insert, double spindleSpeed, double cutFeed, ToolRef **tool) {
  const double points[][3] = {{15, 0, 0}, {15, 0, 30}, {10, 0, 30}, {10, 0, 60}, {0, 0, 60}};
  Trace *profile = nullptr;
  if (ringCreate(int(sizeof(TracePoint)), &profile) != 0) return -1;
  for (const auto &p : points) {
    TracePoint r{};
    r.x = p[0];
    r.y = p[1];
    r.z = p[2];
    ringAppend(profile, &r);
  }
  TraceList traces = nullptr;
  if (traceListAppendTrace(profile, &traces) != 0) return -1;
  MDataBase *db = doc->DataBase();
  const ObjectList curves = db->MakeCurves(traces);
  traceFreeList(&traces);
  db->AddCurves(curves);
  if (doc->StockCommands()->CreateStockAroundBox({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 62, 18) != 0) return -1;

  if (!insert || ToolCreate(TOOL_KIND_TURN, insert, 0, nullptr, nullptr, nullptr, tool) != 0 || !*tool) return -1;
  DocOperations *ops = doc->OperationDocument();
  ops->SetActiveTool(*tool);
  const int u = ops->UnitMode();
  for (int side = 0; side < 3; ++side) {
    ClearancePlane *c = doc->Commands()->TurnClearance(u, side);
    c->mode = 2;
    c->stockDistance = 2;
  }
  MopFeeds *feeds = ops->CurrentFeeds(u);
  feeds->spindleSpeed = spindleSpeed;
  feeds->cutFeed = cutFeed;
  feeds->plungeFeed = 0.1;
  feeds->feedPerRevolution = 1;
  feeds->rapidTransfer = 1;
  feeds->approachFeed = feeds->engageFeed = feeds->retractFeed = feeds->departFeed = 0.2;
  return 0;
}

}  // namespace testsupport
