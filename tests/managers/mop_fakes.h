#pragma once
// A document, a parameter sheet and a driver for the operation manager, each recording what it
// was asked; and a manager wired to them.

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "managers/mopman.h"
#include "support/mill_tool.h"
#include "support/trace_build.h"

namespace mopfakes {

// The default tool chain points into the object itself: active to tool, tool to millTool. A copied
// FakeDocument would still point at the members of its source, so pass it by reference.
struct FakeDocument : MopDocument {
  int unit = 0;
  int surfaces = 1;
  MillTool millTool = testsupport::ballTool(0.25);
  ToolRef tool{TOOL_KIND_MILL, nullptr, &millTool};
  ToolRef *active = &tool;
  bool busy = false;
  int linearizedArcs = 1;   // bit 0 set: arcs stay
  int programmedPoint = 0;
  CMopMan *manager = nullptr;
  std::vector<std::pair<int, void *>> hints;
  std::vector<int> messages, errors;
  // waitDepth is back at 0 only when every begun wait cursor was ended, early returns included.
  int simulations = 0, waitDepth = 0;
  std::vector<const ToolRef *> tools;
  std::vector<const Trace *> curves;

  int UnitMode() override { return unit; }
  ToolRef *ActiveTool() override { return active; }
  void SetActiveTool(ToolRef *t) override { active = t; }
  int GetSurfaceCount() override { return surfaces; }
  std::vector<bool> activeAtAdd;   // for each hint 25: was its operation already the active one
  void UpdateAllViews(int hint, void *payload) override {
    hints.emplace_back(hint, payload);
    if (hint == MOP_HINT_OPERATION_ADDED) {
      // Recorded before the append below, so it shows the selection as it stood when the hint
      // arrived. It is true only for a selection of exactly this one operation.
      activeAtAdd.push_back(selected_.size() == 1 && selected_.front() == static_cast<Mop *>(payload));
    }
    // Until the operations browser exists, the document appends what hint 25 announces.
    if (hint == MOP_HINT_OPERATION_ADDED && manager && !manager->ContainsOperation(static_cast<Mop *>(payload))) {
      manager->AddOperation(static_cast<Mop *>(payload));
    }
  }
  void MessageBox(int id) override { messages.push_back(id); }
  void ShowErrorCode(int status) override { errors.push_back(status); }
  void BeginWaitCursor() override { ++waitDepth; }
  void EndWaitCursor() override { --waitDepth; }
  int RunSimulation() override {
    ++simulations;
    return 0;
  }
  int OutputLinearizedArcs() override { return linearizedArcs; }
  int ProgrammedPoint() override { return programmedPoint; }
  bool IsBusy() override { return busy; }
  // Boxes, the "MCS" entry, questions and the toolpath editor.
  bool hasPartBox = false, hasStockBox = false;
  BBox partBox{}, stockBox{};
  // The qualified call takes the base class's frame as the starting value. An unqualified call
  // would reach the override, which returns this very member before it is initialised.
  PlaneFrame mcs = MopDocument::McsFrame();
  std::vector<PlaneFrame> mcsWritten;
  bool operationMcs = false;
  PlaneFrame operationFrame{};
  std::deque<bool> answers;   // Yes when empty
  std::vector<int> asked;
  int geometryCount = -1;     // -1: the surface count
  int editorsOpened = 0;
  std::vector<int> editorRefreshes;
  int editorResult = 0;
  // When the flag is false the caller's box is left untouched, so its contents mean nothing unless
  // the result is true.
  bool GetPartBoundingBox(BBox *box) override {
    if (hasPartBox) *box = partBox;
    return hasPartBox;
  }
  bool GetStockBoundingBox(BBox *box) override {
    if (hasStockBox) *box = stockBox;
    return hasStockBox;
  }
  PlaneFrame McsFrame() override { return mcs; }
  void SetMcsFrame(const PlaneFrame &frame) override {
    mcs = frame;
    mcsWritten.push_back(frame);
  }
  bool GetOperationMcs(const Mop *, PlaneFrame *frame) override {
    if (operationMcs) *frame = operationFrame;
    return operationMcs;
  }
  // Answers are used up from the front. With answers {false}, the first question gets No and each
  // later one Yes; every question is logged in asked either way.
  bool AskYesNo(int id) override {
    asked.push_back(id);
    if (answers.empty()) return true;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  int GetGeometryCount() override { return geometryCount < 0 ? surfaces : geometryCount; }
  void *OpenToolpathEditor() override {
    ++editorsOpened;
    // The address of a member serves as a non-null editor handle; the document keeps ownership, so
    // it must not be freed.
    return &editorResult;
  }
  void RefreshToolpathEditor(int full) override { editorRefreshes.push_back(full); }
  RotarySetup &RotaryRef() { return rotary_; }
  std::vector<const ToolRef *> ToolTable() override { return tools; }
  std::vector<const Trace *> CurveTable() override { return curves; }
  int Count(int hint) const {
    int n = 0;
    for (const auto &h : hints) n += h.first == hint;
    return n;
  }
  // This and the other accessors returning inherited state give direct access to it, so a test can
  // arrange a situation without sending hints.
  MopRegionList *Regions() { return &regions_; }
  std::vector<Mop *> &Selected() { return selected_; }
};

struct FakeSheets : MopSheets {
  int button = MOP_SHEET_GENERATE;
  std::function<void(ParallelFinishingPages *)> edit;
  int modalRuns = 0;
  ParallelFinishingPages shown{};
  std::vector<MopRequest *> opened, closed;
  int RunParallelFinishing(const char *, int, ParallelFinishingPages *pages) override {
    ++modalRuns;
    // Copied before edit runs, so shown holds what the manager offered, not what the simulated
    // user typed. The edit is applied whatever button is then returned.
    shown = *pages;
    if (edit) edit(pages);
    return button;
  }
  int OpenModeless(const char *, MopRequest *request) override {
    opened.push_back(request);
    return 0;
  }
  // Closing does not remove the request from opened; a test compares the two lists to see what is
  // still open.
  void CloseModeless(MopRequest *request) override { closed.push_back(request); }

