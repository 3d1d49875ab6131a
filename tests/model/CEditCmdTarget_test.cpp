// The document's edit and transform commands: which are enabled when, which command each id
// starts, and the Delete key.

#include "model/CEditCmdTarget.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "command_fixture.h"
#include "model/CEditCommands.h"
#include "model/CTransformCommands.h"
#include "model/MDataBaseClipBoard.h"

namespace {

using namespace modeltest;

TEST(EditCommandTarget, UpdateRules) {
  enum State { EMPTY, MODEL, SELECTED, CLIPBOARD, BUSY };
  const int transforms[] = {ID_TRANSFORM_ORIENT, ID_TRANSFORM_LOCATE, ID_TRANSFORM_MOVE,  ID_TRANSFORM_ROTATE,
                            ID_TRANSFORM_ROTATE_3_POINTS, ID_TRANSFORM_SCALE, ID_TRANSFORM_MIRROR};
  const struct {
    State state;
    bool transform, cutCopy, paste;
  } cases[] = {
      {EMPTY, false, false, false},    {MODEL, true, false, false}, {SELECTED, true, true, false},
      {CLIPBOARD, true, false, true},  {BUSY, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.state));
    CommandDocument doc;
    CEditCmdTarget target(&doc.context, nullptr);
    if (c.state != EMPTY) {
      MCurve *line = doc.addLine(0, 0, 1, 0);
      // The clipboard case needs a selection too, because CopyToClipboard copies what is selected.
      if (c.state == SELECTED || c.state == BUSY || c.state == CLIPBOARD) doc.db.SelectCurveList({line});
      if (c.state == CLIPBOARD) {
        doc.db.CopyToClipboard();
        // Dropping the selection afterwards separates the rules: paste stays enabled by the
        // clipboard while cut and copy lose their reason to be.
        doc.db.DeselectAllCurves();
      }
      // The busy case has a model, a selection and a filled clipboard, so the busy flag alone
      // accounts for the disabled commands.
      if (c.state == BUSY) doc.db.CopyToClipboard();
      doc.host.busy = c.state == BUSY;
    }
    // Starting from the opposite of the expected value exposes an OnUpdate that returns true
    // without writing its answer.
    bool enabled = !c.transform;
    for (int id : transforms) {
      ASSERT_TRUE(target.OnUpdate(id, &enabled)) << id;
      EXPECT_EQ(enabled, c.transform) << id;
    }
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY}) {
      ASSERT_TRUE(target.OnUpdate(id, &enabled));
      EXPECT_EQ(enabled, c.cutCopy) << id;
    }
    ASSERT_TRUE(target.OnUpdate(ID_EDIT_PASTE, &enabled));
    EXPECT_EQ(enabled, c.paste);
    // An id the target does not handle is reported by a false return, not by a disabled state.
    EXPECT_FALSE(target.OnUpdate(33168, &enabled));
  }
}

TEST(EditCommandTarget, EachIdStartsItsCommand) {
  const struct {
    int id;
    const std::type_info &type;
  } cases[] = {
      {ID_TRANSFORM_MOVE, typeid(CMoveCmd)},     {ID_TRANSFORM_ROTATE, typeid(CRotateCmd)},
      {ID_TRANSFORM_ROTATE_3_POINTS, typeid(CRotate3PointCmd)}, {ID_TRANSFORM_SCALE, typeid(CScaleCmd)},
      {ID_TRANSFORM_MIRROR, typeid(CMirrorCmd)}, {ID_TRANSFORM_LOCATE, typeid(CLocateGeometryCmd)},
      {ID_EDIT_CUT, typeid(CCopyCmd)},           {ID_EDIT_COPY, typeid(CCopyCmd)},
      {ID_EDIT_PASTE, typeid(CPasteCmd)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    CommandDocument doc;
    // The line is left unselected and the clipboard is empty, so cut and copy wait for a pick and
    // paste waits for contents. A command that ended at once would leave no active command to
    // inspect.
    doc.addLine(0, 0, 1, 0);
    CEditCmdTarget target(&doc.context, nullptr);
    ASSERT_TRUE(target.OnCommand(c.id));
    CInteractiveCommand *running = doc.active();
    ASSERT_NE(running, nullptr) << "waits for its input";
    // typeid on the dereferenced pointer gives the exact dynamic type, so a class derived from the
    // expected one would fail here.
    EXPECT_EQ(typeid(*running), c.type);
    if (c.id == ID_EDIT_CUT || c.id == ID_EDIT_COPY) {
      // Cut and copy share one class, and this flag is what tells them apart.
      EXPECT_EQ(static_cast<CCopyCmd *>(running)->m_cut, c.id == ID_EDIT_CUT ? 1 : 0);
    }
  }
  // Orient without its sheet ends at once, without an undo step.
  CommandDocument doc;
  doc.addLine(0, 0, 1, 0);
  CEditCmdTarget target(&doc.context, nullptr);
  ASSERT_TRUE(target.OnCommand(ID_TRANSFORM_ORIENT));
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_FALSE(target.OnCommand(33168));
}

TEST(EditCommandTarget, DeleteKeyRemovesTheSelectionAsOneStep) {
  CommandDocument doc;
  MCurve *line = doc.addLine(0, 0, 1, 0);
  MCurve *kept = doc.addLine(0, 5, 1, 5);
  MSurface *face = doc.addTriangle(3, 3, 0);
  CEditCmdTarget target(&doc.context, nullptr);
  // With an empty selection the key must leave the history untouched, so that a later undo does
  // not spend itself on an empty step.
  target.DeleteSelection();
  EXPECT_TRUE(doc.history.GetDone().empty()) << "nothing selected";
  doc.db.SelectCurveList({line});
  doc.db.SelectSurfaceList({face});
  target.DeleteSelection();
  // A curve and a surface were selected, yet one step covers both and a single Undo empties both
  // trashes.
  ASSERT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_TRUE(doc.db.m_curveTrash.Contains(line));
  EXPECT_TRUE(doc.db.m_surfaceTrash.Contains(face));
  EXPECT_FALSE(doc.db.m_curveTrash.Contains(kept));
  ASSERT_TRUE(doc.history.Undo());
  EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
  EXPECT_TRUE(doc.db.m_surfaceTrash.IsEmpty());
  expectInvariant(doc.db);
}

}  // namespace
