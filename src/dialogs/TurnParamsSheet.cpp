/*
 * Puts the turning sheets on screen: thin panels lay out controls by id, pass texts, clicks and
 * spins to page models, and copy the models' state back in refresh(). AddPages() first creates the
 * models, which the sheet owns, then a panel for each page present, so panels hold plain pointers.
 * When an edit on the global or roughing page makes the model return true, the panel has the sheet
 * run SyncEngRetPages(). Tab changes, outer and nested, reach one handler in the sheet, which
 * calls activated() on the turning page just shown.
 */
#include "dialogs/TurnParamsSheet.h"

#include <tuple>

#include "dialogs/TurnPage.h"

namespace {

// The global parameter page (1411 or 1409).
class CTurnGlobalPage : public CTurnPage {
public:
  // The template name is chosen from the model parameter because m_ is not yet set while the base
  // class is being constructed.
  explicit CTurnGlobalPage(TurnGlobalPageModel *model)
      : CTurnPage("Global Parameters",
                  model->Page() == TurnGlobalPageModel::PAGE_ROUGH ? "TurnGlobalRoughPage" : "TurnGlobalPage"),
        m_(model) {}

protected:
  using M = TurnGlobalPageModel;
  void build(wxFlexGridSizer *s) override {
    // Both variants share the control ids, but the coordinates change meaning: ID_COORD1 is a Z on
    // the rough page (Corner 1 Z) and an X on the other one (Start X). Code that reads these ids
    // has to know the page.
    const bool rough = m_->Page() == M::PAGE_ROUGH;
    choice(s, M::ID_APPROACH, "Approach Type");
    edit(s, M::ID_TOLERANCE, "Tolerance:", M::ID_TOLERANCE_SPIN);
    edit(s, M::ID_STOCK, "Stock:", M::ID_STOCK_SPIN);
    choice(s, M::ID_COMPENSATION, "Compensation:");
    picture(s, M::ID_PICTURE);
    check(s, M::ID_CONTAIN, rough ? "Select Containment Rectangle" : "Select Start & End Points", !rough);
    edit(s, M::ID_COORD1, rough ? "Corner 1  Z" : "Start X", M::ID_COORD1_SPIN);
    edit(s, M::ID_COORD2, rough ? "Corner 1  X" : "Start Z", M::ID_COORD2_SPIN);
    edit(s, M::ID_COORD3, rough ? "Corner 2  Z" : "End  X", M::ID_COORD3_SPIN);
    edit(s, M::ID_COORD4, rough ? "Corner 2  X" : "End Z", M::ID_COORD4_SPIN);
    button(s, m_->PickButton(), "Pick", rough ? TURN_PICTURE_PICK_CORNERS : TURN_PICTURE_PICK_LINE);
  }
  CViewInteractor *makePicker(PickerDialog *host) override {
    // Has to agree with the captions in build(): two corners on the rough page, a start and an end
    // point on the other.
    if (m_->Page() == M::PAGE_ROUGH) return new CDialogBoxPicker(0, host);
    return new CDialogLinePicker(0, host);
  }
  void restored(const Point3 *first, const Point3 *second) override {
    // StartPick() runs only when both points arrived. Restore() is called either way and gets any
    // null as it is, so an incomplete pick is left to the model.
    if (first != nullptr && second != nullptr) m_->StartPick();
    if (m_->Restore(first, second))
      if (CTurnParamsSheet *sheet = turnSheet()) sheet->SyncEngRetPages();
  }
  void created() override {
    // The model goes first, because refresh() shows whatever the model holds at that moment.
    m_->CreateWindow();
    refresh();
  }
  void refresh() override {
    std::vector<std::string> items;
    for (const TurnApproachItem &item : m_->approachItems) items.push_back(item.text);
    fillList(M::ID_APPROACH, items, m_->approachIndex);
    fillList(M::ID_COMPENSATION, {"None", "On"}, m_->compensation);
    showPicture(M::ID_PICTURE, m_->picture);
    setChecked(M::ID_CONTAIN, m_->containmentOn != 0);
    enable(M::ID_CONTAIN, m_->containCheckEnabled);
    // The casts give the braced list one element type; bare enumerators next to the int from
    // PickButton() would not deduce.
    for (int id : {int(M::ID_COORD1), int(M::ID_COORD2), int(M::ID_COORD3), int(M::ID_COORD4), m_->PickButton()})
      enable(id, m_->coordinatesEnabled);
    markModified();
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override {
    if (id == M::ID_CONTAIN) m_->ToggleContainment();
  }
  void selected(int id, int index) override {
    if (id == M::ID_APPROACH) {
      // True means that the Entry and Exit pages have to follow the new approach. The refresh() at
      // the end runs in either case, since a selection can change more than its own list.
      if (m_->SelectApproach(index))
        if (CTurnParamsSheet *sheet = turnSheet()) sheet->SyncEngRetPages();
    } else if (id == M::ID_COMPENSATION) {
      m_->SelectCompensation(index);
    }
    refresh();
  }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }

private:
  TurnGlobalPageModel *m_;
};

// The roughing page: the pattern radios and both panes' controls, one pane shown at a time.
class CTurnRoughPage : public CTurnPage {
public:
  explicit CTurnRoughPage(TurnRoughPageModel *model) : CTurnPage("Turn Roughing", "TurnRoughPage"), m_(model) {}

protected:
  using P = TurnRoughPaneModel;
  // Creates the controls of both panes at once; refresh() later shows one set and hides the other,
  // so changing the pattern never creates or destroys a control.
  void build(wxFlexGridSizer *s) override {
    radio(s, TurnRoughPageModel::ID_LINEAR, "Linear Cuts", true);
    radio(s, TurnRoughPageModel::ID_OFFSET, "Offset Cuts", false);
    // Pane ids overlap (1028, 1048, 1895): the offset pane's controls are offset by kOffsetIds.
    for (TurnRoughPaneModel *pane : {&m_->linear, &m_->offset}) {
      // For example, id 1028 of the offset pane becomes control 11028, while the linear pane keeps
      // 1028. textOf(), clicked() and spin() subtract the offset again before they call the pane
      // model.
      const int o = pane->Linear() ? 0 : kOffsetIds;
      check(s, o + P::ID_ZIGZAG, "Zig Zag");
      radio(s, o + pane->PositiveId(), "Positive", true);
      radio(s, o + P::ID_NEGATIVE, "Negative", false);
      if (pane->Linear()) check(s, P::LIN_CLEANUP, "Final Cleanup Pass", false);
      picture(s, o + pane->PictureId());
      radio(s, o + pane->StockId(), "Use Stock Model", true);
      radio(s, o + pane->SpecifyId(), pane->Linear() ? "Specify " : "Specify", false);
      edit(s, o + pane->TopId(), "", o + P::ID_TOP_SPIN);
      button(s, o + pane->PickId(), "Pick");
      radio(s, o + pane->DistanceId(), "Distance", true);
      edit(s, o + pane->DepthId(), "", o + P::ID_DEPTH_SPIN);
      radio(s, o + pane->NumPassesId(), "Num of Passes", false);
      edit(s, o + pane->PassesId(), "", o + P::ID_PASSES_SPIN);
    }
  }
  void created() override {
    m_->CreateWindow();
    refresh();
  }
  // The order matters: the model is activated, refresh() then sets the visible pane and its
  // states, and the transfer at the end fills the edit fields.
  void activated() override {
    m_->Activate();
    refresh();
    TransferDataToWindow();
  }
  void refresh() override {
    setChecked(TurnRoughPageModel::ID_LINEAR, m_->pattern == 0);
    setChecked(TurnRoughPageModel::ID_OFFSET, m_->pattern == 1);
    for (TurnRoughPaneModel *pane : {&m_->linear, &m_->offset}) {
      const int o = pane->Linear() ? 0 : kOffsetIds;
      const bool shown = pane->Linear() ? m_->linearShown : m_->offsetShown;
      // Several ids differ between the panes, so they are asked from the pane instead of being
      // written as constants. The cleanup check exists only in the linear pane and is added
      // separately below.
      std::vector<int> ids = {P::ID_ZIGZAG, pane->PositiveId(), P::ID_NEGATIVE, pane->PictureId(), pane->StockId(),
                              pane->SpecifyId(), pane->TopId(), pane->PickId(), pane->DistanceId(), pane->DepthId(),
                              pane->NumPassesId(), pane->PassesId()};
      if (pane->Linear()) ids.push_back(P::LIN_CLEANUP);
      for (int id : ids) show(o + id, shown);
      showNamed(pane->Linear() ? "linearPane" : "offsetPane", shown);
      setChecked(o + P::ID_ZIGZAG, pane->zigZag != 0);
      showPicture(o + pane->PictureId(), pane->picture);
      enable(o + pane->PositiveId(), pane->directionEnabled);
      enable(o + P::ID_NEGATIVE, pane->directionEnabled);
      // While the direction is disabled, the two radios are left showing whatever they showed
      // before.
      if (pane->directionEnabled) {
        setChecked(o + pane->PositiveId(), pane->positiveChecked);
        setChecked(o + P::ID_NEGATIVE, pane->negativeChecked);
      }
      // Mode 1 selects the first radio of the pair and any other value the second: topOfCutMode 1
      // checks the stock model, 2 checks Specify. depthMode below works the same way.
      setChecked(o + (pane->topOfCutMode == 1 ? pane->StockId() : pane->SpecifyId()), true);
      enable(o + pane->TopId(), pane->topEnabled);
      enable(o + pane->PickId(), pane->topEnabled);
      setChecked(o + (pane->depthMode == 1 ? pane->DistanceId() : pane->NumPassesId()), true);
      enable(o + pane->DepthId(), pane->depthEnabled);
      enable(o + pane->PassesId(), pane->passesEnabled);
      if (pane->Linear()) setChecked(P::LIN_CLEANUP, pane->finalCleanupPass != 0);
    }
    // Hiding one pane and showing the other changes the space the controls need, so the sizers
    // have to run again.
    Layout();
    markModified();
  }
  std::string textOf(int id) const override {
    return id >= kOffsetIds ? m_->offset.Text(id - kOffsetIds) : m_->linear.Text(id);
  }
  TurnExchange exchange(const TurnTextOf &t) override {
    // Only the shown pane's texts are taken.
    if (m_->pattern == 1) {
      // The pane model knows only its own ids. When it asks for 1048, the lambda reads control
      // 11048; when it reports 1048 as the failing control, the line below turns that into 11048,
      // so that the caller finds the control on screen.
      TurnExchange r = m_->offset.Exchange([&](int id) { return t(id + kOffsetIds); });
      if (!r.ok()) r.control += kOffsetIds;
      return r;
    }
    return m_->linear.Exchange(t);
  }
  void clicked(int id) override {
    // The pattern radios belong to the page and not to a pane, so they are tested first; the
    // routing below would hand them to a pane model as one of its own ids.
    if (id == TurnRoughPageModel::ID_LINEAR || id == TurnRoughPageModel::ID_OFFSET) {
      m_->ClickPattern(id == TurnRoughPageModel::ID_LINEAR ? 0 : 1);
      return;
    }
    TurnRoughPaneModel &pane = id >= kOffsetIds ? m_->offset : m_->linear;
    if (pane.Click(id >= kOffsetIds ? id - kOffsetIds : id))
      if (CTurnParamsSheet *sheet = turnSheet()) sheet->SyncEngRetPages();
  }
  bool spin(int id, bool up) override {
    return id >= kOffsetIds ? m_->offset.Spin(id - kOffsetIds, up) : m_->linear.Spin(id, up);
  }
  void restored(const Point3 *first, const Point3 *) override {
    // Only one point is picked here, so the second is ignored. Without a first point neither the
    // pane nor the page model is touched.
    if (first == nullptr) return;
    m_->Shown().StartPick();
    m_->Restore(first);
  }

private:
  // Must stay above every id of the linear pane and of the pattern radios, because the >= tests
  // tell the panes apart by this value alone.
  static constexpr int kOffsetIds = 10000;
  TurnRoughPageModel *m_;
};

}  // namespace

