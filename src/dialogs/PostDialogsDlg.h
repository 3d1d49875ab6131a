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
