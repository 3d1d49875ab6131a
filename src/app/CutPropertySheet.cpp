#include "app/CutPropertySheet.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "app/AppServices.h"
#include "app/ChildPropertyPage.h"
#include "app/KeltApp.h"
#include "app/MainFrame.h"
#include "app/SheetPageEvents.h"
#include "core/status.h"
#include "host/host.h"
#include "model/CViewInteractor.h"

namespace {

// The texts of the buttons outside generate mode.
constexpr const char *kOkText = "OK";
constexpr const char *kCancelText = "Cancel";
constexpr const char *kApplyText = "&Apply";
constexpr const char *kHelpText = "&Help";
constexpr int kButtonGap = 5;

wxString sheetString(int id, const char *fallback) {
  const std::string text = AppString(id);
  return wxString::FromUTF8(text.empty() ? fallback : text.c_str());
}

// The main window: the application's top window unless that is a sheet.
wxWindow *mainWindow() {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (top == nullptr || dynamic_cast<COpSheet *>(top) != nullptr) return nullptr;
  return top;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Common part

COpSheet::COpSheet(const wxString &caption, wxWindow *parent, int startPage)
    : caption_(caption), parent_(parent), startPage_(startPage) {}

COpSheet::~COpSheet() {
  // Pages whose window was never put into the book belong to nobody else.
  wxBookCtrlBase *book = built_ ? GetBookCtrl() : nullptr;
  for (CPropertyPage *page : pages_) {
    if (book == nullptr || book->FindPage(page) == wxNOT_FOUND) delete page;
  }
}

void COpSheet::AddPage(CPropertyPage *page) {
  if (page == nullptr || built_) return;
  pages_.push_back(page);
  shown_.push_back(false);
}

CPropertyPage *COpSheet::GetPage(int index) const {
  return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)] : nullptr;
}

int COpSheet::GetActiveIndex() const {
  if (!built_ || GetBookCtrl() == nullptr) return -1;
  return GetBookCtrl()->GetSelection();
}

CPropertyPage *COpSheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

bool COpSheet::SetActivePage(int index) {
  if (!built_ || index < 0 || index >= int(pages_.size())) return false;
  GetBookCtrl()->ChangeSelection(std::size_t(index));
  markShown(index);
  return true;
}

bool COpSheet::WasShown(const CPropertyPage *page) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == page) return shown_[i];
  }
  return false;
}

void COpSheet::markShown(int index) {
  if (index >= 0 && index < int(shown_.size())) shown_[std::size_t(index)] = true;
}

void COpSheet::SetModified(CPropertyPage *) {
  if (wxButton *save = Button(SHEET_ID_SAVE)) save->Enable();
}

void COpSheet::MarkAllModified() {
  for (CPropertyPage *page : pages_) SetModified(page);
}

wxButton *COpSheet::Button(int id) const {
  if (!built_) return nullptr;
  return dynamic_cast<wxButton *>(FindWindow(id));
}

bool COpSheet::BuildWindow() {
  if (built_) return true;
  long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;
  if (parent_ == nullptr) style |= wxDIALOG_NO_PARENT;
  if (!wxPropertySheetDialog::Create(parent_, wxID_ANY, caption_, wxDefaultPosition, wxDefaultSize, style)) {
    return false;
  }
  built_ = true;
  wxBookCtrlBase *book = GetBookCtrl();
  for (CPropertyPage *page : pages_) {
    if (!page->CreatePage(book)) return false;
    book->AddPage(page, page->Caption().empty() ? page->GetLabel() : page->Caption());
  }
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  const auto add = [&](int id, const wxString &text) {
    auto *button = new wxButton(this, id, text);
    row->Add(button, 0, wxLEFT, kButtonGap);
    return button;
  };
  add(wxID_OK, generateMode ? sheetString(SHEET_STRING_GENERATE, "Generate") : wxString(kOkText))->SetDefault();
  add(wxID_CANCEL, kCancelText);
  if (!noApplyButton) {
    add(SHEET_ID_SAVE, generateMode ? sheetString(SHEET_STRING_SAVE, "Save") : wxString(kApplyText))->Disable();
  }
  add(wxID_HELP, kHelpText);
  GetInnerSizer()->Add(row, 0, wxEXPAND | wxALL, kButtonGap);
  LayoutDialog();

  Bind(wxEVT_BUTTON, &COpSheet::onButton, this);
  Bind(wxEVT_CHAR_HOOK, &COpSheet::onCharHook, this);
  Bind(wxEVT_HELP, &COpSheet::onHelp, this);
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &COpSheet::onPageChanged, this);
  return true;
}