// The Entry and Exit child pages.
class CTurnEntryExitPage : public CTurnPage {
public:
  // Unlike the other pages here, this class stands outside the unnamed namespaces: the header
  // forward-declares it for the sheet's two page pointers, and both must name the same type.
  explicit CTurnEntryExitPage(TurnEntryExitPageModel *model)
      : CTurnPage(model->Exit() ? "Exit" : "Entry", model->Exit() ? "TurnExitPage" : "TurnEntryPage"), m_(model) {}
  void activated() override { refresh(); }
  void refresh() override {
    // Runs before anything is read, so that the picture and the group flags below are those left
    // by the update.
    m_->Update();
    showPicture(M::ID_PICTURE, m_->picture);
    // Groups A and B get the same treatment. The tangent id of B comes from the model, and the
    // casts keep both tuples the same type, as the braced list requires.
    for (auto [group, tangent, angle, length, angleEdit] :
         {std::tuple{&m_->groupA, int(M::ID_A_TANGENT), int(M::ID_A_ANGLE), int(M::ID_A_LENGTH), int(M::ID_A_ANGLE_EDIT)},
          std::tuple{&m_->groupB, m_->BTangentId(), int(M::ID_B_ANGLE), int(M::ID_B_LENGTH), int(M::ID_B_ANGLE_EDIT)}}) {
      // Only set flags are applied: if neither is set, the radios of the group keep their state.
      if (group->tangentChecked) setChecked(tangent, true);
      if (group->angleChecked) setChecked(angle, true);
      enable(length, group->lengthEnabled);
      enable(angleEdit, group->angleEnabled);
    }
  }

protected:
  using M = TurnEntryExitPageModel;
  void build(wxFlexGridSizer *s) override {
    // Entry and Exit differ here only in their captions and in the id of B's tangent radio. Group
    // B is laid out before group A.
    const bool exit = m_->Exit();
    edit(s, M::ID_B_LENGTH, exit ? "Length (DL)" : "Length (AL)", M::ID_B_LENGTH_SPIN);
    radio(s, m_->BTangentId(), "Tangent", true);
    radio(s, M::ID_B_ANGLE, "Angle", false);
    edit(s, M::ID_B_ANGLE_EDIT, exit ? "Angle (DA)" : "Angle (AA)", M::ID_B_ANGLE_SPIN);
    edit(s, M::ID_A_LENGTH, exit ? "Length (RL)" : "Length (EL)", M::ID_A_LENGTH_SPIN);
    radio(s, M::ID_A_TANGENT, "Tangent", true);
    radio(s, M::ID_A_ANGLE, "Angle", false);
    edit(s, M::ID_A_ANGLE_EDIT, exit ? "Angle (RA)" : "Angle (EA)", M::ID_A_ANGLE_SPIN);
    picture(s, M::ID_PICTURE);
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }

private:
  TurnEntryExitPageModel *m_;
};

