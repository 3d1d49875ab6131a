#pragma once
// The milling tool page (CCutTool), opened by no command: the names of a list of milling tools and
// the sizes of the selected one. A thin page over CutToolPageModel.

#include <map>
#include <vector>

#include "app/ChildPropertyPage.h"
#include "dialogs/TurnToolInfo.h"

class wxListBox;
class wxStaticText;

class CCutTool : public CPropertyPage {
public:
  explicit CCutTool(const std::vector<const ToolRef *> &millingTools);
  CutToolPageModel &Model() { return model_; }
  bool OnInitPage() override;
  wxListBox *List() const { return list_; }
  // The list's selection changed.
  void ShowSelected();

private:
  CutToolPageModel model_;
  wxListBox *list_ = nullptr;
  std::map<int, wxStaticText *> texts_;
};