void COpSheet::InitSheet(bool markAlways) {
  SetActivePage(std::clamp(startPage_, 0, std::max(0, int(pages_.size()) - 1)));
  if (generateMode || markAlways) MarkAllModified();
  // Over the main window's top-left corner, keeping the size.
  if (wxWindow *main = mainWindow()) Move(main->GetPosition());
}

bool COpSheet::ExchangeShownPages() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    CPropertyPage *page = pages_[i];
    if (!shown_[i] || page->GetHandle() == nullptr) continue;
    if (!page->Validate() || !page->TransferDataFromWindow()) {
      SetActivePage(int(i));
      if (auto *events = dynamic_cast<SheetPageEvents *>(page)) events->OnExchangeRefused();
      return false;
    }
  }
  return true;
}

void COpSheet::ShowSheetHelp() {
  if (helpId_ == -1) return;
  if (helpViewer_) {
    helpViewer_(helpId_);
    return;
  }
  if (auto *app = dynamic_cast<CKeltApp *>(wxTheApp)) app->ShowHelpTopic(helpId_);
}

void COpSheet::onButton(wxCommandEvent &event) {
  switch (event.GetId()) {
    case wxID_OK:
    case wxID_CANCEL:
    case SHEET_ID_SAVE:
      OnSheetButton(event.GetId());
      return;
    case wxID_HELP:
      ShowSheetHelp();
      return;
    default:
      event.Skip();
  }
}

void COpSheet::onPageChanged(wxBookCtrlEvent &event) {
  event.Skip();
  // Child sheets inside pages send theirs too.
  if (event.GetEventObject() != GetBookCtrl()) return;
  markShown(event.GetSelection());
  MarkAllModified();
}

void COpSheet::onCharHook(wxKeyEvent &event) {
  if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
    ShowSheetHelp();
    return;
  }
  event.Skip();
}

void COpSheet::onHelp(wxHelpEvent &) { ShowSheetHelp(); }

// ---------------------------------------------------------------------------------------------
// Modal sheet

CCutPropertySheet::CCutPropertySheet(const wxString &caption, wxWindow *parent, int startPage)
    : COpSheet(caption, parent, startPage) {}

int CCutPropertySheet::DoModal() {
  if (!BuildWindow()) return SHEET_CANCEL;
  InitSheet(false);
  const int result = ShowModal();
  return result == SHEET_GENERATE || result == SHEET_SAVE ? result : SHEET_CANCEL;
}

void CCutPropertySheet::OnSheetButton(int id) {
  if (!IsModal()) return;
  CPropertyPage *active = GetActivePage();
  if (id == wxID_CANCEL) {
    if (active) active->OnCancel();
    EndModal(SHEET_CANCEL);
    return;
  }
  if (!ExchangeShownPages()) return;
  if (id == wxID_OK) {
    if (active) active->OnOK();
    EndModal(SHEET_GENERATE);
  } else {
    EndModal(SHEET_SAVE);
  }
}

// ---------------------------------------------------------------------------------------------
// Pick sheet

CPickPropertySheet::CPickPropertySheet(const wxString &caption, wxWindow *parent, int startPage, SheetFrame *frame)
    : CPickPropertySheet(caption, parent, startPage, frame, nullptr) {}

CPickPropertySheet::CPickPropertySheet(const wxString &caption, wxWindow *parent, int startPage, SheetFrame *frame,
                                       MopRequest *request)
    : COpSheet(caption, parent, startPage),
      ownFrame_(frame ? nullptr : std::make_unique<AppSheetFrame>()),
      frame_(frame ? frame : ownFrame_.get()),
      flow_(frame_, request, parent == nullptr) {}

CPickPropertySheet::~CPickPropertySheet() { flow_.WindowGone(); }

bool CPickPropertySheet::Create() {
  if (!BuildWindow()) {
    wxTheApp->ScheduleForDestruction(this);
    return false;
  }
  InitSheet(false);
  Bind(wxEVT_CLOSE_WINDOW, &CPickPropertySheet::onClose, this);
  Show();
  flow_.Shown();
  return true;
}

void CPickPropertySheet::CloseSheet() {
  if (IsBeingDeleted()) return;
  flow_.ReleaseFrame();
  Destroy();
}

void CPickPropertySheet::OnSheetButton(int id) {
  CPropertyPage *active = GetActivePage();
  if (id == wxID_OK) {
    if (active) active->OnOK();
    CloseSheet();
  } else if (id == wxID_CANCEL) {
    if (active) active->OnCancel();
    CloseSheet();
  }
}