namespace {

// The "Entry/Exit" page hosting the Entry and Exit pages over its frame.
class CTurnEngRetPage : public CTurnPage {
public:
  explicit CTurnEngRetPage(TurnEngRetPageModel *model) : CTurnPage("Entry/Exit", "TurnEngRetPage"), m_(model) {}

protected:
  using M = TurnEngRetPageModel;
  void build(wxFlexGridSizer *s) override {
    radio(s, M::ID_SKIM, "Skim", true);
    radio(s, M::ID_CLEARANCE, "Clearance Plane", false);
    edit(s, M::ID_SKIM_EDIT, "Skim Clearance (S)", M::ID_SKIM_SPIN);
    picture(s, M::ID_PICTURE);
    frame(s, M::ID_FRAME);
  }
  void activated() override {
    refresh();
    // Opening this page does not change the nested tab, so no tab event would activate the child;
    // the call is passed on here. If the cast gives null, nothing more happens.
    if (auto *child = dynamic_cast<CTurnPage *>(GetChildSheet(0))) child->activated();
  }
  void refresh() override {
    m_->Update();
    // transferMode alone picks the radio; the two flags decide only whether it gets checked.
    setChecked(m_->transferMode == 1 ? M::ID_SKIM : M::ID_CLEARANCE, m_->skimChecked || m_->clearanceChecked);
    enable(M::ID_SKIM_EDIT, m_->skimEnabled);
    showPicture(M::ID_PICTURE, m_->picture);
  }
  std::string textOf(int id) const override { return m_->Text(id); }
  TurnExchange exchange(const TurnTextOf &t) override { return m_->Exchange(t); }
  void clicked(int id) override { m_->Click(id); }
  bool spin(int id, bool up) override { return m_->Spin(id, up); }

private:
  TurnEngRetPageModel *m_;
};

}  // namespace

