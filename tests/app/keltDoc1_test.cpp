/*
 * Checks what a newly built CKeltDoc contains and how commands reach its parts. The construction
 * test reads the layers, coordinate systems, plane, history and tools, then compares the pointers
 * in the command context with them. The routing tests give RegisterCommandTargets a callback that
 * puts each handler into a CommandTargets list, and then dispatch wx events through that list,
 * both while the document lives and after it is destroyed. The last two tests let the region and
 * operation managers change the document's data and check the result through the same document.
 */
#include "app/keltDoc1.h"

#include "app/CommandRouting.h"
#include "managers/mopman.h"
#include "model/CCommandHistory.h"
#include "model/CCsys.h"
#include "model/CEditCmdTarget.h"
#include "model/CEditCommands.h"
#include "model/CTransformCommands.h"
#include "model/CHistoryCmdTarget.h"
#include "model/CLayer.h"
#include "model/CMeasureCmdTarget.h"
#include "model/CPlaneMan.h"
#include "model/CRegionMan.h"
#include "model/CSurfaceMan.h"
#include "model/CCommandRegistry.h"
#include "model/CSelectionMan.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"
#include "trace/trace_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <wx/event.h>

namespace {

TEST(DocumentConstruction, AnEmptyPartWithItsLayerAndCoordinateSystems) {
  CKeltDoc doc;
  ASSERT_NE(doc.DataBase(), nullptr);
  EXPECT_EQ(doc.DataBase()->GetObjectCount(), 0);

  CLayerList *layers = doc.Layers();
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(doc.DataBase()->GetLayers(), layers) << "the model adds objects to the document's layers";
  ASSERT_EQ(layers->GetCount(), 1);
  EXPECT_STREQ(layers->GetAt(0)->GetName(), "Default");
  EXPECT_EQ(layers->GetActiveIndex(), 0);

  CCsysList *csys = doc.CoordinateSystems();
  ASSERT_NE(csys, nullptr);
  ASSERT_EQ(csys->GetCount(), 2);
  const struct {
    const char *name;
    uint8_t rgb[3];
  } systems[] = {{"WCS", {255, 255, 0}}, {"MCS", {0, 255, 0}}};
  for (const auto &s : systems) {
    // The systems are looked up by name, so the test does not depend on their order in the list.
    // An index still at -1 after the loop means the name is absent, and the assertion stops the
    // test before that index reaches GetColor.
    int index = -1;
    for (int i = 0; i < csys->GetCount(); ++i) {
      if (csys->GetName(i) == s.name) index = i;
    }
    ASSERT_GE(index, 0) << s.name;
    uint8_t rgb[3] = {};
    ASSERT_TRUE(csys->GetColor(index, rgb)) << s.name;
    EXPECT_EQ(rgb[0], s.rgb[0]) << s.name;
    EXPECT_EQ(rgb[1], s.rgb[1]) << s.name;
    EXPECT_EQ(rgb[2], s.rgb[2]) << s.name;
    EXPECT_TRUE(csys->IsVisible(index)) << s.name;
  }
  EXPECT_EQ(csys->GetName(csys->GetMcsIndex()), "MCS");

  // The construction plane starts as the world ZX plane: its normal along world Y.
  ASSERT_NE(doc.PlaneManager(), nullptr);
  double frame[12];
  doc.PlaneManager()->m_current.GetFrame(frame);
  // The frame is twelve doubles, and the last three, at indices 9 to 11, are the plane's normal.
  const double normal[3] = {frame[9], frame[10], frame[11]};
  // The absolute value lets the normal point either way along Y. The next check then requires the
  // X and Z parts to vanish together.
  EXPECT_NEAR(std::fabs(normal[1]), 1.0, 1e-12);
  EXPECT_NEAR(std::hypot(normal[0], normal[2]), 0.0, 1e-12);

  ASSERT_NE(doc.History(), nullptr);
  EXPECT_FALSE(doc.History()->IsUndoAvailable());
  EXPECT_FALSE(doc.History()->IsRedoAvailable());
  ASSERT_NE(doc.ToolManager(), nullptr);
  EXPECT_TRUE(doc.ToolManager()->m_tools.empty());
  EXPECT_EQ(doc.ToolManager()->m_activeTool, nullptr);
  ASSERT_NE(doc.SelectionManager(), nullptr);

  // Commands see the document's own model, plane, history and selection.
  const CommandContext *context = doc.Context();
  EXPECT_EQ(context->db, doc.DataBase());
  // The context must point at m_current itself, not at a copy, so that a later change of the
  // construction plane is seen by commands without refreshing the context.
  EXPECT_EQ(context->plane, &doc.PlaneManager()->m_current);
  EXPECT_EQ(context->history, doc.History());
  EXPECT_EQ(context->selection, doc.SelectionManager());
  EXPECT_EQ(context->millimetre, doc.Settings().modelUnits == 1);
  EXPECT_EQ(context->csys, doc.CoordinateSystems());
  ASSERT_NE(context->csysColor, nullptr);
  // The setting packs the colour with its first byte lowest. Bytes 255, 255, 0 would give 255 +
  // 65280 + 0 = 65535.
  EXPECT_EQ(context->csysColor[0] | (context->csysColor[1] << 8) | (context->csysColor[2] << 16),
            static_cast<int>(doc.Settings().csColor));
}

TEST(DocumentConstruction, CommandTargetsAreRoutedInCreationOrder) {
  CKeltDoc doc;
  CommandTargets targets;
  std::vector<wxEvtHandler *> added;
  // The callback notes each handler before handing it on, so the loop below can compare the
  // routing list with the order in which the document offered them. The value of Add goes back to
  // the document, which uses these calls to arrive at the count it returns.
  const int count = doc.RegisterCommandTargets([&](wxEvtHandler *target) {
    added.push_back(target);
    return targets.Add(target);
  });
  EXPECT_EQ(count, 13);
  ASSERT_EQ(targets.Count(), 13);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(targets.At(i), added[size_t(i)]);

  // Update rules of an empty part: nothing to undo, redo, recall or measure; the plane and the
  // tools are free while nothing runs; an id no target holds is left to the frame.
  const struct {
    int id;
    bool handled;
    bool enabled;
  } updates[] = {
      {ID_HISTORY_UNDO, true, false},      {ID_HISTORY_REDO, true, false},
      {ID_COMMAND_RECALL, true, false},    {ID_MEASURE_DISTANCE, true, false},
      {ID_PART_BOUNDING_BOX, true, false}, {ID_CPLANE, true, true},
      {ID_TOOL_CREATE_MILL, true, true},   {ID_ZOOM_IN, false, true},
      {ID_EDIT_CUT, true, false},          {ID_EDIT_PASTE, true, false},
      {ID_TRANSFORM_MOVE, true, false},    {ID_TRANSFORM_ORIENT, true, false},
      {ID_REGION_IMPORT, true, true},      {ID_REGION_EXPORT, true, false},
      {ID_SURFACE_BOUNDING_BOX, true, false},
      // The operation manager: operation commands and method menus need geometry.
      {CMD_POCKETING_25, true, false},     {CMD_25_AXIS_METHODS, true, false},
      {CMD_SET_MCS, true, true},           {CMD_SETUP_TURNING_MACHINE, true, true},
  };
  for (const auto &u : updates) {
    wxUpdateUIEvent update(WxCommandId(u.id));
    // Dispatch gives 1 when a target took the event and 0 when none did, which is how an unhandled
    // id can be told from a handled but disabled one.
    EXPECT_EQ(targets.Dispatch(update), u.handled ? 1 : 0) << u.id;
    // The enabled column counts only for handled ids. For ID_ZOOM_IN, which no target takes, its
    // value is not compared.
    if (u.handled) {
      EXPECT_EQ(update.GetEnabled(), u.enabled) << u.id;
    }
  }

  // Undo and Redo on an empty history are taken and change nothing.
  const int historyIds[] = {ID_HISTORY_UNDO, ID_HISTORY_REDO};
  for (int id : historyIds) {
    wxCommandEvent command(wxEVT_MENU, WxCommandId(id));
    EXPECT_EQ(targets.Dispatch(command), 1) << id;
  }
  EXPECT_FALSE(doc.History()->IsUndoAvailable());
  EXPECT_FALSE(doc.History()->IsRedoAvailable());
  EXPECT_EQ(doc.DataBase()->GetObjectCount(), 0);
}

TEST(DocumentConstruction, RoutingOutlivesTheDocumentWithoutReachingIt) {
  // The list is declared outside the inner block on purpose: the document dies at the block's end
  // while the list goes on holding what was registered.
  CommandTargets targets;
  {
    auto doc = std::make_unique<CKeltDoc>();
    doc->RegisterCommandTargets([&](wxEvtHandler *target) { return targets.Add(target); });
    wxUpdateUIEvent update(WxCommandId(ID_HISTORY_UNDO));
    // This proves the route worked while the document was alive. Without it, the zeros expected
    // below could also come from a registration that never happened.
    ASSERT_EQ(targets.Dispatch(update), 1);
  }
  // The frame's list still holds the adapters: every command now goes past them.
  const int ids[] = {ID_HISTORY_UNDO, ID_MEASURE_DISTANCE, ID_CPLANE, ID_TOOL_CREATE_MILL};
  for (int id : ids) {
    wxUpdateUIEvent update(WxCommandId(id));
    EXPECT_EQ(targets.Dispatch(update), 0) << id;
    wxCommandEvent command(wxEVT_MENU, WxCommandId(id));
    EXPECT_EQ(targets.Dispatch(command), 0) << id;
  }
}

// The document's region target reads a region file into the document's own model, and the routing
// then enables the curve commands.
TEST(DocumentConstruction, ImportedRegionsReachTheDocumentsModelAndItsCommands) {
  testsupport::TempDir dir;
  const std::string path = dir.at("two.mrg");
  // The list has to start as null, since the first append creates it through the pointer and the
  // second extends it.
  TraceList list = nullptr;
  ASSERT_EQ(traceListAppendTrace(testsupport::traceOf({{0, 0}, {4, 0}}), &list), ST_OK);
  ASSERT_EQ(traceListAppendTrace(testsupport::traceOf({{0, 5}, {4, 5}}), &list), ST_OK);
  ASSERT_EQ(traceWriteRegionFile(path.c_str(), list), ST_OK);
  // From here on the test needs only the written file, so the list is freed before the document is
  // built.
  traceFreeList(&list);

  CKeltDoc doc;
  CommandTargets targets;
  doc.RegisterCommandTargets([&](wxEvtHandler *target) { return targets.Add(target); });
  wxUpdateUIEvent before(WxCommandId(ID_REGION_EXPORT));
  ASSERT_EQ(targets.Dispatch(before), 1);
  EXPECT_FALSE(before.GetEnabled());

  // The import is called on the manager directly, with a path, so no file dialog is involved. Only
  // the enabling of the export command goes through the routing.
  doc.RegionManager()->ImportCurves(path);
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 2);
  EXPECT_EQ(doc.RegionManager()->LastImportKind(), IMPORT_KIND_REGION);
  // A new event is used because a wxUpdateUIEvent keeps the answer given to it, and the one above
  // already carries "disabled".
  wxUpdateUIEvent after(WxCommandId(ID_REGION_EXPORT));
  ASSERT_EQ(targets.Dispatch(after), 1);
  EXPECT_TRUE(after.GetEnabled());
  doc.DataBase()->ClearAll(true);
}

