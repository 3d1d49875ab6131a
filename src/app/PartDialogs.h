#pragma once
// The small dialogs of the document: the part-open dialog (a file dialog with the two overwrite
// check boxes below its list), the folder chooser and the colour chooser with a caption of its
// own. What they decide is plain data (DocFileChoice); these classes only show it.

#include <string>

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/panel.h>

struct DocFileChoice;
class wxCheckBox;

// Check box ids of the part-open dialog.
enum : int {
  PARTOPEN_OVERWRITE_GEOMETRY = 1000,
  PARTOPEN_OVERWRITE_OPERATIONS = 1002,
};

// A wx wildcard from a filter string ("description|pattern|...||"): the closing empty pair is
// dropped and the blanks around each pattern go.
wxString PartDialogsWildcard(const std::string &filter);

// The file-open dialog of the Open command. The caller sets the two members before ShowModal and
// reads them after; a click on a check box toggles its member.
class CPartOpenDlg : public wxFileDialog {
public:
  CPartOpenDlg(wxWindow *parent, const wxString &defaultExtension, const wxString &fileName, long style,
               const wxString &filter);
  ~CPartOpenDlg() override;

  int m_overwriteGeometry = 1;
  int m_overwriteOperations = 1;

  // The document's request in (folder, filter, check boxes) and the answer out (path, filter,
  // check boxes).
  void Take(const DocFileChoice &choice);
  void Give(DocFileChoice *choice) const;

  // The panel of the two check boxes, made by the file dialog under the shown dialog.
  static wxWindow *CreateBoxes(wxWindow *parent);
  // The dialog whose boxes are being made (the one shown last).
  static CPartOpenDlg *Current();

private:
  static CPartOpenDlg *current_;
};

// The panel of the two check boxes: shows the dialog's members and writes each click back.
class PartOpenBoxes : public wxPanel {
public:
  PartOpenBoxes(wxWindow *parent, CPartOpenDlg *dialog);
  wxCheckBox *Geometry() const { return geometry_; }
  wxCheckBox *Operations() const { return operations_; }
  void ShowStates();

private:
  CPartOpenDlg *dialog_;
  wxCheckBox *geometry_ = nullptr;
  wxCheckBox *operations_ = nullptr;
};

// The folder chooser: the chosen folder goes into the caller's string on OK.
class CFolderDialog {
public:
  CFolderDialog(wxWindow *parent, std::string *folder, const std::string &start);
  int ShowModal();
  wxDirDialog &Dialog() { return dialog_; }

private:
  std::string *folder_;
  wxDirDialog dialog_;
};

// The colour chooser with a caption of its own (empty: the standard title).
class CKeltColorDialog : public wxColourDialog {
public:
  CKeltColorDialog(wxWindow *parent, unsigned long colour);
  std::string m_caption;
  int ShowModal() override;
  // The title the dialog takes when shown.
  void ApplyCaption();
  unsigned long GetColorRef() const;
};

// The document's default file dialog and folder chooser: false on Cancel.
bool PartDialogsChooseFile(DocFileChoice *choice);
bool PartDialogsChooseFolder(const std::string &start, std::string *folder);
