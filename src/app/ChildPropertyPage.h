#pragma once
// Property pages, and a page that hosts further property sheets inside itself. A page with
// sub-pages declares frame controls in its template; at run time a child sheet (a notebook with
// its own tabs) is placed over each frame and shows the pages added for it. The hosting page
// passes data exchange, OK, Cancel and sibling queries on to the pages of its child sheets, so
// that the outer sheet's buttons act on the inner pages too.
//
// Ownership: a page added to a child sheet is made with new; once the child sheets exist it is a
// window of its sheet and goes with it. Pages added to a page whose window is never made are
// deleted with that page.

#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/panel.h>

class wxNotebook;

// What a sheet asks of its pages.
class CPropertyPage : public wxPanel {
public:
  // The page's template (an XRC panel name; empty for a plain panel) and its tab caption.
  CPropertyPage(const std::string &templateName, const wxString &caption)
      : templateName_(templateName), caption_(caption) {}
  CPropertyPage() = default;

  // Makes the page's window as a child of the parent (a sheet's book), then OnInitPage.
  virtual bool CreatePage(wxWindow *parent);
  // After the window and its controls exist; false fails the creation.
  virtual bool OnInitPage() { return true; }
  // The sheet's OK and Cancel; data exchange is TransferDataFromWindow.
  virtual void OnOK() {}
  virtual void OnCancel() {}
  // A sibling query; the first non-zero answer ends it.
  virtual long QuerySiblings(long /*first*/, long /*second*/) { return 0; }

  const wxString &Caption() const { return caption_; }
  void SetCaption(const wxString &caption) { caption_ = caption; }

private:
  std::string templateName_;
  wxString caption_;
};

// Where a child sheet goes: the frame control's rectangle in the hosting page, moved 5 pixels
// down at the top for a group box (to clear its caption) and shrunk by 2 on every side.
wxRect ChildSheetRect(const wxRect &frame, bool groupBox);

class CChildPropertyPage : public CPropertyPage {
public:
  using CPropertyPage::CPropertyPage;
  ~CChildPropertyPage() override;

  // Adds a page to the child sheet over the frame control (a new sheet for a new frame control,
  // in the order of first use). Call before the page's window is made.
  void AddChildPage(int frameControlId, CPropertyPage *page);
  // The active page of the child sheet at the index; null outside the array.
  CPropertyPage *GetChildSheet(int index) const;
  int GetChildSheetCount() const { return int(sheets_.size()); }
  // The notebook of the child sheet at the index (null before the window is made).
  wxNotebook *GetChildBook(int index) const;

  // Makes the child sheets over their frames.
  bool OnInitPage() override;
  // Saving: the active page of every child sheet, in order (the page's own controls first).
  bool TransferDataFromWindow() override;
  // Every child sheet in order: its active page saves its data, then all its pages take OK.
  void OnOK() override;
  // Every child sheet in order: all its pages take Cancel.
  void OnCancel() override;
  // Asks the pages of every child sheet in order; the first non-zero answer, else 0.
  long QuerySiblings(long first, long second) override;

private:
  struct ChildSheet {
    int startPage = 0;
    int frameControlId = 0;
    std::vector<CPropertyPage *> pages;
    wxNotebook *book = nullptr;
  };
  void PlaceChildSheets();
  bool isChildBook(const wxWindow *window) const;
  void OnSize(wxSizeEvent &event);

  std::vector<ChildSheet> sheets_;
};
