// The windows of the finishing, follow-curve, grooving, threading and parting-off pages: thin
// panels over their models in TurnOperationPages, laid out by their templates in TurnPages.xrc.

#include "dialogs/TurnPage.h"

namespace {

// Connects the controls of the turning operation pages to their models: the models hold the values
// and decide what is enabled, the pages only pass events in and show the result. build() binds the
// controls, created() brings the model up to date, and refresh() copies its state to the window.
// Clicks, arrows and slider releases first send the texts through exchange() and are dropped when
// it refuses them. The pages keep plain model pointers and never delete them, so a model must
// outlive its page. Rows of the list below are the model's compensation values: 0 is "None", 1 is
// "On".
const std::vector<std::string> kCompensationItems = {"None", "On"};

// "Finish Parameters".
class CTurnFinishDlg : public CTurnPage {
public:
  explicit CTurnFinishDlg(TurnFinishPageModel *model) : CTurnPage("Finish Parameters", "TurnFinishPage"), m_(model) {}

protected:
  using M = TurnFinishPageModel;
  // The page names a template, so s is null here and the helpers bind existing controls by id
  // without using the labels. An id missing from the template, or one of another control type,
  // makes OnInitPage() fail before created() runs.
  void build(wxFlexGridSizer *s) override {
    check(s, M::ID_MULTIPLE, "Multiple Passes");
    check(s, M::ID_ZIGZAG, "Zig-Zag");
    edit(s, M::ID_TOTAL, "Total Cut Depth:", M::ID_TOTAL_SPIN);
    edit(s, M::ID_PER_CUT, "Depth/Cut:", M::ID_PER_CUT_SPIN);
    slider(s, M::ID_SLIDER);
    picture(s, M::ID_PICTURE);
  }
  // The model is updated before refresh(), which only reads it. Runs once the controls are bound
  // and again from activated(), so Update() has to bear being repeated.
  void created() override {
    m_->Update();
    refresh();
  }
  void activated() override { created(); }
  // Changes no model value, so it can be repeated after any event. The texts and the slider come
  // last, through TransferDataToWindow(), which asks textOf() and sliderOf() for them.
  void refresh() override {
    setChecked(M::ID_ZIGZAG, m_->zigZag != 0);
    setChecked(M::ID_MULTIPLE, m_->multiplePasses != 0);
    // ID_MULTIPLE is left out, since it must stay clickable while the controls that depend on it
    // are disabled. enable() also reaches the arrows paired with each edit.
    for (int id : {M::ID_ZIGZAG, M::ID_TOTAL, M::ID_PER_CUT, M::ID_SLIDER}) enable(id, m_->controlsEnabled);
    showPicture(M::ID_PICTURE, m_->picture);
    TransferDataToWindow();
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  // By now the texts and the new check state are in place: CTurnPage has run exchange() and calls
  // refresh() after this returns.
  void clicked(int id) override { m_->Click(id); }
  // The id is that of the arrows, not of the edit. True makes CTurnPage rewrite the texts and
  // slider, but refresh() is not called, so check boxes, enabling and pictures stay as they are.
  bool spin(int id, bool up) override { return m_->Spin(id, up); }
  // Any negative answer tells TransferDataToWindow() to leave the slider where it is.
  int sliderOf(int id) const override { return id == M::ID_SLIDER ? m_->depth.slider : -1; }
  // The page has one slider, so its id is ignored. The position lies between 0 and
  // TurnCutControl::SLIDER_MAX. Two scroll events lead here, so one drag may deliver the same
  // position twice.
  void released(int, int position) override { m_->ReleaseSlider(position); }
  // Called after a quiet exchange() has succeeded, so the model already holds the typed texts.
  // True has the window rewritten from the model; false leaves the texts as typed.
  bool left(int id) override {
    if (id != M::ID_TOTAL && id != M::ID_PER_CUT) return false;
    m_->LeaveEdit();
    return true;
  }

private:
  TurnFinishPageModel *m_;
};

// "Follow Curve Parameters".
class CTurnFollowCurveParamsPage : public CTurnPage {
public:
  explicit CTurnFollowCurveParamsPage(TurnFollowCurvePageModel *model)
      : CTurnPage("Follow Curve Parameters", "TurnFollowCurvePage"), m_(model) {}

protected:
  using M = TurnFollowCurvePageModel;
  // The double ampersand in "Start && End" is the wxWidgets escape for a single visible one; a
  // lone ampersand would mark a keyboard shortcut.
  void build(wxFlexGridSizer *s) override {
    choice(s, M::ID_APPROACH, "Approach Type");
    choice(s, M::ID_COMPENSATION, "Compensation:");
    picture(s, M::ID_APPROACH_PICTURE);
    check(s, M::ID_CONTAIN, "Select Start && End Points");
    edit(s, M::ID_START_X, "Start X", M::ID_START_X_SPIN);
    edit(s, M::ID_START_Z, "Start Z", M::ID_START_Z_SPIN);
    edit(s, M::ID_END_X, "End  X", M::ID_END_X_SPIN);
    edit(s, M::ID_END_Z, "End Z", M::ID_END_Z_SPIN);
    button(s, M::ID_PICK, "Pick", TURN_PICTURE_PICK_LINE);
    check(s, M::ID_MULTIPLE, "Multiple Passes");
    check(s, M::ID_ZIGZAG, "Zig-Zag");
    edit(s, M::ID_TOTAL, "Total Cut Depth:", M::ID_TOTAL_SPIN);
    edit(s, M::ID_PER_CUT, "Depth/Cut:", M::ID_PER_CUT_SPIN);
    slider(s, M::ID_SLIDER);
    picture(s, M::ID_CUT_PICTURE);
  }
  // Replaces the default one-point picker, because this page needs both ends of a line. The new
  // picker belongs to CTurnPage, which deletes it when the sheet returns, before another pick or
  // with the page.
  CViewInteractor *makePicker(PickerDialog *host) override { return new CDialogLinePicker(0, host); }
  // Both pointers are null unless the line picker got at least two clicks. They point into the
  // picker, which is deleted right after this call, so the model must not keep them.
  void restored(const Point3 *first, const Point3 *second) override {
    // StartPick() has to come before Restore() and is skipped for an abandoned pick, while
    // Restore() runs in both cases and gets nulls then.
    if (first != nullptr && second != nullptr) m_->StartPick();
    m_->Restore(first, second);
  }
  void created() override {
    m_->CreateWindow();
    refresh();
  }
  // Returning to the page uses Update() alone; CreateWindow() is kept for the first display.
  void activated() override {
    m_->Update();
    refresh();
  }
  void refresh() override {
    // The list shows only the item texts, in model order, so a chosen row can go straight to
    // SelectApproach() as an index into approachItems.
    std::vector<std::string> items;
    for (const TurnApproachItem &item : m_->approachItems) items.push_back(item.text);
    fillList(M::ID_APPROACH, items, m_->approachIndex);
    fillList(M::ID_COMPENSATION, kCompensationItems, m_->compensation);
    showPicture(M::ID_APPROACH_PICTURE, m_->approachPicture);
    setChecked(M::ID_CONTAIN, m_->containmentOn != 0);
    // The pick button follows the coordinate edits, so points can be picked only while they can
    // also be typed.
    for (int id : {M::ID_START_X, M::ID_START_Z, M::ID_END_X, M::ID_END_Z, M::ID_PICK})
      enable(id, m_->coordinatesEnabled);
    setChecked(M::ID_ZIGZAG, m_->zigZag != 0);
    setChecked(M::ID_MULTIPLE, m_->multiplePasses != 0);
    for (int id : {M::ID_ZIGZAG, M::ID_TOTAL, M::ID_PER_CUT, M::ID_SLIDER}) enable(id, m_->controlsEnabled);
    showPicture(M::ID_CUT_PICTURE, m_->cutPicture);
    TransferDataToWindow();
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  // Unlike a click, a list choice comes without an exchange() before it, and CTurnPage does not
  // call refresh() afterwards, so this method does that itself.
  void selected(int id, int index) override {
    if (id == M::ID_APPROACH) {
      // Other pages of the sheet are synchronized only when the model answers true. turnSheet() is
      // null if the top-level window is not a CTurnParamsSheet, and the step is then skipped.
      if (m_->SelectApproach(index))
        if (CTurnParamsSheet *sheet = turnSheet()) sheet->SyncEngRetPages();
    } else if (id == M::ID_COMPENSATION) {
      m_->SelectCompensation(index);
    }
    refresh();
  }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }
  int sliderOf(int id) const override { return id == M::ID_SLIDER ? m_->depth.slider : -1; }
  void released(int, int position) override { m_->ReleaseSlider(position); }
  // Only the two cut depth edits matter to LeaveEdit(). Leaving a coordinate edit still stores its
  // text through the exchange, but does not rewrite the window.
  bool left(int id) override {
    if (id != M::ID_TOTAL && id != M::ID_PER_CUT) return false;
    m_->LeaveEdit();
    return true;
  }

private:
  TurnFollowCurvePageModel *m_;
};

// "Roughing" of the groove roughing sheet.
class CTurnGrooveRoughDlg : public CTurnPage {
public:
  // Takes the sheet's pages rather than just its model, because activated() has to go through
  // them.
  explicit CTurnGrooveRoughDlg(TurnSheetPages *pages)
      : CTurnPage("Roughing", "TurnGrooveRoughPage"), pages_(pages), m_(pages->GrooveRough()) {}

protected:
  using M = TurnGrooveRoughPageModel;
  void build(wxFlexGridSizer *s) override {
    choice(s, M::ID_DIRECTION, "Cut Direction:");
    radio(s, M::ID_STOCK, "Use Stock Model", true);
    radio(s, M::ID_SPECIFY, "Specify", false);
    edit(s, M::ID_TOP, "", M::ID_TOP_SPIN);
    button(s, M::ID_PICK, "Pick");
    radio(s, M::ID_PERCENT_MODE, "% Tool Diameter", true);
    edit(s, M::ID_PERCENT, "", M::ID_PERCENT_SPIN);
    radio(s, M::ID_DISTANCE_MODE, "Distance", false);
    edit(s, M::ID_DISTANCE, "", M::ID_DISTANCE_SPIN);
    radio(s, M::ID_STEPS_MODE, "Number of Steps", false);
    edit(s, M::ID_STEPS, "", M::ID_STEPS_SPIN);
    edit(s, M::ID_FIRST, "First Plunge Depth:", M::ID_FIRST_SPIN);
    edit(s, M::ID_NEXT, "Next Plunge Depth: ", M::ID_NEXT_SPIN);
    edit(s, M::ID_OVERLAP, "Distance", M::ID_OVERLAP_SPIN);
    picture(s, M::ID_PICTURE);
  }
  // The default point picker delivers a single point, so the second argument is always null and
  // ignored.
  void restored(const Point3 *first, const Point3 *) override {
    if (first != nullptr) m_->StartPick();
    m_->Restore(first);
  }
  void created() override {
    m_->CreateWindow();
    refresh();
  }
  // Goes through the sheet's pages instead of the model so that the global page's approach is
  // taken over first; refresh() must follow to show its effect.
  void activated() override {
    pages_->ActivateGrooveRough();
    refresh();
  }
  void refresh() override {
    fillList(M::ID_DIRECTION, {"Bi-Directional", "Uni-Directional"}, m_->directionIndex);
    // Only the value 1 selects the stock model; any other mode shows "Specify". Checking one radio
    // button clears the rest of its group, so nothing is unchecked by hand.
    setChecked(m_->topOfCutMode == 1 ? M::ID_STOCK : M::ID_SPECIFY, true);
    enable(M::ID_TOP, m_->topEnabled);
    enable(M::ID_PICK, m_->topEnabled);
    // stepOverChecked holds the id of a radio button, not an index. If it equals ID_DISTANCE_MODE,
    // that button is checked, the distance edit and its arrows are enabled, and the percent and
    // steps edits are disabled.
    setChecked(m_->stepOverChecked, true);
    enable(M::ID_PERCENT, m_->stepOverChecked == M::ID_PERCENT_MODE);
    enable(M::ID_DISTANCE, m_->stepOverChecked == M::ID_DISTANCE_MODE);
    enable(M::ID_STEPS, m_->stepOverChecked == M::ID_STEPS_MODE);
    showPicture(M::ID_PICTURE, m_->picture);
    enable(M::ID_OVERLAP, m_->overlapEnabled);
    TransferDataToWindow();
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  void selected(int id, int index) override {
    if (id == M::ID_DIRECTION) m_->SelectDirection(index);
    refresh();
  }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }

private:
  TurnSheetPages *pages_;
  TurnGrooveRoughPageModel *m_;
};

// "Finishing Parameters" of the groove finishing sheet.
class CTurnGrooveFinishDlg : public CTurnPage {
public:
  explicit CTurnGrooveFinishDlg(TurnGrooveFinishPageModel *model)
      : CTurnPage("Finishing Parameters", "TurnGrooveFinishPage"), m_(model) {}

protected:
  using M = TurnGrooveFinishPageModel;
  void build(wxFlexGridSizer *s) override {
    check(s, M::ID_MULTIPLE, "Multiple Cuts");
    check(s, M::ID_ZIGZAG, "Zig-Zag");
    edit(s, M::ID_WIDTH, "Total Cut Width:", M::ID_WIDTH_SPIN);
    edit(s, M::ID_STEP, "Step/Cut:", M::ID_STEP_SPIN);
    slider(s, M::ID_SLIDER);
    picture(s, M::ID_PICTURE);
  }
  void created() override {
    m_->Update();
    refresh();
  }
  // Each return to the page updates the model again, so values it takes from elsewhere are not
  // shown stale.
  void activated() override { created(); }
  void refresh() override {
    setChecked(M::ID_ZIGZAG, m_->zigZag != 0);
    setChecked(M::ID_MULTIPLE, m_->multiplePasses != 0);
    for (int id : {M::ID_ZIGZAG, M::ID_WIDTH, M::ID_STEP, M::ID_SLIDER}) enable(id, m_->controlsEnabled);
    showPicture(M::ID_PICTURE, m_->picture);
    TransferDataToWindow();
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }
  int sliderOf(int id) const override { return id == M::ID_SLIDER ? m_->width.slider : -1; }
  void released(int, int position) override { m_->ReleaseSlider(position); }
  // Width and step are the page's only edits; the test keeps LeaveEdit() from running for an id
  // added later.
  bool left(int id) override {
    if (id != M::ID_WIDTH && id != M::ID_STEP) return false;
    m_->LeaveEdit();
    return true;
  }

private:
  TurnGrooveFinishPageModel *m_;
};

// "Thread Params".
class CTurnThreadParams : public CTurnPage {
public:
  explicit CTurnThreadParams(TurnThreadPageModel *model) : CTurnPage("Thread Params", "TurnThreadPage"), m_(model) {}

protected:
  using M = TurnThreadPageModel;
  void build(wxFlexGridSizer *s) override {
    choice(s, M::ID_TYPE, "Type:");
    edit(s, M::ID_START_Z, "Start Z:", M::ID_START_Z_SPIN);
    edit(s, M::ID_START_X, "Start X:", M::ID_START_X_SPIN);
    edit(s, M::ID_END_Z, "End Z:", M::ID_END_Z_SPIN);
    edit(s, M::ID_END_X, "End X:", M::ID_END_X_SPIN);
    button(s, M::ID_PICK, "Pick", TURN_PICTURE_PICK_LINE);
    edit(s, M::ID_Z_CLEARANCE, "Z Clearance:", M::ID_Z_CLEARANCE_SPIN);
    edit(s, M::ID_X_CLEARANCE, "X Clearance:", M::ID_X_CLEARANCE_SPIN);
    // A spin id of 0 means an edit without arrows; this one and the next two are display fields.
    edit(s, M::ID_LENGTH, "Thread Length (TL):", 0);
    edit(s, M::ID_MAJOR, "Major Diameter (D):", 0);
    edit(s, M::ID_TAPER, "Taper Angle:", 0);
    edit(s, M::ID_DEPTH, "Thread Depth (td):", M::ID_DEPTH_SPIN);
    edit(s, M::ID_PITCH, "Thread Pitch (P):", M::ID_PITCH_SPIN);
    radio(s, M::ID_RIGHT, "Right Hand", true);
    radio(s, M::ID_LEFT, "Left Hand", false);
    picture(s, M::ID_PICTURE);
  }
  CViewInteractor *makePicker(PickerDialog *host) override { return new CDialogLinePicker(0, host); }
  void restored(const Point3 *first, const Point3 *second) override {
    if (first != nullptr && second != nullptr) m_->StartPick();
    m_->Restore(first, second);
  }
  void created() override {
    // Disabled once and never enabled again, as refresh() does not touch them. Their texts still
    // come from the model with every transfer.
    for (int id : {M::ID_LENGTH, M::ID_MAJOR, M::ID_TAPER}) enable(id, false);
    m_->Update();
    refresh();
  }
  void refresh() override {
    fillList(M::ID_TYPE, {"Outer Diameter", "Inner Diameter"}, m_->typeIndex);
    // Two separate flags instead of one choice: when neither is set, the radio buttons keep their
    // state.
    if (m_->rightChecked) setChecked(M::ID_RIGHT, true);
    if (m_->leftChecked) setChecked(M::ID_LEFT, true);
    showPicture(M::ID_PICTURE, m_->picture);
    TransferDataToWindow();
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  void selected(int id, int index) override {
    if (id == M::ID_TYPE) m_->SelectType(index);
    refresh();
  }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }
  // Only the four start and end coordinates trigger LeaveEdit(); after it the whole window is
  // rewritten, including the disabled display fields.
  bool left(int id) override {
    if (id != M::ID_START_Z && id != M::ID_START_X && id != M::ID_END_Z && id != M::ID_END_X) return false;
    m_->LeaveEdit();
    return true;
  }

private:
  TurnThreadPageModel *m_;
};

// "Thread Cut Params".
class CTurnThreadCutParams : public CTurnPage {
public:
  explicit CTurnThreadCutParams(TurnThreadCutPageModel *model)
      : CTurnPage("Thread Cut Params", "TurnThreadCutPage"), m_(model) {}

protected:
  using M = TurnThreadCutPageModel;
  void build(wxFlexGridSizer *s) override {
    edit(s, M::ID_FIRST_PASS, "First Pass Cut Depth:", M::ID_FIRST_PASS_SPIN);
    edit(s, M::ID_SPRING, "# of Spring Cuts:", M::ID_SPRING_SPIN);
    radio(s, M::ID_AUTOMATIC, "Automatic (G71,G76)", true);
    radio(s, M::ID_SINGLE_BLOCK, "Single Block  (G32,G33)", false);
    radio(s, M::ID_BOX_CYCLE, "Box Cycle Passes (G92)", false);
    // The true flag starts a second radio group, so the infeed choice is independent of the cycle
    // choice above. It counts only for controls made in code; with a template, the template sets
    // the groups.
    radio(s, M::ID_INFEED_VOLUME_ONE, "Constant cut volume / One edge", true);
    radio(s, M::ID_INFEED_VOLUME_BOTH, "Constant cut volume / Both edges", false);
    radio(s, M::ID_INFEED_DEPTH_ONE, "Constant cut depth / One edge", false);
    radio(s, M::ID_INFEED_DEPTH_BOTH, "Constant cut depth / Both edges", false);
    picture(s, M::ID_PICTURE);
    edit(s, M::ID_MIN_DEPTH, "Minimum Cut Depth:", M::ID_MIN_DEPTH_SPIN);
    edit(s, M::ID_PULL_OUT, "Pull-out Value (0 - 9.9):", M::ID_PULL_OUT_SPIN);
    edit(s, M::ID_FINISH, "Finish Allowance:", M::ID_FINISH_SPIN);
  }
  void created() override {
    m_->Update();
    refresh();
  }
  void refresh() override {
    // CycleRadio() turns the cycle type into a control id; 0 means no matching button and leaves
    // the group unchanged.
    if (const int radio = M::CycleRadio(m_->cycleType)) setChecked(radio, true);
    show(M::ID_PICTURE, m_->infeedEnabled);
    enable(M::ID_PICTURE, m_->infeedEnabled);
    for (int id : {M::ID_INFEED_VOLUME_ONE, M::ID_INFEED_VOLUME_BOTH, M::ID_INFEED_DEPTH_ONE, M::ID_INFEED_DEPTH_BOTH})
      enable(id, m_->infeedEnabled);
    // The infeed picture and radio button are updated for cycle type 0 only; for other types the
    // last infeed choice stays checked.
    if (m_->cycleType == 0) {
      showPicture(M::ID_PICTURE, m_->picture);
      if (const int radio = M::InfeedRadio(m_->infeedType)) setChecked(radio, true);
    }
    for (int id : {M::ID_MIN_DEPTH, M::ID_PULL_OUT, M::ID_FINISH}) enable(id, m_->g76Enabled);
    // The picture may just have been shown or hidden, so the sizers must place the controls anew.
    Layout();
    TransferDataToWindow();
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }

private:
  TurnThreadCutPageModel *m_;
};

// "Part Off".
class CTurnPartOffDlg : public CTurnPage {
public:
  explicit CTurnPartOffDlg(TurnPartOffPageModel *model) : CTurnPage("Part Off", "TurnPartOffPage"), m_(model) {}

protected:
  using M = TurnPartOffPageModel;
  void build(wxFlexGridSizer *s) override {
    edit(s, M::ID_STUB, "R:", M::ID_STUB_SPIN);
    edit(s, M::ID_Z, "Z:", M::ID_Z_SPIN);
    button(s, M::ID_PICK, "Pick");
    check(s, M::ID_MULTIPLE, "Multiple Depth");
    edit(s, M::ID_PECK, "Peck Distance:", M::ID_PECK_SPIN);
    edit(s, M::ID_RETRACT, "Peck Rectract Distance:", M::ID_RETRACT_SPIN);
    radio(s, M::ID_OFF, "Off", true);
    radio(s, M::ID_TIME, "Time", false);
    edit(s, M::ID_TIME_EDIT, "", M::ID_TIME_SPIN);
    radio(s, M::ID_REVOLUTIONS, "Revolutions", false);
    edit(s, M::ID_REVOLUTIONS_EDIT, "", M::ID_REVOLUTIONS_SPIN);
    picture(s, M::ID_PICTURE);
  }
  void restored(const Point3 *first, const Point3 *) override {
    if (first != nullptr) m_->StartPick();
    m_->Restore(first);
  }
  void created() override {
    m_->Update();
    refresh();
  }
  void refresh() override {
    setChecked(M::ID_MULTIPLE, m_->multipleDepth == 1);
    enable(M::ID_PECK, m_->peckEnabled);
    enable(M::ID_RETRACT, m_->peckEnabled);
    // DwellRadio() maps the model's mode to a button, the reverse direction of checkedDwell(); a
    // result of 0 checks nothing.
    if (const int radio = M::DwellRadio(m_->dwellMode)) setChecked(radio, true);
    enable(M::ID_TIME_EDIT, m_->timeEnabled);
    enable(M::ID_REVOLUTIONS_EDIT, m_->revolutionsEnabled);
    showPicture(M::ID_PICTURE, m_->picture);
    TransferDataToWindow();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  // The dwell choice travels with the texts because the exchange runs before clicked(). When
  // "Time" is clicked, the button is already checked, so Exchange() receives 1 before Click() gets
  // ID_TIME.
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t, checkedDwell()); }
  void clicked(int id) override { m_->Click(id); }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }

private:
  // Returns the position of the checked button in the array: 0 for off, 1 for time, 2 for
  // revolutions, -1 if none is checked. The array order therefore defines the numbers Exchange()
  // sees.
  int checkedDwell() const {
    const int radios[] = {M::ID_OFF, M::ID_TIME, M::ID_REVOLUTIONS};
    for (int i = 0; i < 3; ++i)
      if (auto *r = dynamic_cast<wxRadioButton *>(Control(radios[i])); r != nullptr && r->GetValue()) return i;
    return -1;
  }
  TurnPartOffPageModel *m_;
};

}  // namespace

CTurnPage *NewTurnFinishPage(TurnFinishPageModel *model) { return new CTurnFinishDlg(model); }
CTurnPage *NewTurnFollowCurvePage(TurnFollowCurvePageModel *model) { return new CTurnFollowCurveParamsPage(model); }
// The only factory that takes the sheet's pages; the page gets its model from them, so
// GrooveRough() must already be usable at this point.
CTurnPage *NewTurnGrooveRoughPage(TurnSheetPages *pages) { return new CTurnGrooveRoughDlg(pages); }
CTurnPage *NewTurnGrooveFinishPage(TurnGrooveFinishPageModel *model) { return new CTurnGrooveFinishDlg(model); }
CTurnPage *NewTurnThreadPage(TurnThreadPageModel *model) { return new CTurnThreadParams(model); }
CTurnPage *NewTurnThreadCutPage(TurnThreadCutPageModel *model) { return new CTurnThreadCutParams(model); }
CTurnPage *NewTurnPartOffPage(TurnPartOffPageModel *model) { return new CTurnPartOffDlg(model); }
