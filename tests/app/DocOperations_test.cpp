// The document's side of the operation manager over a real document: geometry counts, the
// selected curves as regions, the part box, the active tool, the Yes/No question through the
// program's message box, and the toolpath editor link.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/DocOperations.h"
#include "app/keltDoc1.h"
#include "core/bslist.h"
#include "machining/Tool.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "support/proj_part.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

namespace {

// Puts curves and a mesh into a document's data base and checks what the document's operation
// manager then reports about them. Each test makes its own CKeltDoc, so no selection, active tool
// or editor link carries over to the next. Trace lists are rings, so the helper counts one lap
// from the head instead of looking for a null end.
int linkCount(TraceList links) {
  int n = 0;
  const auto *head = static_cast<const TraceListNode *>(links);
  const TraceListNode *node = head;
  // The walk starts on the node that also ends it, so the test comes after the step; a null list
  // skips the loop and counts 0.
  if (node) do {
      ++n;
      node = static_cast<const TraceListNode *>(node->next);
    } while (node != head);
  return n;
}

TEST(DocOperations, ModelGeometryRegionsAndBoxes) {
  CKeltDoc doc;
  DocOperations *ops = doc.OperationDocument();
  ASSERT_NE(ops, nullptr);
  BBox box{};
  EXPECT_EQ(ops->GetGeometryCount(), 0);
  EXPECT_EQ(ops->GetPartGeom(), nullptr);
  EXPECT_EQ(ops->GetCurveGeom(), nullptr);
  EXPECT_EQ(ops->SelectedRegions()->links, nullptr);
  EXPECT_FALSE(ops->GetPartBoundingBox(&box));
  EXPECT_FALSE(ops->GetStockBoundingBox(&box)) << "no stock";

  MDataBase *db = doc.DataBase();
  TraceList traces = nullptr;
  for (double y : {0.0, 5.0}) {
    ASSERT_EQ(traceListAppendTrace(testsupport::traceOf(testsupport::rectOf(0, y, 2, y + 2)), &traces), 0);
  }
  const ObjectList curves = db->MakeCurves(traces);
  // The trace list is given up before the curves are used, so everything below works on the curves
  // alone.
  traceFreeList(&traces);
  ASSERT_EQ(curves.size(), 2u);
  db->AddCurves(curves);
  EXPECT_EQ(ops->GetGeometryCount(), 2);
  EXPECT_NE(ops->GetCurveGeom(), nullptr);
  EXPECT_EQ(ops->SelectedRegions()->links, nullptr) << "nothing selected";
  db->SelectCurveList({curves[1]});
  MopRegionList *regions = ops->SelectedRegions();
  ASSERT_EQ(linkCount(regions->links), 1);
  // Kept so that the link can be compared by address once the selection has changed.
  const Trace *picked = static_cast<const TraceListNode *>(regions->links)->trace;
  // The model rebuilding its selected set leaves the regions handed out as they were.
  db->SelectCurveList({curves[0]});
  ASSERT_NE(db->GetSelectedCurveSet(), nullptr);
  ASSERT_EQ(linkCount(regions->links), 1);
  EXPECT_EQ(static_cast<const TraceListNode *>(regions->links)->trace, picked);
  // The second selection added to the first, so a fresh call gives 2 links while the list taken
  // earlier still has 1.
  EXPECT_EQ(linkCount(ops->SelectedRegions()->links), 2);
  EXPECT_FALSE(ops->GetPartBoundingBox(&box)) << "curves make no part";

  // A block as the part: its box.
  int capacity = 12;
  // The capacity of 12 is two triangles for each of the six faces of a block.
  Mesh *mesh = nullptr;
  ASSERT_EQ(meshCreate("part", &capacity, &mesh), 0);
  for (const auto &t : testsupport::boxTriangles(0, 0, -1, 4, 2, 0)) ASSERT_EQ(meshAddTriangle(t.data(), nullptr, mesh), 0);
  ASSERT_EQ(meshBuildTopology(mesh), 0);
  ASSERT_NE(db->AddMesh(mesh), nullptr);
  EXPECT_EQ(ops->GetSurfaceCount(), 1);
  // Two curves and one surface.
  EXPECT_EQ(ops->GetGeometryCount(), 3);
  EXPECT_NE(ops->GetPartGeom(), nullptr);
  ASSERT_TRUE(ops->GetPartBoundingBox(&box));
  EXPECT_NEAR(box.minX, 0, 1e-9);
  EXPECT_NEAR(box.maxX, 4, 1e-9);
  EXPECT_NEAR(box.minZ, -1, 1e-9);
  EXPECT_NEAR(box.maxZ, 0, 1e-9);
  // The test frees no mesh itself after AddMesh; it empties the model instead.
  db->ClearAll(true);
}

TEST(DocOperations, ClearancePlanesStartWithTheDefaultToolRadius) {
  CKeltDoc doc;
  DocOperations *ops = doc.OperationDocument();
  for (int u : {0, 1}) {
    // Both radii are exact in binary, so the planes can be compared with EXPECT_EQ.
    const double r = u == 1 ? 6.0 : 0.25;
    for (const ClearancePlane *plane : {ops->CurrentClearance(u), ops->FourthAxisClearance(u)}) {
      EXPECT_EQ(plane->mode, 0);
      EXPECT_EQ(plane->absolute, r);
      EXPECT_EQ(plane->partDistance, r);
      EXPECT_EQ(plane->stockDistance, r);
      EXPECT_EQ(plane->value, 0.0);
    }
  }
  // Two separate planes with equal starting values, so changing one does not change the other.
  EXPECT_NE(ops->CurrentClearance(0), ops->FourthAxisClearance(0));
}

TEST(DocOperations, ActiveToolQuestionAndToolpathEditor) {
  CKeltDoc doc;
  DocOperations *ops = doc.OperationDocument();
  EXPECT_EQ(ops->ActiveTool(), nullptr);
  ToolRef tool{TOOL_KIND_MILL, nullptr, nullptr};
  ops->SetActiveTool(&tool);
  EXPECT_EQ(doc.ToolManager()->m_activeTool, &tool);
  // The tool is destroyed before the document, which was declared first, so the manager must let
  // go of its pointer here.
  ops->SetActiveTool(nullptr);

  // The question goes through the program's message box (logged, answered No, here).
  testsupport::TempDir dir;
  const std::string log = dir.at("messages.log");
  setenv("SPINDARA_MESSAGE_LOG", log.c_str(), 1);
  const bool yes = ops->AskYesNo(62307);
  unsetenv("SPINDARA_MESSAGE_LOG");
  EXPECT_FALSE(yes);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // Searching backwards from position 0 can match only at the start, so this asks whether the log
  // begins with the word and a tab.
  EXPECT_EQ(text.str().rfind("question\t", 0), 0u) << text.str();

  // No editor: nothing opens; a link set takes the calls.
  EXPECT_EQ(ops->OpenToolpathEditor(), nullptr);
  // The counters start at 0 and refreshed at -1, so a call that never arrives can be told from one
  // that passed 0 or 1.
  struct Editor : ToolpathEditorLink {
    int result = 0, opened = 0, refreshed = -1;
    void *Open() override {
      ++opened;
      return &result;
    }
    int shown = 0;
    void Refresh(int full) override { refreshed = full; }
    void ShowActive() override { ++shown; }
  } editor;
  ops->SetToolpathEditor(&editor);
  EXPECT_EQ(ops->OpenToolpathEditor(), &editor.result);
  ops->RefreshToolpathEditor(1);
  EXPECT_EQ(editor.refreshed, 1);
  ops->ShowActiveOperationToolpath();
  EXPECT_EQ(editor.shown, 1);
  // The editor is a local that goes before the document does, so the link is taken back first.
  ops->SetToolpathEditor(nullptr);
}

}  // namespace
