// ZQPostGen: the post definition editor. A definition file named on the command line opens in the
// editor sheet; otherwise the user picks one.
#include "post/ZQPostGen/PpgSheetModel.h"
#include "post/ZQPostGen/PpgStrings.h"
#include "post/ZQPostGen/wx/PPGPropertySheet.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <filesystem>

namespace {

// The definition to edit: the argument when it is a file, else one picked in the argument's folder.
std::string definitionToEdit(const std::string &argument) {
  std::error_code ec;
  if (!argument.empty() && std::filesystem::is_regular_file(argument, ec)) return argument;
  const wxString folder = std::filesystem::is_directory(argument, ec) ? wxString::FromUTF8(argument) : wxString();
  // The filter's trailing "||" ends the list in other toolkits; wx wants none.
  wxString filter = wxString::FromUTF8(PpgString(118));
  while (filter.EndsWith("|")) filter.RemoveLast();
  wxFileDialog dialog(nullptr, wxString::FromUTF8(PpgString(120)), folder, wxString(), filter,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

}  // namespace

class CPostGenApp : public wxApp {
 public:
  bool OnInit() override {
    SetAppName("ZQPostGen");
    PpgLoadResources();
    PpgEnableHelpBooks();
    const std::string path = definitionToEdit(argc > 1 ? argv[1].utf8_string() : std::string());
    if (path.empty()) return false;
    const std::string problem = PpgStartupMessage(path);
    if (!problem.empty()) {
      wxMessageBox(wxString::FromUTF8(problem), wxString::FromUTF8(PpgString(102)), wxOK);
      return false;
    }
    auto *sheet = new CPPGPropertySheet();
    if (sheet->Create(nullptr, PpgString(102) + wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string())) {
      sheet->model().path = path;
      if (sheet->model().LoadFile(sheet)) {
        sheet->model().PostToPages();
        SetTopWindow(sheet);
        sheet->ShowModal();
      }
    }
    sheet->Destroy();
    // The program ends with the sheet.
    return false;
  }
};

wxIMPLEMENT_APP(CPostGenApp);
