#pragma once
// The operation sheets. Three classes carry every operation sheet and pick sheet:
// - CCutPropertySheet: modal; DoModal returns SHEET_GENERATE (1), SHEET_SAVE (12321) or
//   SHEET_CANCEL. Its caller fills the pages before and reads them after.
// - CPickPropertySheet: modeless; keeps the main window disabled while shown and hides itself
//   (main window enabled) while a page's picker takes a point from a view.
// - CCutPropertySheetModeless: the modeless operation sheet on a MopRequest: Generate or Save
//   store the shown pages into the request's records and post the creator's request to the main
//   window once the sheet has gone.
//
// Pages are added with new before the window exists; the sheet owns them. Only pages that have
// been shown take part in the data exchange: a page never shown stores what it loaded.

#include <functional>
#include <memory>
#include <vector>

#include <wx/propdlg.h>

#include "app/SheetRequest.h"
#include "model/CDialogPicker.h"

class CPropertyPage;
class wxBookCtrlEvent;
class wxButton;

// What the sheet's buttons are.
enum : int { SHEET_ID_SAVE = 12321 };
// Strings of the generate mode's buttons.
enum : int { SHEET_STRING_GENERATE = 62052, SHEET_STRING_SAVE = 62165 };

// The base of the three sheets: pages, buttons, shown pages, modified marks and help.
class COpSheet : public wxPropertySheetDialog {
public:
  ~COpSheet() override;

  // The sheet's help topic (-1: none). Every page of a sheet opens this one topic.
  void SetHelpId(int id) { helpId_ = id; }
  int GetHelpId() const { return helpId_; }
  // Set before the window exists: OK reads "Generate", Apply "Save", pages start modified.
  int generateMode = 0;
  // Set before the window exists: the sheet has no Apply (Save) button.
  bool noApplyButton = false;

  // Adds a page (made with new) before the window exists.
  void AddPage(CPropertyPage *page);
  int GetPageCount() const { return int(pages_.size()); }
  CPropertyPage *GetPage(int index) const;
  CPropertyPage *GetActivePage() const;
  int GetActiveIndex() const;
  bool SetActivePage(int index);
  // Whether the page has been shown since the sheet opened.
  bool WasShown(const CPropertyPage *page) const;
  // A page marks itself modified: Save is enabled.
  void SetModified(CPropertyPage *page);
  void MarkAllModified();
  wxButton *Button(int id) const;

  // Help and F1: the sheet's topic to the viewer (by default the program's help book).
  void ShowSheetHelp();
  void SetHelpViewer(std::function<void(int)> viewer) { helpViewer_ = std::move(viewer); }

  // The data exchange (saving) of every shown page; at a refused field its page comes to the
  // front and false is returned.
  bool ExchangeShownPages();

protected:
  COpSheet(const wxString &caption, wxWindow *parent, int startPage);
  // Makes the window, its pages and the button row; false when a page cannot be made.
  bool BuildWindow();
  // The initialisation common to the sheets: generate texts, marks, place on the main window.
  void InitSheet(bool markAlways);
  virtual void OnSheetButton(int id) = 0;
  wxWindow *parentWindow() const { return parent_; }

private:
  void onButton(wxCommandEvent &event);
  void onPageChanged(wxBookCtrlEvent &event);
  void onCharHook(wxKeyEvent &event);
  void onHelp(wxHelpEvent &event);
  void markShown(int index);

  wxString caption_;
  wxWindow *parent_;
  int startPage_;
  int helpId_ = -1;
  std::vector<CPropertyPage *> pages_;
  std::vector<bool> shown_;
  bool built_ = false;
  std::function<void(int)> helpViewer_;
};

class CCutPropertySheet : public COpSheet {
public:
  CCutPropertySheet(const wxString &caption, wxWindow *parent = nullptr, int startPage = 0);
  // Runs the sheet: SHEET_GENERATE for OK or Generate, SHEET_SAVE for Apply or Save, else
  // SHEET_CANCEL (also when the window cannot be made).
  int DoModal();

protected:
  void OnSheetButton(int id) override;
};

