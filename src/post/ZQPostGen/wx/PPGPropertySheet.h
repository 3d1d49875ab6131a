#pragma once
// The post definition editor sheet: its twelve pages over PpgSheetModel, the buttons Save,
// Save As... and Close, the floating variables list and the help book.

#include "post/ZQPostGen/PpgPageModels.h"
#include "post/ZQPostGen/PpgSheetModel.h"
#include "post/ZQPostGen/wx/PPGPages.h"
#include "post/ZQPostGen/wx/PpgHelp.h"

#include <wx/propdlg.h>

#include <functional>
#include <memory>
#include <vector>

class CVarEdit;
class CVariableListDlg;

class CPPGPropertySheet : public wxPropertySheetDialog, public PpgSheetUi {
 public:
  // help: the viewer the sheet asks for topics; null for the book beside the program.
  explicit CPPGPropertySheet(std::unique_ptr<PpgHelpViewer> help = nullptr);
  ~CPPGPropertySheet() override;

  // Builds the window and its pages; false when a template is missing or the record cannot be made.
  bool Create(wxWindow *parent, const std::string &caption);
  PpgSheetModel &model() { return model_; }

  // The first refresh of the pages from the values (the dialog's initialisation).
  void InitSheet();
  CPPGPage *page(size_t index) const { return pages_[index]; }
  size_t pageCount() const { return pages_.size(); }
  CPPGPage *activePage() const;

  void OnSave();
  void OnSaveAs();
  void OnClose();
  // The help of a topic (the Help button: the sheet's helpContext).
  void ShowHelp(int topic);
  bool closed() const { return closed_; }
  // Told the new path after a Save As that chose one (the post list follows it).
  std::function<void(const std::string &)> onSavedAs;

  void CreateVariablesList();
  void RefreshVariablesList(CVarEdit *target);
  void ShowVariablesList();
  void HideVariablesList();
  void PlaceVariablesList(int x, int y);
  void DestroyVariablesList();
  CVariableListDlg *variablesList() const { return variablesList_; }

  // One change by a page: counted by the page; Save follows it.
  void PageChanged() { UpdateSaveButton(); }
  void UpdateSaveButton() { model_.UpdateSaveButton(this); }

  // PpgSheetUi: message boxes and the file dialog; tests replace them.
  void Message(const std::string &text) override;
  bool AskYesNo(const std::string &text) override;
  bool ValidateActivePage() override;
  bool AskSaveAsPath(const std::string &folder, const std::string &name, std::string *chosen) override;
  void SetCaption(const std::string &caption) override;
  void EnableSave(bool on) override;

 private:
  void OnPageChanging(class wxBookCtrlEvent &event);
  void OnPageChanged(class wxBookCtrlEvent &event);
  void OnCharHook(wxKeyEvent &event);
  void OnCloseBox(wxCloseEvent &event);
  void OnInitDialogEvent(wxInitDialogEvent &event);

  PpgSheetModel model_;
  PpgGeneralModel generalModel_{&model_};
  PpgMotionModel motionModel_{&model_};
  PpgCircleModel circleModel_{&model_};
  PpgHelixSpiralModel helixModel_{&model_};
  PpgSpindleModel spindleModel_{&model_};
  PpgFeedRateModel feedModel_{&model_};
  PpgMiscModel miscModel_{&model_};
  PpgStartEndModel startEndModel_{&model_};
  PpgToolChangeModel toolChangeModel_{&model_};
  PpgRotaryModel rotaryModel_{&model_};
  PpgCyclesModel cyclesModel_{&model_};
  PpgVariablesModel variablesModel_{&model_};
  std::vector<CPPGPage *> pages_;
  std::unique_ptr<PpgHelpViewer> help_;
  CVariableListDlg *variablesList_ = nullptr;
  int variablesListCreated_ = 0;
  PpgListPlacement listPlacement_;
  bool closed_ = false;
  bool initialised_ = false;
  int returnTo_ = -1;  // the page a refused change goes back to
};