  // The modal sheets of the other commands.
  struct ModalRun {
    int command;
    std::string caption;
    int helpId;
    MopModalPages shown;
  };
  std::vector<ModalRun> modals;
  std::function<void(MopModalPages *)> editModal;
  int RunModal(int command, const char *caption, int helpId, MopModalPages *pages) override {
    modals.push_back({command, caption, helpId, *pages});
    if (editModal) editModal(pages);
    return button;
  }
  struct CoordSheet {
    std::string caption;
    int helpId;
    MopRequest *request;
    PlaneFrame frame;
  };
  std::vector<CoordSheet> coordSheets;
  int coordStatus = 0;
  int OpenCoordSystemSheet(const char *caption, int helpId, MopRequest *request, const PlaneFrame &frame) override {
    // A refused sheet leaves no trace in coordSheets or opened. A successful one is entered in
    // both, since it counts as a modeless sheet too.
    if (coordStatus != 0) return coordStatus;
    coordSheets.push_back({caption, helpId, request, frame});
    opened.push_back(request);
    return 0;
  }
  std::vector<std::pair<std::string, int>> setups;
  int OpenTurningMachineSetup(const char *caption, int helpId) override {
    setups.emplace_back(caption, helpId);
    return 0;
  }
  std::vector<int> menus;
  void ShowMethodsMenu(int menuId, const MopMenuItem *, int) override { menus.push_back(menuId); }
  int propertiesButton = MOP_SHEET_GENERATE;
  std::function<void(OperationInfoValues *)> editProperties;
  OperationInfoValues propertiesShown;
  int RunOperationProperties(OperationInfoValues *values) override {
    propertiesShown = *values;
    if (editProperties) editProperties(values);
    return propertiesButton;
  }
};

// A driver that writes two moves, or answers the next status of `statuses` when one is queued.
struct FakeDrivers : MopDrivers {
  std::deque<int> statuses;
  int projections = 0, runs = 0, others = 0;
  int otherStatus = 0;
  bool writeArc = false;
  // Reports success without setting the output projection, which keeps the caller's value;
  // FreeProjection accordingly has nothing to release.
  int BuildProjection(double, double, double, ToolRef *, GeomSet *, Proj **) override {
    ++projections;
    return 0;
  }
  int ParallelFinishing(Stock *, Proj *, const MillCutParams *, const MillEngRetParams *, const ClearancePlane *,
                        TraceList, ClsList *cls) override {
    ++runs;
    // One queued status is used per run, and 0 means carry on normally. With {0, 5}, the first run
    // writes its moves, the second returns 5 and writes nothing, and the third writes again; runs
    // counts all three.
    if (!statuses.empty()) {
      const int st = statuses.front();
      statuses.pop_front();
      if (st != 0) return st;
    }
    // Points b, m and c lie on a circle of radius 1 about (2, 0) at height 1, with m halfway along
    // the quarter turn. The arc starts at b, where the second move ends, so the path stays
    // continuous.
    const Point3 a{0, 0, 1}, b{1, 0, 1}, m{1.2928932188134525, 0.7071067811865476, 1}, c{2, 1, 1};
    clsAddMove(0, &a, cls);
    clsAddMove(0, &b, cls);
    if (writeArc) {
      clsAddArcThroughPoints(&b, &m, &c, cls);
      clsAddPoint(&c, cls);
    }
    return 0;
  }
  void FreeProjection(Proj **) override {}
  int GenerateOther(Mop *) override {
    ++others;
    return otherStatus;
  }

