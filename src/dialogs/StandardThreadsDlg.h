#pragma once
// The Standard Threads dialog (opened by no command): a thread type chosen in the combo box lists
// that type's rows of the standard-threads file, the first row selected.

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxChoice;
class wxListCtrl;

class CStandardThreadsDlg : public wxDialog {
public:
  // types: the combo box's entries (their index is the type number in the file); path: the file.
  CStandardThreadsDlg(wxWindow *parent, const std::vector<std::string> &types, const std::string &path);
  // The list for the type at `index` of the combo box; a file that cannot be opened shows
  // "Failed to load file!" and leaves the list empty.
  void SelectType(int index);
  wxListCtrl *List() const { return list_; }

private:
  std::string path_;
  wxChoice *type_ = nullptr;
  wxListCtrl *list_ = nullptr;
};