// The document owns the operation manager: its list starts with "Set MCS", and a modeless sheet's
// Save request becomes an operation at the list's end.
TEST(DocumentConstruction, SheetRequestsReachTheOperationList) {
  CKeltDoc doc;
  CMopMan *man = doc.OperationManager();
  ASSERT_NE(man, nullptr);
  ASSERT_EQ(man->OperationVector().size(), 1u);
  EXPECT_EQ(man->OperationVector()[0]->type, MOP_MACHINING_COORDINATES);
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  ClearancePlane clearance{};
  MopFeeds feeds{};
  MopRegionList regions{};
  // The inputs and the request hold plain pointers to the locals above, so those must stay alive
  // until OnSheetSave returns.
  MopRequestInputs inputs{&clearance, &feeds, &regions, nullptr};
  MopRequest request{};
  request.commandId = 32954;
  std::snprintf(request.name, sizeof request.name, "Drilling Operations");
  request.holeCycle = &cycle;
  request.holeEngRet = &engRet;
  request.inputs = &inputs;
  doc.OnSheetSave(&request);
  EXPECT_EQ(doc.SheetRequests(), 1);
  ASSERT_EQ(man->OperationVector().size(), 2u);
  // The new entry sits at index 1 because index 0 is taken by the "Set MCS" operation that was
  // there from the start.
  EXPECT_EQ(man->OperationVector()[1]->type, MOP_DRILLING);
  EXPECT_STREQ(man->OperationVector()[1]->partName, "%O1");
}

}  // namespace
