#pragma once
// The post list (dialog 132): the definitions of one folder; Edit opens the selected one in the
// editor sheet, Browse picks a file anywhere.

#include "post/ZQPostGen/PostListModel.h"
#include "post/ZQPostGen/wx/PpgHelp.h"

#include <wx/dialog.h>

#include <memory>

class CPPGPropertySheet;

class CPostListDlg : public wxDialog {
 public:
  explicit CPostListDlg(std::unique_ptr<PpgHelpViewer> help = nullptr);
  // Loads dialog 132 for folder (empty: the program's folder) and fills the list.
  bool Create(wxWindow *parent, const std::string &folder);
  PostListModel &model() { return model_; }

  void OnEdit();
  void OnBrowse();
  // The members from the selection of the list / the controls from the members.
  void SelChange();
  void FillControls();
  void FillList();

 protected:
  // The window's questions and the sheet's run; tests replace them.
  virtual void Message(const std::string &text);
  virtual bool AskOpenPath(std::string *chosen);
  virtual CPPGPropertySheet *MakeSheet();
  virtual void RunSheet(CPPGPropertySheet *sheet);

 private:
  PostListModel model_;
  std::unique_ptr<PpgHelpViewer> help_;
  std::string programFolder_;
};