class CPickPropertySheet : public COpSheet {
public:
  // frame: the main window as the sheet sees it (null: the program's main window).
  CPickPropertySheet(const wxString &caption, wxWindow *parent = nullptr, int startPage = 0,
                     SheetFrame *frame = nullptr);
  ~CPickPropertySheet() override;

  // Makes and shows the window (a sheet with no parent disables the main window); false when
  // it cannot open, and the sheet then deletes itself (do not use it further).
  virtual bool Create();
  // Ends the sheet: the main window comes back, then the window goes (deleted when idle).
  void CloseSheet();
  // What a page's picker hides and shows.
  PickerDialog *PickHost() { return &pickHost_; }
  bool IsPickHidden() const { return pickHidden_; }

protected:
  CPickPropertySheet(const wxString &caption, wxWindow *parent, int startPage, SheetFrame *frame,
                     MopRequest *request);
  void OnSheetButton(int id) override;
  SheetFlow &Flow() { return flow_; }
  const SheetFlow &Flow() const { return flow_; }
  // The main window as the sheet reaches it.
  SheetFrame *Frame() const { return frame_; }

private:
  class Host : public PickerDialog {
  public:
    explicit Host(CPickPropertySheet *sheet) : sheet_(sheet) {}
    void Hide() override;
    void Show() override;
    void OnPickFinished(CViewInteractor *picker) override;
    void OnPickerCancelled(CViewInteractor *picker) override;

  private:
    CPickPropertySheet *sheet_;
  };
  void onClose(wxCloseEvent &event);

  std::unique_ptr<SheetFrame> ownFrame_;
  SheetFrame *frame_;
  Host pickHost_{this};
  SheetFlow flow_;
  bool pickHidden_ = false;
};

class ModelessSheetList;

class CCutPropertySheetModeless : public CPickPropertySheet, protected SheetPages {
public:
  // The request stays the creator's; the sheet edits a private copy made by Create.
  CCutPropertySheetModeless(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request,
                            SheetFrame *frame = nullptr);
  ~CCutPropertySheetModeless() override;

  // Copies the request (a failed copy shows -7 once and opens nothing), adds the pages
  // (AddPages, called here and nowhere else), opens. On false the sheet deletes itself.
  bool Create() override;
  // Create for a caller that shows the status itself: 0, or -7 (copy) or -2 (window), and on
  // a failure the sheet deletes itself.
  int Open();
  // Closes without storing or posting (the manager withdrew its request).
  void Withdraw();
  MopRequest *Request() const { return Flow().Request(); }
  MopRequest *RequestCopy() const { return Flow().RequestCopy(); }
  // The list of open sheets the sheet belongs to while it lives (null: none).
  void SetList(ModelessSheetList *list);

protected:
  // A derived sheet makes its pages, loads them from the request's records and adds them.
  virtual void AddPages() {}
  // A derived sheet stores its pages into the request's records.
  void StorePages() override {}
  void OnSheetButton(int id) override;

private:
  bool ExchangeShownPages() override { return COpSheet::ExchangeShownPages(); }
  void ActivePageOK() override;
  void ActivePageCancel() override;
  void CloseWindow() override { CloseSheet(); }
  int open(bool report);

  ModelessSheetList *list_ = nullptr;
};

// The open modeless sheets of one opener (an operation manager's services), so that it can
// withdraw the sheet of a request it is about to free.
class ModelessSheetList {
public:
  ~ModelessSheetList();
  void Add(CCutPropertySheetModeless *sheet);
  void Remove(CCutPropertySheetModeless *sheet);
  // Closes the sheets of the request (all sheets for null) without storing or posting; their
  // count.
  int Withdraw(MopRequest *request);
  std::size_t Count() const { return sheets_.size(); }

private:
  std::vector<CCutPropertySheetModeless *> sheets_;
};

// The main window of the program as the sheets see it: the application's top window, its
// picking flag, and the queued requests of MainFrame.
class AppSheetFrame : public SheetFrame {
public:
  void EnableFrame(bool enable) override;
  void BringToFront() override;
  void ClearPicking() override;
  void PostRequest(int kind, MopRequest *request) override;
  void ShowErrorCode(int code) override;
};
