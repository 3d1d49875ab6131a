// The frame overlays let go of tools and operations that a document reset or a tool list change
// frees: both overlays are emptied and the tool cursor is disabled.
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "model/CToolMan.h"
#include "model/ModelHost.h"
#include "model/MDataBase.h"
#include "model/tool_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct ViewWithTool {
  std::unique_ptr<CKeltDoc> doc = std::make_unique<CKeltDoc>();
  CKeltView *view = new CKeltView();
  ViewWithTool() {
    view->SetDocument(doc.get());
    view->ViewPort().Init(VIEWPORT_TOP, 320, 240);
    ToolVector tools;
    tools.push_back(modeltest::millTool("Mill 6", 6));
    tools.push_back(modeltest::millTool("Mill 3", 3));
    doc->ToolManager()->SetTools(&tools);
  }
  ~ViewWithTool() {
    doc->DataBase()->ClearAll(true);
    doc.release();   // the document goes with its last view
    delete view;
  }
  ToolRef *tool(size_t i) const { return doc->ToolManager()->m_tools[i].get(); }
  // The editor takes an operation with the tool, moves it and highlights a span.
  void show(const ToolRef *t) {
    view->ToolCursor().tool = t;
    view->ToolCursor().operation = reinterpret_cast<const Mop *>(this);   // only compared
    ToolCursorMove move{{1, 2, 3}, {0, 0, 1}};
    view->Update(10, &move);
    std::vector<HighlightEntry> span = {{nullptr, {0, 0, 0}}, {nullptr, {1, 0, 0}}};
    view->Update(13, &span);
  }
};

}  // namespace

TEST(ViewOverlayReset, ResetsFreeingToolsOrOperationsClearBothOverlays) {
  const struct {
    const char *name;
    int hint;
    bool dropActiveTool;   // the tool list loses the cursor's tool before the hint
    bool cleared;
  } cases[] = {
      {"new, open, unit switch", 6, false, true},
      {"tool list without the tool", MODEL_HINT_TOOLS_CHANGED, true, true},
      {"tool list that keeps the tool", MODEL_HINT_TOOLS_CHANGED, false, false},
      {"a redraw keeps them", 0, false, false},
  };
  for (const auto &c : cases) {
    ViewWithTool f;
    f.show(f.tool(1));
    ASSERT_TRUE(f.view->ToolCursor().Visible()) << c.name;
    ASSERT_EQ(f.view->Highlight().Spans().size(), 1u) << c.name;
    if (c.dropActiveTool) f.doc->ToolManager()->m_tools.pop_back();
    f.view->Update(c.hint, nullptr);
    EXPECT_EQ(f.view->ToolCursor().tool == nullptr, c.cleared) << c.name;
    EXPECT_EQ(f.view->ToolCursor().operation == nullptr, c.cleared) << c.name;
    EXPECT_EQ(f.view->ToolCursor().Visible(), !c.cleared) << c.name;
    EXPECT_EQ(f.view->Highlight().Spans().empty(), c.cleared) << c.name;
    // A cleared cursor ignores the editor's next move.
    ToolCursorMove move{{7, 7, 7}, {0, 0, 0}};
    f.view->Update(10, &move);
    EXPECT_EQ(f.view->ToolCursor().Visible(), !c.cleared) << c.name;
  }
}
