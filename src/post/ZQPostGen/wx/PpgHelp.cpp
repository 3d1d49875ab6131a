/*
 * Finds the help book for the user's language beside the program and shows its topics in a help
 * window, which is kept between calls while the book stays the same.
 */
#include "post/ZQPostGen/wx/PpgHelp.h"

#include "post/ZQPostGen/PpgSheetModel.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/stdpaths.h>
#include <wx/uilocale.h>

void PpgEnableHelpBooks() {
  static bool added = false;
  if (added) return;
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  added = true;
}

// "en_US" gives "EN" + "U" = "ENU"; a name without a region gets "U", so "de" gives "DEU". A name
// shorter than two letters, such as "C", falls back to "ENU".
std::string PpgLanguageAbbreviation() {
  const wxString name = wxUILocale::GetCurrent().GetName();
  wxString lang = name.Left(2).Upper(), region = name.Mid(3, 1).Upper();
  if (lang.size() != 2) return "ENU";
  return (lang + (region.empty() ? wxString("U") : region)).utf8_string();
}

std::string PpgProgramHelpFile() {
  const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  return PpgHelpFileIn(program.GetPath().utf8_string(), PpgLanguageAbbreviation());
}

PpgHtmlHelp::PpgHtmlHelp() = default;
PpgHtmlHelp::~PpgHtmlHelp() = default;

bool PpgHtmlHelp::ShowTopic(const std::string &book, int topic) {
  if (book.empty() || !wxFileName::FileExists(wxString::FromUTF8(book))) return false;
  PpgEnableHelpBooks();
  if (!controller_ || book != book_) {
    controller_ = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
    if (!controller_->AddBook(wxFileName(wxString::FromUTF8(book)))) {
      // Dropping the controller makes the next call try the book again instead of displaying an
      // empty one.
      controller_.reset();
      return false;
    }
    book_ = book;
  }
  return controller_->Display(topic);
}