// The table row is copied, while tool stays a borrowed pointer that AddPages() hands to the page
// models. No page exists yet when the constructor returns.
CTurnParamsSheet::CTurnParamsSheet(const TurnSheetRow &row, const wxString &caption, wxWindow *parent, int startPage,
                                   const TurnTool *tool, MopRequest *request, SheetFrame *frame)
    : CCutPropertySheetModeless(caption, parent, startPage, request, frame), row_(row), tool_(tool) {
  // Page changes of the sheet's book and of the Entry/Exit tabs come up here.
  Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [](wxBookCtrlEvent &event) {
    event.Skip();
    // The event object tells which book changed, so one handler serves the outer tabs and the
    // nested ones. Skip() above lets other handlers see the event too.
    auto *book = dynamic_cast<wxBookCtrlBase *>(event.GetEventObject());
    if (book == nullptr || event.GetSelection() < 0) return;
    if (auto *page = dynamic_cast<CTurnPage *>(book->GetPage(std::size_t(event.GetSelection())))) page->activated();
  });
}

// The body runs before pages_ is destroyed, and the base class is destroyed after it. Panels that
// live until then hold pointers to models that are gone, which is what the flag announces.
CTurnParamsSheet::~CTurnParamsSheet() { closing_ = true; }

void CTurnParamsSheet::AddPages() {
  MopRequest *request = Request();
  if (request == nullptr) return;
  // Must come before the panels, which keep pointers into this object. Without a request it stays
  // null, and StorePages() and SyncEngRetPages() then do nothing.
  pages_ = std::make_unique<TurnSheetPages>(row_, tool_, request, RequestCopy());
  // An accessor returns null for a page that this operation lacks. The order of these tests is the
  // order in which the pages are added.
  if (TurnGlobalPageModel *global = pages_->Global()) AddPage(new CTurnGlobalPage(global));
  if (TurnFollowCurvePageModel *follow = pages_->FollowCurve()) AddPage(NewTurnFollowCurvePage(follow));
  if (TurnRoughPageModel *rough = pages_->Rough()) AddPage(new CTurnRoughPage(rough));
  if (TurnFinishPageModel *finish = pages_->Finish()) AddPage(NewTurnFinishPage(finish));
  if (pages_->GrooveRough() != nullptr) AddPage(NewTurnGrooveRoughPage(pages_.get()));
  if (TurnGrooveFinishPageModel *groove = pages_->GrooveFinish()) AddPage(NewTurnGrooveFinishPage(groove));
  if (TurnThreadPageModel *thread = pages_->Thread()) AddPage(NewTurnThreadPage(thread));
  if (TurnThreadCutPageModel *threadCut = pages_->ThreadCut()) AddPage(NewTurnThreadCutPage(threadCut));
  if (TurnPartOffPageModel *partOff = pages_->PartOff()) AddPage(NewTurnPartOffPage(partOff));
  // A sheet with an EngRet model must have the Entry and Exit models as well: the page constructor
  // calls Exit() on its model without a null test.
  if (pages_->EngRet() != nullptr) {
    auto *engRet = new CTurnEngRetPage(pages_->EngRet());
    entryPage_ = new CTurnEntryExitPage(pages_->Entry());
    exitPage_ = new CTurnEntryExitPage(pages_->Exit());
    engRet->AddChildPage(TurnEngRetPageModel::ID_FRAME, entryPage_);
    engRet->AddChildPage(TurnEngRetPageModel::ID_FRAME, exitPage_);
    AddPage(engRet);
  }
  SetHelpId(row_.helpTopic);
  generateMode = 1;
}