  // The milling drivers: each call recorded; two moves written, or millingStatus answered.
  std::vector<MillDriverArgs> millingCalls;
  std::vector<MillCutLayout> millingCuts;
  // The rotate-table block of each call, copied: the pointer in the arguments lives only during the call.
  std::vector<RotateTableParams> millingRotateTables;
  int millingStatus = 0;
  struct ProjectionCall {
    int mode;
    double intol, outol, stock;
    MillTool *tool;
    std::string toolName;
    double toolRadius;
  };
  std::vector<ProjectionCall> projectionCalls;
  int projectionStatus = 0;
  int BuildProjectionMode(int mode, double intol, double outol, double stock, MillTool *tool, GeomSet *,
                          Proj **) override {
    // Name and radius are copied at call time, so later changes to the tool do not alter the
    // record. A null tool gives an empty name and radius 0.
    projectionCalls.push_back({mode, intol, outol, stock, tool, tool ? tool->name : "", tool ? tool->radius : 0.0});
    return projectionStatus;
  }
  int RunMilling(const MillDriverArgs &args) override {
    // All three vectors grow on every call, even one that then fails, so the same index describes
    // the same call in each. A missing cut or rotate table gets a default entry to keep them in
    // step.
    millingCalls.push_back(args);
    millingCuts.push_back(args.cut ? millCutRead(*args.cut) : MillCutLayout{});
    millingRotateTables.push_back(args.rotateTable ? *args.rotateTable : RotateTableParams{});
    // Unlike the statuses queue, this value stays in force for every call until the test changes
    // it.
    if (millingStatus != 0) return millingStatus;
    const Point3 a{0, 0, 1}, b{1, 0, 1};
    clsAddMove(0, &a, args.cls);
    clsAddMove(0, &b, args.cls);
    return 0;
  }
  // The toolpath file: the real reader unless a status is queued.
  std::vector<std::string> filesRead;
  int ReadToolpathFile(const char *path, int metric, const char *operationName, const char *toolName,
                       const ToolRef *tool, const double origin[3], const double matrix[9], ClsList **out) override {
    filesRead.emplace_back(path);
    return MopDrivers::ReadToolpathFile(path, metric, operationName, toolName, tool, origin, matrix, out);
  }
  // The editor's rewrite: the clearance height recorded, "changed" as set.
  std::vector<double> selectionClearances;
  int selectionChanged = 1;
  int WriteSelection(Proj *, const MillEngRetParams *, double clearanceZ, Ring *, ClsList *, int *changed) override {
    selectionClearances.push_back(clearanceZ);
    if (changed) *changed = selectionChanged;
    return 0;
  }
};

// A manager over the fakes, the document appending what hint 25 announces.
struct Bench {
  FakeDocument doc;
  FakeSheets sheets;
  FakeDrivers drivers;
  std::unique_ptr<CMopMan> man;
  Bench() {
    man = std::make_unique<CMopMan>(&doc, &sheets, &drivers);
    // Set afterwards because each side needs the other: the manager is built from the document's
    // address, and only then can the document point back.
    doc.manager = man.get();
  }
};

// A region set of links to the traces (the set does not own the traces).
inline void linkRegions(const std::vector<Trace *> &traces, MopRegionList *regions) {
  for (Trace *t : traces) {
    auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
    // A new node is a ring of one, linked to itself, before it joins the list. It comes from
    // calloc because unlinkRegions releases it with free.
    link->next = link->prev = link;
    link->trace = t;
    bslistAppend(link, &regions->links);
  }
}

// Frees the link nodes but not the traces they point to. An empty set is left as it is, and
// afterwards links is null, so the set can be filled again.
inline void unlinkRegions(MopRegionList *regions) {
  while (regions->links) {
    void *head = nullptr;
    bslistPopHead(&regions->links, &head);
    std::free(head);
  }
}

}  // namespace mopfakes
