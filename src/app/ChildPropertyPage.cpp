#include "app/ChildPropertyPage.h"

#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/validate.h>
#include <wx/xrc/xmlres.h>

namespace {

// A group box draws its caption over the top edge.
constexpr int kGroupBoxCaption = 5;
constexpr int kSheetInset = 2;

// The window's rectangle in the coordinates of an ancestor's client area.
wxRect rectIn(wxWindow *window, wxWindow *ancestor) {
  wxRect r = window->GetRect();
  for (wxWindow *p = window->GetParent(); p && p != ancestor; p = p->GetParent()) {
    r.Offset(p->GetPosition() + p->GetClientAreaOrigin());
  }
  return r;
}

}  // namespace

void AppInitXmlResources();

bool CPropertyPage::CreatePage(wxWindow *parent) {
  if (templateName_.empty()) {
    if (!wxPanel::Create(parent, wxID_ANY)) return false;
  } else {
    AppInitXmlResources();
    if (!wxXmlResource::Get()->LoadPanel(this, parent, templateName_)) return false;
  }
  return OnInitPage();
}

wxRect ChildSheetRect(const wxRect &frame, bool groupBox) {
  wxRect r = frame;
  if (groupBox) {
    r.y += kGroupBoxCaption;
    r.height -= kGroupBoxCaption;
  }
  // Shrunk on every side; a frame too small for that gives an empty sheet at the inset corner.
  r.x += kSheetInset;
  r.y += kSheetInset;
  r.width = std::max(r.width - 2 * kSheetInset, 0);
  r.height = std::max(r.height - 2 * kSheetInset, 0);
  return r;
}

CChildPropertyPage::~CChildPropertyPage() {
  // Pages of sheets that were never made belong to nobody else.
  for (ChildSheet &sheet : sheets_) {
    if (sheet.book) continue;
    for (CPropertyPage *page : sheet.pages) delete page;
  }
}

void CChildPropertyPage::AddChildPage(int frameControlId, CPropertyPage *page) {
  if (!page) return;
  for (ChildSheet &sheet : sheets_) {
    if (sheet.frameControlId == frameControlId) {
      sheet.pages.push_back(page);
      return;
    }
  }
  ChildSheet sheet;
  sheet.frameControlId = frameControlId;
  sheet.pages.push_back(page);
  sheets_.push_back(std::move(sheet));
}

CPropertyPage *CChildPropertyPage::GetChildSheet(int index) const {
  if (index < 0 || index >= int(sheets_.size())) return nullptr;
  const ChildSheet &sheet = sheets_[std::size_t(index)];
  int active = sheet.startPage;
  if (sheet.book && sheet.book->GetSelection() != wxNOT_FOUND) active = sheet.book->GetSelection();
  return active >= 0 && active < int(sheet.pages.size()) ? sheet.pages[std::size_t(active)] : nullptr;
}

wxNotebook *CChildPropertyPage::GetChildBook(int index) const {
  return index >= 0 && index < int(sheets_.size()) ? sheets_[std::size_t(index)].book : nullptr;
}

bool CChildPropertyPage::OnInitPage() {
  if (!CPropertyPage::OnInitPage()) return false;
  for (ChildSheet &sheet : sheets_) {
    if (sheet.book) continue;
    // Tabs stay in one scrolling row; Tab moves into the pages.
    sheet.book = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP | wxTAB_TRAVERSAL);
    std::vector<CPropertyPage *> made;
    for (CPropertyPage *page : sheet.pages) {
      if (page->CreatePage(sheet.book)) {
        sheet.book->AddPage(page, page->Caption());
        made.push_back(page);
      } else if (page->GetHandle()) {
        page->Destroy();   // half made: its window goes, and the page with it
      } else {
        delete page;
      }
    }
    sheet.pages = std::move(made);
    if (sheet.book->GetPageCount() > std::size_t(sheet.startPage)) sheet.book->SetSelection(std::size_t(sheet.startPage));
  }
  if (GetSizer()) Layout();
  PlaceChildSheets();
  Bind(wxEVT_SIZE, &CChildPropertyPage::OnSize, this);
  return true;
}

void CChildPropertyPage::PlaceChildSheets() {
  for (ChildSheet &sheet : sheets_) {
    wxWindow *frame = FindWindow(sheet.frameControlId);
    if (!sheet.book || !frame || frame == sheet.book) continue;
    const bool groupBox = dynamic_cast<wxStaticBox *>(frame) != nullptr;
    sheet.book->SetSize(ChildSheetRect(rectIn(frame, this), groupBox));
  }
}

void CChildPropertyPage::OnSize(wxSizeEvent &event) {
  // Sizers move the frames; the sheets follow them.
  if (GetSizer()) Layout();
  PlaceChildSheets();
  event.Skip(false);
}

bool CChildPropertyPage::TransferDataFromWindow() {
  // The page's own controls; the toolkit's transfer would also walk into every page of the child
  // sheets, while only their active pages store here.
  bool ok = true;
  for (wxWindow *child : GetChildren()) {
    if (isChildBook(child)) continue;
    if (wxValidator *validator = child->GetValidator()) ok = validator->TransferFromWindow() && ok;
    ok = child->TransferDataFromWindow() && ok;
  }
  for (int i = 0; i < int(sheets_.size()); ++i) {
    if (CPropertyPage *active = GetChildSheet(i)) ok = active->TransferDataFromWindow() && ok;
  }
  return ok;
}

bool CChildPropertyPage::isChildBook(const wxWindow *window) const {
  for (const ChildSheet &sheet : sheets_) {
    if (sheet.book == window) return true;
  }
  return false;
}

void CChildPropertyPage::OnOK() {
  for (int i = 0; i < int(sheets_.size()); ++i) {
    CPropertyPage *active = GetChildSheet(i);
    if (active) active->TransferDataFromWindow();
    // The child sheet's OK: every page stores its data and takes OK.
    for (CPropertyPage *page : sheets_[std::size_t(i)].pages) {
      if (page != active && page->GetHandle()) page->TransferDataFromWindow();
      page->OnOK();
    }
  }
  CPropertyPage::OnOK();
}

void CChildPropertyPage::OnCancel() {
  for (ChildSheet &sheet : sheets_) {
    for (CPropertyPage *page : sheet.pages) page->OnCancel();
  }
  CPropertyPage::OnCancel();
}

long CChildPropertyPage::QuerySiblings(long first, long second) {
  for (ChildSheet &sheet : sheets_) {
    for (CPropertyPage *page : sheet.pages) {
      if (const long answer = page->QuerySiblings(first, second); answer != 0) return answer;
    }
  }
  return 0;
}