void CTurnParamsSheet::StorePages() {
  if (pages_) pages_->StorePages();
}

void CTurnParamsSheet::SyncEngRetPages() {
  if (!pages_) return;
  // The models are brought up to date first; the loop then copies them to the panels.
  pages_->SyncEngRetPages();
  for (CTurnEntryExitPage *page : {entryPage_, exitPage_}) {
    // The pointers are null on sheets without these pages, and a page whose window has not been
    // created yet has no controls to fill.
    if (page == nullptr || !page->GetHandle()) continue;
    page->TransferDataToWindow();
    page->refresh();
  }
}

CTurnParamsSheet *TurnParamsSheetFor(const char *caption, MopRequest *request, const TurnTool *tool,
                                     SheetFrame *frame) {
  // Tested before commandId is read. A command without a table row also gives null, so callers
  // have to check the result.
  if (request == nullptr) return nullptr;
  const TurnSheetRow *row = TurnSheetRowOf(request->commandId);
  if (row == nullptr) return nullptr;
  return new CTurnParamsSheet(*row, wxString::FromUTF8(caption != nullptr ? caption : ""), nullptr, 0, tool, request,
                              frame);
}

void RegisterTurnSheets(AppMopSheets *sheets, std::function<const TurnTool *()> toolOf) {
  if (sheets == nullptr) return;
  for (int command : {TURN_CMD_ROUGH, TURN_CMD_FINISH, TURN_CMD_GROOVE_ROUGH, TURN_CMD_GROOVE_FINISH,
                      TURN_CMD_FOLLOW_CURVE, TURN_CMD_THREAD, TURN_CMD_PART_OFF}) {
    // Each lambda keeps its own copy of toolOf and calls it when a sheet is requested, so the
    // sheet gets the tool active at that moment and not the one at registration. Whatever toolOf
    // refers to must live as long as the registration.
    sheets->Register(command, [toolOf](const char *caption, MopRequest *request) -> CCutPropertySheetModeless * {
      return TurnParamsSheetFor(caption, request, toolOf ? toolOf() : nullptr);
    });
  }
}
