#pragma once
// Printing in window tests without the print dialog.

#include <string>

#include <wx/cmndata.h>
#include <wx/dcps.h>
#include <wx/print.h>

namespace guitest {

// Prints a printout into a PostScript file page by page, as the print dialog would.
inline bool printToFile(wxPrintout *printout, const std::string &path) {
  wxPrintData data;
  data.SetPaperId(wxPAPER_A4);
  data.SetFilename(path);
  data.SetPrintMode(wxPRINT_MODE_FILE);
  wxPostScriptDC dc(data);
  if (!dc.IsOk()) return false;
  int w = 0, h = 0;
  dc.GetSize(&w, &h);
  printout->SetDC(&dc);
  printout->SetPageSizePixels(w, h);
  printout->OnPreparePrinting();
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout->GetPageInfo(&minPage, &maxPage, &from, &to);
  printout->OnBeginPrinting();
  if (!printout->OnBeginDocument(from, to)) return false;
  for (int p = from; p <= to && printout->HasPage(p); ++p) {
    dc.StartPage();
    printout->OnPrintPage(p);
    dc.EndPage();
  }
  printout->OnEndDocument();
  printout->OnEndPrinting();
  return true;
}

}  // namespace guitest
