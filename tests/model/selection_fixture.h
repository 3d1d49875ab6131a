#pragma once
// A document with a view, the frame's interactor slot and the selection, for the selection and
// picker tests; the window side's dialogs are answered by a fake.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_view.h"
#include "model/CObjectPicker.h"
#include "model/CSelectionMan.h"
#include "model_fakes.h"

namespace modeltest {

struct FakeSelectionUi : SelectionUi {
  std::vector<std::string> history;
  std::vector<ObjectList> offered;   // candidate lists shown in the "Selections" dialog
  int answer = -1;                   // the line chosen there; -1 closes it
  const MObject *prefer = nullptr;   // when set, the line of this object is chosen
  int repeats = 0;
  int holeSheets = 0;
  void appendHistory(const std::string &text) override { history.push_back(text); }
  int chooseCandidate(ModelView *, int, int, const ObjectList &candidates) override {
    offered.push_back(candidates);
    if (prefer != nullptr) {
      const auto found = std::find(candidates.begin(), candidates.end(), prefer);
      return found != candidates.end() ? int(found - candidates.begin()) : -1;
    }
    return answer;
  }
  void openSelectHoles(int captionId, int helpId) override {
    EXPECT_EQ(captionId, ID_SELECT_HOLES);
    EXPECT_EQ(helpId, 535);
    ++holeSheets;
  }
  bool repeatLastCommand() override {
    ++repeats;
    return true;
  }
};

struct SelectionDocument : Document {
  FakeView view;
  CInteractorSlot slot;
  FakeSelectionUi ui;
  CSelectionMan selection{false, &ui};

  SelectionDocument() {
    db.GetDisplay()->SetView(&view);
    // The view restores the selection mode whenever the slot is emptied.
    slot.onRestoreSelectionMode = [this] { selection.RestoreMode(); };
  }
  ~SelectionDocument() {
    slot.onRestoreSelectionMode = nullptr;
    db.GetDisplay()->SetView(nullptr);
  }

  MCurve *named(MCurve *curve, const char *name) {
    curve->SetName(name);
    return curve;
  }
  void click(CViewInteractor *to, double x, double y) {
    const PickPoint p = view.pickAt(x, y);
    to->OnLButtonDown(&view, p.x, p.y, {x, y, 0});
  }
  void move(CViewInteractor *to, double x, double y) {
    const PickPoint p = view.pickAt(x, y);
    to->OnMouseMove(&view, p.x, p.y, {x, y, 0});
  }
  void rightClick(CViewInteractor *to, double x, double y) {
    const PickPoint p = view.pickAt(x, y);
    to->OnRButtonDown(&view, p.x, p.y, {x, y, 0});
  }
  // Clicks through the frame: the active interactor gets it.
  void click(double x, double y) { click(slot.GetActive(), x, y); }
  void move(double x, double y) { move(slot.GetActive(), x, y); }
  void rightClick(double x, double y) { rightClick(slot.GetActive(), x, y); }

  std::vector<std::string> selectedNames() const {
    std::vector<std::string> names = namesOf(db.m_selCurves.Objects());
    for (const std::string &n : namesOf(db.m_selSurfaces.Objects())) names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace modeltest