void CPickPropertySheet::onClose(wxCloseEvent &) { OnSheetButton(wxID_CANCEL); }

void CPickPropertySheet::Host::Hide() {
  sheet_->pickHidden_ = true;
  sheet_->wxWindow::Show(false);
  sheet_->flow_.HiddenForPick();
}

void CPickPropertySheet::Host::Show() {
  sheet_->pickHidden_ = false;
  sheet_->wxWindow::Show(true);
  sheet_->flow_.Shown();
  sheet_->Raise();
}

void CPickPropertySheet::Host::OnPickFinished(CViewInteractor *) {
  // The restored sheet tells its active page, which takes a pending pick.
  if (auto *events = dynamic_cast<SheetPageEvents *>(sheet_->GetActivePage())) events->OnSheetRestored();
}

void CPickPropertySheet::Host::OnPickerCancelled(CViewInteractor *picker) { OnPickFinished(picker); }

// ---------------------------------------------------------------------------------------------
// Modeless operation sheet

CCutPropertySheetModeless::CCutPropertySheetModeless(const wxString &caption, wxWindow *parent, int startPage,
                                                     MopRequest *request, SheetFrame *frame)
    : CPickPropertySheet(caption, parent, startPage, frame, request) {}

CCutPropertySheetModeless::~CCutPropertySheetModeless() {
  if (list_ != nullptr) list_->Remove(this);
}

bool CCutPropertySheetModeless::Create() { return open(true) == 0; }

int CCutPropertySheetModeless::Open() { return open(false); }

int CCutPropertySheetModeless::open(bool report) {
  if (const int status = Flow().Start(nullptr, report); status != 0) {
    wxTheApp->ScheduleForDestruction(this);
    return status;
  }
  AddPages();
  if (!BuildWindow()) {
    wxTheApp->ScheduleForDestruction(this);
    return ST_BAD_ARGS;
  }
  InitSheet(true);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { OnSheetButton(wxID_CANCEL); });
  Show();
  Flow().Shown();
  return 0;
}

void CCutPropertySheetModeless::SetList(ModelessSheetList *list) { list_ = list; }

void CCutPropertySheetModeless::Withdraw() { Flow().Withdraw(this); }

void CCutPropertySheetModeless::OnSheetButton(int id) {
  switch (id) {
    case wxID_OK: Flow().Press(SHEET_GENERATE, this); break;
    case SHEET_ID_SAVE: Flow().Press(SHEET_SAVE, this); break;
    case wxID_CANCEL: Flow().Press(SHEET_CANCEL, this); break;
    default: break;
  }
}

void CCutPropertySheetModeless::ActivePageOK() {
  if (CPropertyPage *active = GetActivePage()) active->OnOK();
}

void CCutPropertySheetModeless::ActivePageCancel() {
  if (CPropertyPage *active = GetActivePage()) active->OnCancel();
}

ModelessSheetList::~ModelessSheetList() {
  for (CCutPropertySheetModeless *sheet : sheets_) sheet->SetList(nullptr);
}

void ModelessSheetList::Add(CCutPropertySheetModeless *sheet) {
  if (sheet == nullptr || std::find(sheets_.begin(), sheets_.end(), sheet) != sheets_.end()) return;
  sheets_.push_back(sheet);
  sheet->SetList(this);
}

void ModelessSheetList::Remove(CCutPropertySheetModeless *sheet) {
  sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), sheet), sheets_.end());
}

int ModelessSheetList::Withdraw(MopRequest *request) {
  const std::vector<CCutPropertySheetModeless *> open = sheets_;
  int count = 0;
  for (CCutPropertySheetModeless *sheet : open) {
    if (request != nullptr && sheet->Request() != request) continue;
    sheet->Withdraw();
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
// The program's main window

void AppSheetFrame::EnableFrame(bool enable) {
  if (wxWindow *main = mainWindow()) main->Enable(enable);
}

void AppSheetFrame::BringToFront() {
  if (wxWindow *main = mainWindow()) main->Raise();
}

void AppSheetFrame::ClearPicking() {
  if (auto *frame = dynamic_cast<CMainFrame *>(mainWindow())) frame->SetPicking(0);
  if (CInteractorSlot *slot = CInteractorSlot::Current()) slot->m_picking = 0;
}

void AppSheetFrame::PostRequest(int kind, MopRequest *request) {
  PostSheetRequest(kind == SHEET_POST_GENERATE ? EVT_SHEET_GENERATE : EVT_SHEET_SAVE, request);
}

void AppSheetFrame::ShowErrorCode(int code) { ::ShowErrorCode(code); }
