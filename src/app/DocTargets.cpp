/*
 * Forwards the requests of the region and surface commands to the document's settings, layers and
 * views, or to a wx dialog. Texts, paths and filters are UTF-8 in std::string and become wxString
 * only at the wx call. Both file dialogs pass their filter through WxFilterOf and write *path only
 * after OK. The two layer methods gather ImportedLayer records from untyped pointer lists and end
 * in addMissingLayers, which merges the new ones into the document's list.
 */
#include "app/DocTargets.h"

#include <vector>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/AppServices.h"
#include "app/keltDoc1.h"
#include "import/ImportedAttributes.h"
#include "model/CLayer.h"
#include "model/ModelHost.h"

namespace {

std::string trimmed(const std::string &text) {
  // Blanks are spaces only; tabs stay. Text without any other character must return early, because
  // substr would throw on npos. "  *.dxf " has its first kept character at 2 and its last at 6, so
  // 5 characters are taken.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Layers for the names that the list does not hold yet (visible, selectable, imported).
void addMissingLayers(CLayerList *layers, const std::vector<ImportedLayer> &wanted) {
  LayerVector made;
  layers->AddImportedLayers(wanted.data(), int(wanted.size()), &made);
  if (!made.empty()) layers->Merge(false, &made);
}

} // namespace

// Splits at the bars, trims each part and joins them again: "DXF | *.dxf||" gives "DXF", "*.dxf"
// and two empty parts, and comes out as "DXF|*.dxf". Only empty parts at the end go; one in the
// middle stays, so texts and patterns keep their pairing.
std::string CDocTargetDocument::WxFilterOf(const std::string &filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    parts.push_back(trimmed(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "|") + parts[i];
  return out;
}

void CDocTargetDocument::SetHideRegions(int hide) { doc_->Settings().hideRegions = hide; }

void CDocTargetDocument::SetHidePart(int hide) { doc_->Settings().hidePart = hide; }

bool CDocTargetDocument::AskOpenPath(const std::string &filter, int filterIndex, const std::string &folder,
                                     std::string *path) {
  wxFileDialog dialog(nullptr, wxFileSelectorPromptStr, wxString::FromUTF8(folder), wxEmptyString,
                      wxString::FromUTF8(WxFilterOf(filter)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // The callers count filters from 1 and wx from 0, so 3 becomes 2; zero or less selects the first
  // filter.
  dialog.SetFilterIndex(filterIndex > 0 ? filterIndex - 1 : 0);
  if (dialog.ShowModal() != wxID_OK) return false;
  *path = dialog.GetPath().utf8_string();
  return true;
}

bool CDocTargetDocument::AskSavePath(const std::string &filter, const std::string &defaultExtension,
                                     const std::string &fileName, std::string *path) {
  wxFileDialog dialog(nullptr, wxFileSelectorPromptStr, wxEmptyString, wxString::FromUTF8(fileName),
                      wxString::FromUTF8(WxFilterOf(filter)), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return false;
  std::string chosen = dialog.GetPath().utf8_string();
  // The dot is looked for from the last slash on, so one in a folder name does not count as an
  // extension: "/jobs.old/part" with "nc" becomes "/jobs.old/part.nc", while "/jobs/part.v2"
  // stays. The default extension comes without its dot.
  const size_t slash = chosen.find_last_of('/');
  if (chosen.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
    chosen += "." + defaultExtension;
  }
  *path = chosen;
  return true;
}

// An icon that is neither error nor warning shows as information. An empty title becomes the
// application's display name, or stays empty when no wx application exists.
void CDocTargetDocument::ShowMessage(const std::string &text, const std::string &title, int icon) {
  const long style = wxOK | (icon == MODEL_ICON_ERROR     ? wxICON_ERROR
                             : icon == MODEL_ICON_WARNING ? wxICON_WARNING
                                                          : wxICON_INFORMATION);
  wxMessageBox(wxString::FromUTF8(text), title.empty() ? wxString(wxTheApp ? wxTheApp->GetAppDisplayName() : "")
                                                       : wxString::FromUTF8(title),
               style);
}

void CDocTargetDocument::BeginWaitCursor() { wxBeginBusyCursor(); }

void CDocTargetDocument::EndWaitCursor() {
  // wx counts nested busy cursors and asserts on an end without a begin, so an unmatched call is
  // dropped here.
  if (wxIsBusy()) wxEndBusyCursor();
}

// Settings other than 1 count as 0, so the result can index partTol in ImportTolerance.
int CDocTargetDocument::UnitSystem() const { return doc_->Settings().modelUnits == 1 ? 1 : 0; }

double CDocTargetDocument::ImportTolerance() const { return doc_->Settings().partTol[UnitSystem()]; }

std::string CDocTargetDocument::ProgramFolder() const { return AppProgramFolder(); }

// The entries must be ImportedObjectAttributes, as the cast checks nothing. Null records and those
// without a layer name are skipped. Each remaining record adds an entry, so a name shared by
// several curves is passed on several times.
void CDocTargetDocument::CreateLevelLayers(CurveSet * /*curves*/, PtrArray *attributes) {
  if (attributes == nullptr) return;
  std::vector<ImportedLayer> wanted;
  for (int i = 0; i < attributes->count; ++i) {
    const auto *record = static_cast<const ImportedObjectAttributes *>(attributes->data[i]);
    if (record == nullptr || record->layerName[0] == '\0') continue;
    ImportedLayer layer{};
    importedCopyName(layer.name, record->layerName);
    layer.red = record->red;
    layer.green = record->green;
    layer.blue = record->blue;
    layer.visible = 1;
    wanted.push_back(layer);
  }
  addMissingLayers(doc_->Layers(), wanted);
}

// Here the entries are ImportedLayer records already and are copied whole, with their own flags
// and without a test for an empty name.
void CDocTargetDocument::CreateLevelLayersForList(PtrArray *layers, PtrArray * /*attributes*/) {
  if (layers == nullptr) return;
  std::vector<ImportedLayer> wanted;
  for (int i = 0; i < layers->count; ++i) {
    if (const auto *record = static_cast<const ImportedLayer *>(layers->data[i])) wanted.push_back(*record);
  }
  addMissingLayers(doc_->Layers(), wanted);
}

void CDocTargetDocument::UpdateAllViews(int hint, void *payload) { doc_->UpdateViews(hint, payload); }
