// ZQPostGen: the post definition editor. A definition file named on the command line opens in the
// editor sheet; a folder (or nothing) opens the list of the folder's definitions.
#include "post/ZQPostGen/PostListModel.h"
#include "post/ZQPostGen/PpgSheetModel.h"
#include "post/ZQPostGen/PpgStrings.h"
#include "post/ZQPostGen/wx/PPGPropertySheet.h"
#include "post/ZQPostGen/wx/PostListDlg.h"
#include "post/ZQPostGen/wx/VariableListDlg.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

class CPostGenApp : public wxApp {
 public:
  bool OnInit() override {
    SetAppName("ZQPostGen");
    // The user's language: a "ZQPostGen" catalogue under locale/ beside the program, when there is
    // one, translates the templates' texts; without one the built-in texts stay.
    const wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder + "/locale");
    auto *translations = new wxTranslations();
    translations->SetLanguage(wxLANGUAGE_DEFAULT);
    translations->AddCatalog("ZQPostGen");
    wxTranslations::Set(translations);
    PpgLoadResources();
    PpgEnableHelpBooks();
    const PostGenStart start = PostGenStartFor(argc > 1 ? argv[1].utf8_string() : std::string());
    if (start.kind == PostGenStart::Refuse) {
      wxMessageBox(wxString::FromUTF8(start.message), wxString::FromUTF8(PpgString(102)), wxOK);
    } else if (start.kind == PostGenStart::List) {
      auto *list = new CPostListDlg();
      if (list->Create(nullptr, start.path)) {
        SetTopWindow(list);
        list->ShowModal();
      }
      list->Destroy();
    } else {
      auto *sheet = new CPPGPropertySheet();
      const std::string name = wxFileName(wxString::FromUTF8(start.path)).GetFullName().utf8_string();
      if (sheet->Create(nullptr, PpgString(102) + name)) {
        sheet->model().path = start.path;
        if (sheet->model().LoadFile(sheet)) {
          sheet->model().PostToPages();
          SetTopWindow(sheet);
          sheet->ShowModal();
        }
      }
      sheet->Destroy();
    }
    // The program ends with its dialog.
    return false;
  }
};

wxIMPLEMENT_APP(CPostGenApp);
