#pragma once
// The posting pages in windows: Select Post Processor and Set Post-Processor Options, each the
// one page of a modal sheet without Apply, and the window of the post-selection page that no
// command opens.

#include <memory>

#include "app/ChildPropertyPage.h"
#include "dialogs/PostDialogs.h"

struct PostSelection;
struct PostOptionsValues;
class wxListBox;
class wxTextCtrl;
class wxCheckBox;

// Select Post Processor: 1 on OK with the selection's post, output path and "do not show"
// written back; 0 on Cancel.
int RunPostNamesDlg(PostSelection *selection);
// Set Post-Processor Options: 1 on OK with the five values written back; 0 on Cancel.
int RunPostOptionsDlg(PostOptionsValues *values);

class CPostNames : public CPropertyPage {
public:
  explicit CPostNames(std::unique_ptr<PostNamesModel> model);
  PostNamesModel &Model() { return *model_; }
  bool OnInitPage() override;
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

private:
  void show();
  std::unique_ptr<PostNamesModel> model_;
  wxListBox *list_ = nullptr;
  wxTextCtrl *shown_ = nullptr, *output_ = nullptr;
  wxCheckBox *doNotShow_ = nullptr;
};

class CPostOptionsPage : public CPropertyPage {
public:
  explicit CPostOptionsPage(const PostOptionsModel &model);
  PostOptionsModel &Model() { return model_; }
  bool OnInitPage() override;
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

private:
  PostOptionsModel model_;
  wxTextCtrl *folder_ = nullptr, *viewer_ = nullptr;
};

// The Reverse Post parameter page: controls made in code, numbers refused as the framework
// refuses them ("Please enter a number.").
class CRevPostParams : public CPropertyPage {
public:
  explicit CRevPostParams(const RevPostValues &values);
  RevPostValues &Values() { return values_; }
  bool OnInitPage() override;
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

private:
  RevPostValues values_;
  wxTextCtrl *intol_ = nullptr, *outol_ = nullptr, *stock_ = nullptr, *file_ = nullptr;
  wxCheckBox *project_ = nullptr;
};

struct MopModalPages;
// The Reverse Post sheet (modal, Generate and Save) on the manager's pages: the parameter page
// edits their milling cut block; the entry and exit values pass through. The button, as
// MopSheets::RunModal answers.
int RunRevPostSheet(const char *caption, int helpId, MopModalPages *pages);

class CPostSelectPage : public CPropertyPage {
public:
  explicit CPostSelectPage(std::unique_ptr<PostSelectModel> model);
  PostSelectModel &Model() { return *model_; }
  bool OnInitPage() override;

private:
  void show();
  std::unique_ptr<PostSelectModel> model_;
  wxListBox *list_ = nullptr;
  wxTextCtrl *folder_ = nullptr, *name_ = nullptr;
};
