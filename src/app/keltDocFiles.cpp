// The document's new, open, save, knowledge base and batch job, and the merge of imported
// geometry into the model.

#include "app/keltDoc1.h"

#include "app/AppServices.h"
#include "app/CommandRouting.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/DocFiles.h"
#include "app/GuiHost.h"
#include "app/JobParams.h"
#include "app/MainFrame.h"
#include "app/PartDialogs.h"
#include "core/TRI.h"
#include "core/array.h"
#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/ring.h"
#include "host/host.h"
#include "import/BrixBatchJob.h"
#include "import/DwgImport.h"
#include "import/HWIGESInterface.h"
#include "import/HWSTEPInterface.h"
#include "import/ImportedAttributes.h"
#include "import/RAWInterface.h"
#include "import/Rhino2Interface.h"
#include "import/STLInterface.h"
#include "import/VRMLInterface.h"
#include "machining/Machine.h"
#include "machining/ClsArc.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CCommandHistory.h"
#include "model/CCsys.h"
#include "model/CFileMan.h"
#include "model/CLayer.h"
#include "model/CPlaneMan.h"
#include "model/CRegionMan.h"
#include "model/CSelectionMan.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// The name a new part gets.
constexpr const char *kDefaultPartName = "Untitled";
// The side of the model that tells an inch part from a millimetre part.
constexpr double kUnitGuessSide = 32.0;
// The units of a merged file that carries none: the model keeps its own and guesses by size.
constexpr int kNoFileUnits = -1;
// The value room of a batch-job key.
constexpr std::size_t kJobValueRoom = 1024;

// The wait cursor over a load or save; nothing without a running program.
class WaitCursor {
public:
  // Remembers whether this object started the busy cursor, so the destructor ends only what was
  // begun here. wxWidgets counts nested busy cursors, so an open that passes through several
  // loaders, each with its own WaitCursor, keeps the cursor until the outermost one goes.
  WaitCursor() : shown_(wxTheApp != nullptr) {
    if (shown_) wxBeginBusyCursor();
  }
  ~WaitCursor() {
    if (shown_ && wxIsBusy()) wxEndBusyCursor();
  }
  // A copy would end the same busy cursor twice, hence no copying or assignment.
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;

private:
  bool shown_;
};

// Null without a running program and also when the top window is of another class, so callers test
// the result before they use the frame.
CMainFrame *mainFrame() {
  return wxTheApp ? dynamic_cast<CMainFrame *>(wxTheApp->GetTopWindow()) : nullptr;
}

// An existing set is not enough: the mesh ring must hold at least one mesh. A null set counts as
// empty, which lets the loaders and the merge pass whatever a reader left.
bool meshesIn(const GeomSet *set) { return set && set->meshes && ringCount(set->meshes) > 0; }
bool tracesIn(const CurveSet *set) { return set && set->traces; }

// What a part-file read hands out; everything not taken is freed at the end.
struct PartRead {
  // -1 stands until the file's units are read. It equals kNoFileUnits, so a replacing open of a
  // file without units falls into the guess by size.
  int units = -1;
  std::unique_ptr<PartViewBody> view;
  std::unique_ptr<CPlaneGrid> plane;
  CsysVector csys;
  LayerVector layers;
  ObjectList curves, surfaces;
  // Raw pointers owned by this struct until someone takes them. The taker must leave null behind,
  // or the destructor frees an object the document now uses.
  Stock *stock = nullptr;
  HolderVector holders;
  ToolVector tools;
  MopList *operations = nullptr;
  MachineDef *machine = nullptr;
  std::vector<int> skipped;

  // Runs on every return of a reading method, so the early returns after a failed or refused read
  // need no cleanup of their own. Whatever was taken has to be gone from the lists or nulled by
  // then.
  ~PartRead() {
    // Operations first: they refer to the tools and curves.
    mopListFree(&operations);
    // The lists hold base pointers. Each is cast back to the class its list stands for, so
    // surfaces and curves must never be mixed in one list.
    for (MObject *o : surfaces) delete static_cast<MSurface *>(o);
    for (MObject *o : curves) delete static_cast<MCurve *>(o);
    stockFree(&stock);
    MachineFree(&machine);
  }
};

int operationCount(const MopList *list) { return list ? ringCount(list) : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Asking the user

int CKeltDoc::Ask(int stringId, long style, const std::string &argument) {
  // Only the first %1 of the text is replaced, and the inserted argument is not searched again, so
  // a file name that itself contains %1 is harmless. A text without the mark ignores the argument.
  std::string text = AppString(stringId);
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, argument);
  return messageBox ? messageBox(text, style) : AppMessageBox(text, style);
}

bool CKeltDoc::ChooseSaveFile(const char *extension, const std::string &name, const char *filter,
                              const std::string &folder, std::string *path) {
  DocFileChoice choice;
  choice.save = true;
  choice.defaultExtension = extension;
  choice.fileName = name;
  choice.filter = filter;
  choice.initialFolder = folder;
  const bool chosen = chooseFile ? chooseFile(&choice) : PartDialogsChooseFile(&choice);
  // A dialog that was confirmed with an empty path counts as cancelled, and *path is then left as
  // the caller had it.
  if (!chosen || choice.path.empty()) return false;
  *path = choice.path;
  return true;
}

void CKeltDoc::AddToRecent(const std::string &path) {
  if (path.empty()) return;
  // Removing the path before inserting it keeps each entry once and moves a reopened file to the
  // front. With the list a, b, c, adding c gives c, a, b. This also makes it harmless that one
  // open may add the same path twice, in the finishing step and again in the caller.
  recentFiles_.erase(std::remove(recentFiles_.begin(), recentFiles_.end(), path), recentFiles_.end());
  recentFiles_.insert(recentFiles_.begin(), path);
  if (wxDocManager *manager = GetDocumentManager()) manager->AddFileToHistory(wxString::FromUTF8(path));
}

// Has to run after ResetPart, which clears the part name. The path becomes the part's path even
// for an imported file, and OnSavePartFile later decides by its extension.
void CKeltDoc::TakePartName(const std::string &path) {
  SetTitle(wxString::FromUTF8(DocPathFileName(path)));
  partPath_ = path;
  partName_ = DocPathTitle(path);
}

// ---------------------------------------------------------------------------------------------
// Stamps, reset, new

int CKeltDoc::GetLatestChangeStamp() const {
  int latest = std::max(db_->m_stamp, -1);
  latest = std::max(latest, mopMan_->GetLatestChangeStamp());
  latest = std::max(latest, CToolMan::GetNewestToolStamp(tools_->m_tools));
  latest = std::max(latest, CToolMan::GetNewestStamp(tools_->m_holders));
  if (const Stock *stock = stockCommands_->GetStock()) latest = std::max(latest, int(stock->stamp));
  return latest;
}

bool CKeltDoc::IsModified() const {
  // A saved stamp of -1 means there is no state to compare with, so nothing counts as modified.
  // Otherwise a strictly newer stamp is needed: saved at 41 with a tool stamped 45 is modified,
  // and after a save sets 45 it no longer is.
  return savedChangeStamp_ != -1 && savedChangeStamp_ < GetLatestChangeStamp();
}

bool CKeltDoc::OnSaveModified() {
  // Cleared first, because SaveIfModified may return without asking, and a No left from an earlier
  // question would then discard changes nobody was asked about.
  lastSaveAnswer_ = 0;
  if (SaveIfModified() != 1) return false;
  // The framework asks on each of its close steps: No discards the changes once.
  if (lastSaveAnswer_ == wxID_NO) savedChangeStamp_ = GetLatestChangeStamp();
  return true;
}

// Returns 0 only when the user cancels; 1 lets the caller go on, whether nothing had changed, the
// user said No, or the save dialog was run. Callers must stop on anything but 1 before they touch
// the model.
int CKeltDoc::SaveIfModified() {
  if (savedChangeStamp_ == -1) return 1;
  if (savedChangeStamp_ < GetLatestChangeStamp()) {
    const std::string name = DocSaveQuestionName(partName_, partPath_, kDefaultPartName);
    const int answer = Ask(62194, wxYES_NO | wxCANCEL | wxICON_QUESTION, name);
    lastSaveAnswer_ = answer;
    if (answer == wxID_CANCEL) return 0;
    if (answer == wxID_YES) OnSaveAs();
  }
  return 1;
}

void CKeltDoc::FreeStock() { stockCommands_->FreeStock(); }

Stock *CKeltDoc::PartStock() const { return stockCommands_->GetStock(); }

// Clears what belongs to the current part but not the model's objects: stock, simulation state,
// selection and the operation manager's part state. Tools go only with dropTools. As it frees the
// stock and clears the name, stock and name of a newly opened part must be set after this call.
void CKeltDoc::ResetPart(int dropTools) {
  partName_.clear();
  FreeStock();
  stockCommands_->ResetPart();
  db_->DeselectAllCurves();
  db_->DeselectAllSurfaces();
  // Closes the operation sheets before anything they show goes.
  mopMan_->ClearForNewPart(dropTools);
  if (dropTools) {
    // Handing over an empty list replaces the current tools with none.
    ToolVector none;
    tools_->SetTools(&none);
  }
  const int metric = settings_.modelUnits == 1 ? 1 : 0;
  // The tolerances depend on the unit system, so modelUnits must already hold the new value when
  // the reset runs; SetModelUnits sets it first for this reason.
  bsInitTolerances(metric);
  ClsArcFitParams arcFit{};
  clsGetArcFitDefaults(metric, &arcFit);
  if (mainFrame()) selection_->SetMode(2);
  WriteLogLine("Loding New Part         ***********************************");
}

void CKeltDoc::SetModelUnits(int units) {
  // Anything but 1 is taken as inch. The methods shown here change the unit flag and the settings
  // that follow from it, and do not scale the coordinates of the objects.
  settings_.modelUnits = units == 1 ? 1 : 0;
  context_.millimetre = settings_.modelUnits == 1;
  ResetPart(0);
}

void CKeltDoc::OnNewPartFile() {
  WaitCursor wait;
  // The question comes before any change, so Cancel leaves the part as it was.
  if (SaveIfModified() != 1) return;
  // Sheets and selection refer to objects of the old part. They are let go, and the views told by
  // hints 34 and 33, while those objects still exist.
  mopMan_->CloseSheets();
  db_->DeselectAllSurfaces();
  db_->DeselectAllCurves();
  UpdateViews(34);
  UpdateViews(33);
  // The history's commands hold removed objects: they go before the model is emptied.
  history_->ClearDone();
  history_->ClearUndone();
  db_->ClearAll(true);
  db_->m_stamp = TRINextStamp();
  ResetPart(1);
  SetTitle(kDefaultPartName);
  // Set after ResetPart, which empties the name. The path is emptied too, so a later Save has no
  // file to write over and goes to the save dialog.
  partName_ = kDefaultPartName;
  partPath_.clear();
  // Taken after every other stamp of the new part, so the empty part counts as unmodified until
  // something is edited.
  savedChangeStamp_ = TRINextStamp();
  UpdateViews(6);
}

// ---------------------------------------------------------------------------------------------
// Open

int CKeltDoc::OpenFileByExtension(const std::string &path, int addToRecent) {
  WaitCursor wait;
  int code = 0;
  const int loader = DocLoaderOfExtension(DocPathExtension(path), false, &code);
  if (loader == DOC_LOAD_NONE) {
    ShowErrorCode(-29);
    return -29;
  }
  settings_.lastPartCommand = code;
  // The finishing steps add to the recent list by themselves. This flag holds them back when the
  // caller does not want the path listed, and the former value is put back after the load whatever
  // its status, so that later opens are not affected.
  const bool recent = recentAllowed_;
  recentAllowed_ = addToRecent != 0;
  const int status = OpenWithLoader(loader, path);
  recentAllowed_ = recent;
  if (status == 0 && addToRecent) AddToRecent(path);
  return status;
}

int CKeltDoc::OpenWithLoader(int loader, const std::string &path) {
  switch (loader) {
  case DOC_LOAD_NATIVE: return OpenNativePart(path);
  case DOC_LOAD_IGES: return OpenIGES(path, "igs");
  case DOC_LOAD_VDA: return OpenIGES(path, "vda");
  case DOC_LOAD_STEP: return OpenSTEP(path);
  case DOC_LOAD_STL: return OpenSTL(path);
  case DOC_LOAD_RAW: return OpenRAW(path);
  case DOC_LOAD_3DM: return Open3DM(path);
  case DOC_LOAD_3DM_MESHES: return Open3DMMeshes(path);
  case DOC_LOAD_DXF_DWG: return OpenDXFDWG(path);
  case DOC_LOAD_VRML: return OpenVRML(path);
  default: ShowErrorCode(-29); return -29;
  }
}

bool CKeltDoc::OnOpenDocument(const wxString &path) {
  // The user may cancel here; false then tells the framework that the document was not opened.
  if (SaveIfModified() != 1) return false;
  // An open through the framework has no check boxes, so it always replaces geometry and
  // operations, whatever an earlier open had chosen.
  overwriteGeometry_ = 1;
  overwriteOperations_ = 1;
  const int status = OpenFileByExtension(path.utf8_string(), 1);
  if (status == -29) return false;
  // The stamp is newer than those the load gave out, so a part just opened is not reported as
  // modified.
  savedChangeStamp_ = TRINextStamp();
  return true;
}

void CKeltDoc::OnOpenPartFile() {
  DocFileChoice choice;
  choice.filter = DocOpenFilter();
  choice.initialFolder = settings_.partsFolder;
  choice.filterIndex = DocOpenFilterIndex(settings_.lastPartCommand);
  choice.overwriteBoxes = true;
  choice.overwriteGeometry = 1;
  choice.overwriteOperations = 1;
  const bool chosen = chooseFile ? chooseFile(&choice) : PartDialogsChooseFile(&choice);
  if (!chosen || choice.path.empty()) return;
  WaitCursor wait;
  // Asked after the file is chosen but before the overwrite flags and the folder change, so a
  // Cancel at either point leaves the settings untouched.
  if (SaveIfModified() != 1) return;
  overwriteGeometry_ = choice.overwriteGeometry ? 1 : 0;
  overwriteOperations_ = choice.overwriteOperations ? 1 : 0;
  settings_.partsFolder = DocPathFolder(choice.path);
  int code = 0;
  // The extension alone does not settle the loader: with the mesh filter selected, a file can be
  // sent to the mesh form of its reader. The returned code is remembered, so that the next dialog
  // starts on the same filter.
  const int loader =
      DocLoaderOfExtension(DocPathExtension(choice.path), choice.filterIndex == kDocMeshFilterIndex, &code);
  if (loader == DOC_LOAD_NONE) {
    ShowErrorCode(-29);
    return;
  }
  settings_.lastPartCommand = code;
  if (OpenWithLoader(loader, choice.path) != 0) return;
  // Reached only after a load with status 0, so a failed open does not give the document a new
  // file name.
  SetFilename(wxString::FromUTF8(choice.path), true);
  AddToRecent(choice.path);
}

// Reads the whole file into a local PartRead first and hands the pieces to the managers only once
// the status, the contents and the units are accepted. Until then the current part is unchanged,
// and the local struct frees the rest at each return.
int CKeltDoc::OpenNativePart(const std::string &path) {
  WaitCursor wait;
  PartRead read;
  PartFileOutputs out;
  out.units = &read.units;
  // The camera is read only when the geometry is replaced. In a merge read.view stays null, and
  // ApplyViewSection then lets the view fit the combined model.
  if (overwriteGeometry_) {
    out.view = &read.view;
    out.newView = [] { return CKeltDoc::NewViewSection(); };
  }
  out.plane = &read.plane;
  out.csys = &read.csys;
  out.layers = &read.layers;
  out.curves = &read.curves;
  out.surfaces = &read.surfaces;
  out.database = db_.get();
  out.stock = &read.stock;
  out.holders = &read.holders;
  out.tools = &read.tools;
  out.machine = &read.machine;
  out.operations = &read.operations;
  out.operationsReader = mopMan_.get();
  out.operationsFlag = 1;
  out.skipped = &read.skipped;
  const int status = CFileMan(nullptr).OpenPartFile(path.c_str(), out);
  if (status != 0) {
    ShowErrorCode(status);
    return status;
  }
  CFileMan::WarnSkippedSections(read.skipped);
  // Holders, stock, machine, plane or view alone do not make a part: without coordinate systems,
  // layers, objects, tools or operations the file is reported as empty with -56.
  if (read.csys.empty() && read.layers.empty() && read.curves.empty() && read.surfaces.empty() &&
      read.tools.empty() && operationCount(read.operations) == 0) {
    Ask(62197, wxOK | wxCANCEL | wxICON_WARNING);
    return -56;
  }
  // A unit mismatch is refused before anything of the file is taken.
  if (!overwriteGeometry_ && read.units != settings_.modelUnits) {
    Ask(62036, wxOK | wxICON_ERROR);
    return -500;
  }
  if (CMainFrame *frame = mainFrame()) frame->ForgetSavedLayerFlags();
  // Copied by value, so read still owns and frees its own record.
  if (read.machine) machine_ = *read.machine;
  if (read.plane) planes_->SetPlane(read.plane.get());
  csys_->Merge(overwriteGeometry_ != 0, &read.csys);
  // Must come before stock, tools and operations are handed over: its finishing step resets the
  // part, which frees the stock and clears the operation manager. Taken earlier, the file's own
  // data would be lost again.
  if (AddPartFileGeometry(read.units, path, &read.curves, &read.surfaces, &read.layers) != 0) return -500;
  stockCommands_->TakeStock(read.stock);
  // The stock commands own it now; without this the destructor of read would free it a second
  // time.
  read.stock = nullptr;
  // The tools go in before the operations that refer to them, in both branches. Replacing also
  // closes the sheets first, because they show the operations and tools about to go.
  if (overwriteOperations_) {
    mopMan_->CloseSheets();
    tools_->SetToolData(&read.holders);
    tools_->SetTools(&read.tools);
    mopMan_->ReplaceOperationList(&read.operations);
  } else {
    tools_->AppendToolData(&read.holders);
    tools_->AppendTools(&read.tools);
    mopMan_->AppendOperationList(&read.operations);
  }
  // The objects bring their stamps from the file. The counter is set to the newest of them, so
  // that stamps given to later edits carry on from there and compare as newer.
  TRISetStampCounter(GetLatestChangeStamp());
  ApplyViewSection(std::move(read.view));
  return 0;
}

int CKeltDoc::OpenSTL(const std::string &path) {
  WaitCursor wait;
  int type = -1;
  // The file type picks the reader: 0 is the text form, 1 the binary form. Any other value is
  // refused with -501 before memory is allocated.
  int status = STLInterfaceGetFileType(path.c_str(), &type);
  if (status != 0) {
    ShowErrorCode(status);
    return status;
  }
  GeomSet *geometry = nullptr;
  if (type == 0) {
    status = STLInterfaceReadAscii(path.c_str(), &geometry);
  } else if (type == 1) {
    status = STLInterfaceReadBinary(path.c_str(), &geometry);
  } else {
    Ask(62011, wxOK | wxICON_ERROR);
    return -501;
  }
  if (status != 0) {
    geomFree(&geometry);
    ShowErrorCode(status);
    return status;
  }
  // A reader can succeed and still find no triangles. That is refused here, because a replacing
  // merge would otherwise empty the model for nothing.
  if (!meshesIn(geometry)) {
    geomFree(&geometry);
    Ask(62011, wxOK | wxICON_ERROR);
    return -501;
  }
  AddImportedGeometry(path, geometry, nullptr, nullptr, nullptr, nullptr);
  // The merge takes the meshes out of the set; the set itself stays with the caller and is freed
  // here.
  geomFree(&geometry);
  UpdateViews(6);
  return 0;
}

namespace {

// The mesh readers without units: RAW and VRML.
int readMeshFile(int (*reader)(const char *, GeomSet **), const std::string &path, GeomSet **out) {
  const int status = reader(path.c_str(), out);
  if (status != 0 || !meshesIn(*out)) {
    geomFree(out);
    ShowErrorCode(-56);
    return -56;
  }
  return 0;
}

}  // namespace

int CKeltDoc::OpenRAW(const std::string &path) {
  WaitCursor wait;
  GeomSet *geometry = nullptr;
  if (const int status = readMeshFile(RAWInterfaceReadFile, path, &geometry)) return status;
  AddImportedGeometry(path, geometry, nullptr, nullptr, nullptr, nullptr);
  geomFree(&geometry);
  UpdateViews(6);
  return 0;
}

int CKeltDoc::OpenVRML(const std::string &path) {
  WaitCursor wait;
  GeomSet *geometry = nullptr;
  if (const int status = readMeshFile(VRMLInterfaceReadFile, path, &geometry)) return status;
  AddImportedGeometry(path, geometry, nullptr, nullptr, nullptr, nullptr);
  geomFree(&geometry);
  UpdateViews(6);
  return 0;
}

namespace {

// The layer list of an import, freed with its records.
struct ImportLayers {
  PtrArray *layers = nullptr;
  // The list exists from construction and is freed with its records at the end of the scope, on
  // early returns too. The merge copies the records, so nothing in the model points into this list
  // afterwards.
  ImportLayers() { arrayCreatePtr(10, 10, &layers); }
  ~ImportLayers() { CKeltDoc::FreeImportLists(nullptr, nullptr, layers); }
};

}  // namespace

int CKeltDoc::OpenIGES(const std::string &path, const char *kind) {
  (void)kind;   // VDA files go through the IGES reader as they are
  WaitCursor wait;
  const int metric = settings_.modelUnits == 1 ? 1 : 0;
  HWImport import;
  int readerStatus = 0;
  // The reader gets the model's unit system and that system's part tolerance, index 0 for inch and
  // 1 for millimetre.
  if (HWIGESInterfaceOpen(path.c_str(), metric, settings_.partTol[metric], &import, &readerStatus) != 0) {
    ShowErrorCode(-56);
    return -56;
  }
  // The curves' units win over the surfaces' here, with inch when neither set exists. The STEP
  // loader looks at the surfaces first and falls back to millimetre.
  const int units = import.curves ? import.curves->units : import.geometry ? import.geometry->units : 0;
  if (import.geometry) std::snprintf(import.geometry->name, sizeof import.geometry->name, "%s", path.c_str());
  ImportLayers layers;
  // Mind the argument order: this call takes the curve attributes first, while the merge call
  // below takes the surface attributes first. Both have the same type, so the compiler does not
  // notice a swap. The layers must be built before the merge reads them.
  CreateLevelLayers(import.curveAttributes, import.surfaceAttributes, layers.layers);
  AddImportedGeometryInUnits(units, path, import.geometry, import.curves, import.surfaceAttributes,
                             import.curveAttributes, layers.layers);
  HWInterfaceFreeImport(&import);
  UpdateViews(6);
  return 0;
}

int CKeltDoc::OpenSTEP(const std::string &path) {
  WaitCursor wait;
  const int metric = settings_.modelUnits == 1 ? 1 : 0;
  HWImport import;
  int readerStatus = 0;
  if (HWSTEPInterfaceOpen(path.c_str(), metric, settings_.partTol[metric], &import, &readerStatus) != 0) {
    ShowErrorCode(-56);
    return -56;
  }
  const int units = import.geometry ? import.geometry->units : import.curves ? import.curves->units : 1;
  ImportLayers layers;
  CreateLevelLayers(import.curveAttributes, import.surfaceAttributes, layers.layers);
  AddImportedGeometryInUnits(units, path, import.geometry, import.curves, import.surfaceAttributes,
                             import.curveAttributes, layers.layers);
  HWInterfaceFreeImport(&import);
  UpdateViews(6);
  return 0;
}

int CKeltDoc::Open3DMFile(const std::string &path, bool meshes) {
  WaitCursor wait;
  const int metric = settings_.modelUnits == 1 ? 1 : 0;
  Rhino2Import import;
  std::string message;
  const int status = Rhino2InterfaceOpen(path.c_str(), meshes ? RHINO_OPEN_MESHES : RHINO_OPEN_MODEL, metric,
                                         settings_.partTol[metric], &import, &message);
  if (status != 0) {
    ShowErrorCode(status);
    return status;
  }
  // The mesh form hands on the meshes only.
  AddImportedGeometryInUnits(import.units, path, import.geometry, meshes ? nullptr : import.curves,
                             import.surfaceAttributes, meshes ? nullptr : import.curveAttributes, import.layers);
  Rhino2InterfaceFreeImport(&import);
  UpdateViews(6);
  return 0;
}

int CKeltDoc::Open3DM(const std::string &path) { return Open3DMFile(path, false); }

int CKeltDoc::Open3DMMeshes(const std::string &path) { return Open3DMFile(path, true); }

int CKeltDoc::OpenDXFDWG(const std::string &path) {
  WaitCursor wait;
  // Millimetre unless the importer writes another value through the pointer it is given.
  int units = 1;
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  PtrArray *curveAttributes = nullptr, *geometryAttributes = nullptr;
  ImportLayers layers;
  arrayCreatePtr(100, 100, &curveAttributes);
  arrayCreatePtr(100, 100, &geometryAttributes);
  geomCreate(1, 0, &geometry);
  cvgeomCreate(1, 0, &curves);
  // Captures by reference, so it frees what the pointers hold when it is called, including sets
  // the importer replaced. The layer list is not among them because its own struct frees it.
  const auto freeAll = [&] {
    geomFree(&geometry);
    cvgeomFree(&curves);
    FreeImportLists(curveAttributes, geometryAttributes, nullptr);
  };
  int status = 0;
  {
    // The inner block ends the importer's life before the sets and lists it points to are examined
    // or freed.
    CDwgImporter importer(&units, settings_.partTol[1], &geometry, &curves, curveAttributes, geometryAttributes,
                          layers.layers);
    status = importer.ReadFile(path.c_str());
  }
  if (status != 0) {
    freeAll();
    ShowErrorCode(status);
    return status;
  }
  // An empty set is dropped so that the merge and the test below see null for "none". This relies
  // on the free functions clearing the pointer they are given.
  if (!meshesIn(geometry)) geomFree(&geometry);
  if (!tracesIn(curves)) cvgeomFree(&curves);
  if (!geometry && !curves) {
    freeAll();
    ShowErrorCode(-56);
    return -56;
  }
  if (geometry) geometry->units = units;
  if (curves) curves->units = units;
  CreateLevelLayersForList(curveAttributes, geometryAttributes, layers.layers);
  AddImportedGeometryInUnits(units, path, geometry, curves, geometryAttributes, curveAttributes, layers.layers);
  freeAll();
  UpdateViews(6);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Finishing steps

void CKeltDoc::AskUnitsBySize() {
  db_->RecomputeExtents();
  BBox box;
  db_->GetExtents(&box);
  // The longest side of the bounding box is compared with 32. An inch model of side 100 brings the
  // question whether it is millimetre, a millimetre model of side 10 the opposite one. Exactly 32
  // asks nothing, and only a Yes changes the units.
  const double side = std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
  if (settings_.modelUnits != 1 && side > kUnitGuessSide) {
    if (Ask(62017, wxYES_NO | wxICON_QUESTION) == wxID_YES) SetModelUnits(1);
  } else if (settings_.modelUnits == 1 && side < kUnitGuessSide) {
    if (Ask(62018, wxYES_NO | wxICON_QUESTION) == wxID_YES) SetModelUnits(0);
  }
}

// Refuses a merge in other units than the model's; drops the selection before the merge.
int CKeltDoc::StartImportMerge(int units) {
  // Only a merge into kept geometry can be refused: a replacing open adopts the file's units
  // instead. An inch model with overwrite off refuses a file of units 1; with overwrite on,
  // FinishImportMerge switches the model to millimetre.
  if (units != kNoFileUnits && !overwriteGeometry_ && units != settings_.modelUnits) {
    Ask(62036, wxOK | wxICON_ERROR);
    return 1;
  }
  db_->DeselectAllSurfaces();
  db_->DeselectAllCurves();
  UpdateViews(34);
  UpdateViews(33);
  return 0;
}

// After a merge: operations, units, the recent list and the part name follow the opened file.
void CKeltDoc::FinishImportMerge(int units, const std::string &path) {
  if (overwriteOperations_) mopMan_->ClearForNewPart(1);
  if (units == kNoFileUnits) {
    ResetPart(0);
    // Size says something about the units only when the model holds just the new file; in a merge
    // the older objects would count too. An empty model has no extents to judge by.
    if (overwriteGeometry_ && db_->GetObjectCount() > 0) AskUnitsBySize();
  } else if (units == settings_.modelUnits) {
    ResetPart(0);
  } else {
    // SetModelUnits resets the part itself, so this branch needs no ResetPart of its own.
    SetModelUnits(units);
  }
  if (recentAllowed_) AddToRecent(path);
  TakePartName(path);
}

void CKeltDoc::AddImportedGeometry(const std::string &path, GeomSet *geometry, CurveSet *curves,
                                   PtrArray *meshAttributes, PtrArray *curveAttributes, PtrArray *layers) {
  // The result needs no check: a merge without file units is never refused.
  StartImportMerge(kNoFileUnits);
  MergeImportedSets(overwriteGeometry_, overwriteOperations_, path, geometry, curves, meshAttributes, curveAttributes,
                    layers);
  FinishImportMerge(kNoFileUnits, path);
}

int CKeltDoc::AddImportedGeometryInUnits(int units, const std::string &path, GeomSet *geometry, CurveSet *curves,
                                         PtrArray *meshAttributes, PtrArray *curveAttributes, PtrArray *layers) {
  if (StartImportMerge(units) != 0) return 1;
  MergeImportedSets(overwriteGeometry_, overwriteOperations_, path, geometry, curves, meshAttributes, curveAttributes,
                    layers);
  FinishImportMerge(units, path);
  return 0;
}

int CKeltDoc::AddPartFileGeometry(int units, const std::string &path, ObjectList *curves, ObjectList *surfaces,
                                  LayerVector *layers) {
  if (StartImportMerge(units) != 0) return 1;
  MergeImportedObjects(overwriteGeometry_, overwriteOperations_, path, surfaces, curves, layers);
  FinishImportMerge(units, path);
  return 0;
}

namespace {

// Empties the model for a replacing open: the open sheets close first, the history's commands
// (which hold removed objects) go before the objects.
void clearForReplace(MDataBase *db, CCommandHistory *history, CLayerList *layers, CMopMan *mops, int force) {
  mops->CloseSheets();
  history->ClearDone();
  history->ClearUndone();
  db->Clear(MODEL_KIND_SURFACES | MODEL_SCOPE_MODEL | 0x7, force != 0);
  db->Clear(MODEL_KIND_CURVES | MODEL_SCOPE_MODEL | 0x7, force != 0);
  layers->RemoveEmptyLayers();
}

}  // namespace

void CKeltDoc::MergeImportedSets(int overwriteGeometry, int overwriteOperations, const std::string &path,
                                 GeomSet *geometry, CurveSet *curves, PtrArray *meshAttributes,
                                 PtrArray *curveAttributes, PtrArray *layers) {
  (void)path;
  if (overwriteGeometry) clearForReplace(db_.get(), history_.get(), layers_.get(), mopMan_.get(), overwriteOperations);
  if (layers) {
    // The records are copied into one contiguous array, as AddImportedLayers wants a plain array
    // and a count. Null entries are skipped. The caller keeps and frees the original list.
    std::vector<ImportedLayer> flat;
    flat.reserve(size_t(layers->count));
    for (int i = 0; i < layers->count; ++i) {
      if (const auto *layer = static_cast<const ImportedLayer *>(layers->data[i])) flat.push_back(*layer);
    }
    LayerVector added;
    // The layers go in before the objects, so that the attributes which refer to them find them in
    // place.
    layers_->AddImportedLayers(flat.data(), int(flat.size()), &added);
    layers_->Merge(false, &added);
  }
  if (meshesIn(geometry)) db_->AddMeshesWithAttributes(geometry->meshes, meshAttributes);
  if (tracesIn(curves)) {
    db_->AddTracesWithAttributes(curves->traces, curveAttributes);
    // Needed only when curves came in; the extents and the model's stamp are renewed in any case,
    // the stamp so that the change is noticed.
    db_->ComputeIntersections();
  }
  db_->RecomputeExtents();
  db_->m_stamp = TRINextStamp();
}

void CKeltDoc::MergeImportedObjects(int overwriteGeometry, int overwriteOperations, const std::string &path,
                                    ObjectList *surfaces, ObjectList *curves, LayerVector *layers) {
  (void)path;
  if (overwriteGeometry) clearForReplace(db_.get(), history_.get(), layers_.get(), mopMan_.get(), overwriteOperations);
  const bool withLayers = layers && !layers->empty();
  // The file's layers replace the existing ones only when geometry and operations are both
  // overwritten; otherwise they are merged in.
  if (withLayers) layers_->Merge(overwriteGeometry && overwriteOperations, layers);
  if (surfaces) {
    // Without layers from the file, the imported attributes have to be applied to the objects
    // here, before they join the model.
    if (!withLayers) db_->ApplyImportedAttributesList(*surfaces, nullptr);
    db_->AddSurfaces(*surfaces);
    // The model owns the objects now. The list is emptied so that the caller's cleanup does not
    // delete them, and the same holds for the curves below.
    surfaces->clear();
  }
  if (curves) {
    if (!withLayers) db_->ApplyImportedAttributesList(*curves, nullptr);
    db_->AddCurves(*curves);
    curves->clear();
  }
  db_->ComputeIntersections();
  db_->RecomputeExtents();
  db_->m_stamp = TRINextStamp();
}

void CKeltDoc::CreateLevelLayers(PtrArray *curveAttributes, PtrArray *surfaceAttributes, PtrArray *layers) {
  // The last argument is the only difference from the list form: true here, for the IGES and STEP
  // loaders, false there, for DXF and DWG. The name text is needed only during the call, so the
  // temporary string is enough.
  DocCreateLevelLayers(curveAttributes, surfaceAttributes, layers, settings_.layerColor, AppString(62593).c_str(),
                       true);
}

void CKeltDoc::CreateLevelLayersForList(PtrArray *curveAttributes, PtrArray *surfaceAttributes, PtrArray *layers) {
  DocCreateLevelLayers(curveAttributes, surfaceAttributes, layers, settings_.layerColor, AppString(62593).c_str(),
                       false);
}

void CKeltDoc::CopyNames(char *first, char *second, const char *source, std::size_t size) {
  if (!source || size == 0) return;
  for (char *destination : {first, second}) {
    if (!destination) continue;
    // strncpy writes no terminator when the source fills the room, so the last byte is set by
    // hand. With size 8, "ABCDEFGHIJ" becomes "ABCDEFG". Either destination may be null; a null
    // source or a size of 0 leaves both as they are.
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
  }
}

void CKeltDoc::FreeImportLists(PtrArray *first, PtrArray *second, PtrArray *layers) {
  for (PtrArray *attributes : {first, second}) {
    if (!attributes) continue;
    // The records go before the array that holds the only pointers to them. Any of the three lists
    // may be null.
    importedFreeAttributes(attributes);
    arrayFree(attributes);
  }
  if (layers) {
    importedFreeLayers(layers);
    arrayFree(layers);
  }
}

// ---------------------------------------------------------------------------------------------
// Save

int CKeltDoc::SavePart(const std::string &path) {
  PartFileSource source;
  source.units = settings_.modelUnits == 1 ? 1 : 0;
  source.layers = layers_.get();
  source.csys = csys_.get();
  source.plane = planes_.get();
  source.model = db_.get();
  source.tools = tools_.get();
  source.machine = &machine_;
  source.stock = stockCommands_->GetStock();
  source.view = ViewSection();
  source.operations = mopMan_.get();
  // The path and the saved stamp change only after a successful write. After a failure the part
  // still counts as modified and keeps its former file.
  if (CFileMan(&source).WritePartFile(PART_MASK_PART_FILE, path.c_str()) != 0) {
    ShowErrorCode(-17);
    return -17;
  }
  partPath_ = path;
  savedChangeStamp_ = GetLatestChangeStamp();
  return 0;
}

void CKeltDoc::OnSavePartFile() {
  partName_ = DocPathTitle(partPath_);
  const std::string extension = DocPathExtension(partPath_);
  // Only a part file is written in place. An imported part has the path of its source, such as an
  // .stl file, and goes to the save dialog instead, so Save does not write over the import. Mixed
  // case such as .Sdp also goes there.
  if (extension == ".sdp" || extension == ".SDP") {
    WaitCursor wait;
    SavePart(partPath_);
    return;
  }
  OnSaveAs();
}

void CKeltDoc::OnSaveAs() {
  if (db_->GetObjectCount() == 0) {
    Ask(61491, wxOK | wxICON_WARNING);
    return;
  }
  std::string path;
  if (!ChooseSaveFile("sdp", partName_.empty() ? std::string(kDefaultPartName) : partName_,
                      "Spindara Part Files (*.sdp) | *.sdp||", settings_.partsFolder, &path)) {
    return;
  }
  WaitCursor wait;
  // On a failed write SavePart has already shown the status, and the title, name and recent list
  // stay with the old file.
  if (SavePart(path) != 0) return;
  AddToRecent(path);
  SetTitle(wxString::FromUTF8(DocPathFileName(path)));
  partName_ = DocPathTitle(path);
}

bool CKeltDoc::OnCloseDocument() {
  const std::string &temp = AppTempFolder();
  if (!temp.empty()) {
    if (DIR *dir = ::opendir(temp.c_str())) {
      // The names are collected first and removed after the folder is closed, because deleting
      // entries while readdir walks a folder may disturb the listing.
      std::vector<std::string> doomed;
      while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, 2, "ZQ") != 0) continue;
        struct stat info {};
        // The two strings are joined without a separator, so the temp folder's path has to end in
        // one.
        const std::string full = temp + name;
        // lstat does not follow links, so a symbolic link with the prefix is left alone, as are
        // folders; only regular files are removed.
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) doomed.push_back(full);
      }
      ::closedir(dir);
      for (const std::string &p : doomed) std::remove(p.c_str());
    }
  }
  return wxDocument::OnCloseDocument();
}

// ---------------------------------------------------------------------------------------------
// Knowledge base

int CKeltDoc::SaveKnowledgeBaseFile(const std::string &path) {
  PartFileSource source;
  source.units = settings_.modelUnits == 1 ? 1 : 0;
  source.tools = tools_.get();
  source.machine = &machine_;
  source.operations = mopMan_.get();
  source.model = db_.get();
  source.layers = layers_.get();
  if (CFileMan(&source).WritePartFile(PART_MASK_KNOWLEDGE_BASE, path.c_str()) != 0) {
    ShowErrorCode(-17);
    return -17;
  }
  return 0;
}

void CKeltDoc::OnSaveKnowledgeBase() {
  // Both are required: objects in the model and an operation list to store.
  if (db_->GetObjectCount() == 0 || !mopMan_->Operations()) {
    Ask(62035, wxOK | wxICON_WARNING);
    return;
  }
  std::string path;
  if (!ChooseSaveFile("qkb", DocPathTitle(partPath_), "Quorvane Knowledge Base (*.qkb) | *.qkb||", settings_.kbFolder,
                      &path)) {
    return;
  }
  WaitCursor wait;
  SaveKnowledgeBaseFile(path);
}

void CKeltDoc::OnLoadKnowledgeBase() {
  if (db_->GetObjectCount() == 0) {
    Ask(61491, wxOK | wxICON_WARNING);
    return;
  }
  DocFileChoice choice;
  choice.defaultExtension = "qkb";
  choice.fileName = "*.qkb";
  choice.filter = "Quorvane Knowledge Base Files (*.qkb)| *.qkb ||";
  choice.initialFolder = settings_.kbFolder;
  const bool chosen = chooseFile ? chooseFile(&choice) : PartDialogsChooseFile(&choice);
  if (!chosen || choice.path.empty()) return;
  WaitCursor wait;
  settings_.partsFolder = DocPathFolder(choice.path);
  if (const int status = LoadKnowledgeBaseFile(choice.path)) ShowErrorCode(status);
}

int CKeltDoc::LoadKnowledgeBaseFile(const std::string &path) {
  PartRead read;
  PartFileOutputs out;
  out.units = &read.units;
  out.holders = &read.holders;
  out.tools = &read.tools;
  out.operations = &read.operations;
  out.operationsReader = mopMan_.get();
  out.operationsFlag = 1;
  out.machine = &read.machine;
  out.skipped = &read.skipped;
  // Any read failure comes back as -501, and other units than the model's as -500. Both are
  // decided before anything is replaced, and neither is shown here: the callers show the status.
  if (CFileMan(nullptr).OpenPartFile(path.c_str(), out) != 0) return -501;
  if (read.units != settings_.modelUnits) return -500;
  if (read.machine) machine_ = *read.machine;
  // Closes the open sheets before the operations and tools they show go.
  mopMan_->ResetOperations();
  // A file without tools or without holders leaves the present ones in place. The restamping comes
  // before the hand-over, while the lists still belong to read.
  if (!read.tools.empty()) {
    CToolMan::RestampTools(read.tools);
    tools_->SetTools(&read.tools);
  }
  if (!read.holders.empty()) {
    CToolMan::RestampList(read.holders);
    tools_->SetToolData(&read.holders);
  }
  if (read.operations) mopListRestamp(read.operations);
  // Runs even when the file has no operations, so the list then ends up replaced by an empty one.
  // It follows the tools, which the operations refer to.
  mopMan_->ReplaceOperationList(&read.operations);
  UpdateViews(9);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Batch job

int CKeltDoc::RunBatchJob(const std::string &parameterFile) {
  if (parameterFile.empty()) return 0;
  WriteLogLine(("Starting batch job " + parameterFile).c_str());
  if (::access(parameterFile.c_str(), R_OK) != 0) {
    WriteLogLine("Ending batch job: parameter file not found");
    return -8;
  }
  JobParamsLoad(parameterFile.c_str());
  // The job's overwrite choices hold for this run only; the user's own are put back at the end.
  // Without the keys, the current flags apply.
  const int savedGeometry = overwriteGeometry_, savedOperations = overwriteOperations_;
  // A value that does not fit is never cut: its key is skipped with a message.
  const auto get = [&](const char *key, std::string *value) {
    char buffer[kJobValueRoom];
    const int got = JobParamsGet("InputFiles", key, buffer, sizeof buffer);
    if (got == JOBPARAMS_TOO_LONG) {
      const std::string text = std::string("The batch job's value of ") + key + " is too long; the key is skipped.";
      WriteLogLine(text.c_str());
      if (messageBox) {
        messageBox(text, wxOK | wxICON_WARNING);
      } else {
        AppMessageBox(text, wxOK | wxICON_WARNING);
      }
      return -1;
    }
    if (got != 1) return 0;
    *value = buffer;
    return 1;
  };
  const auto deleteIfAsked = [&](const char *key, const std::string &file) {
    std::string value;
    if (get(key, &value) == 1 && DocYes(value)) std::remove(file.c_str());
  };
  std::string value;
  if (get("OverwritePart", &value) == 1) overwriteGeometry_ = DocYes(value) ? 1 : 0;
  if (get("OverwriteMops", &value) == 1) overwriteOperations_ = DocYes(value) ? 1 : 0;
  std::string file;
  if (get("PartFileName", &file) == 1) {
    std::string ignored;
    // The mere presence of the delete key keeps the file out of the recent list, whatever its
    // value; a too long value (-1) counts as present too. Whether the file is deleted depends on
    // the value, read again below.
    const bool deleteKey = get("PartFileDelete", &ignored) != 0;
    OpenFileByExtension(file, deleteKey ? 0 : 1);
    deleteIfAsked("PartFileDelete", file);
  }
  if (get("RegionsFileName", &file) == 1) {
    if (regionTarget_) regionTarget_->ImportCurves(file);
    deleteIfAsked("RegionsFileDelete", file);
  }
  if (get("KnowledgeBaseName", &file) == 1) {
    if (const int status = LoadKnowledgeBaseFile(file)) ShowErrorCode(status);
    deleteIfAsked("KnowledgeBaseDelete", file);
  }
  if (get("ToolLibraryName", &file) == 1) {
    int duplicates = 0, loaded = 0;
    if (tools_) tools_->LoadToolLibrary(file.c_str(), &duplicates, &loaded);
    deleteIfAsked("ToolLibraryDelete", file);
  }
  std::string control;
  // Read before JobParamsRelease lets the parameters go, while the file itself is removed only
  // afterwards.
  const bool deleteControl = get("ControlFileDelete", &control) == 1 && DocYes(control);
  JobParamsRelease();
  if (deleteControl) std::remove(parameterFile.c_str());
  overwriteGeometry_ = savedGeometry;
  overwriteOperations_ = savedOperations;
  WriteLogLine("Ending batch job");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Brix job

void CKeltDoc::OnLoadBrixJob() {
  DocFileChoice choice;
  choice.filter = "Brix Batch Job Files (*.prj) | *.prj||";
  choice.initialFolder = settings_.partsFolder;
  const bool chosen = chooseFile ? chooseFile(&choice) : PartDialogsChooseFile(&choice);
  if (!chosen || choice.path.empty()) return;
  settings_.partsFolder = DocPathFolder(choice.path);
  LoadBrixJob(choice.path);
}

// Takes over what the runner returns, piece by piece. Each pointer is set to null once its object
// has a new owner, and freeAll at the end releases the remainder, so every path frees each object
// exactly once.
int CKeltDoc::LoadBrixJob(const std::string &path) {
  GeomSet *part = nullptr;
  TraceList regions = nullptr;
  Stock *stock = nullptr;
  ToolRef *tool = nullptr;
  Mop *mop = nullptr;
  CurveSet *curves = nullptr;
  // Whatever the runner returned and the document did not take.
  const auto freeAll = [&] {
    mopFree(&mop);
    if (tool) {
      // The smart pointer deletes the tool when it leaves the block, with the deleter that belongs
      // to its type.
      ToolPtr doomed(tool);
      tool = nullptr;
    }
    stockFree(&stock);
    cvgeomFree(&curves);
    traceFreeList(&regions);
    geomFree(&part);
  };
  const int status = brixRunner ? brixRunner(path.c_str(), &part, &regions, &stock, &tool, &mop)
                                : BrixBatchJobInterfaceRun(path.c_str(), &part, &regions, &stock, &tool, &mop);
  if (status != 0) {
    freeAll();
    return status;
  }
  if (regions) {
    int made = cvgeomCreate(part ? part->units : settings_.modelUnits, 0, &curves);
    // A create call that reports success but leaves no set is turned into an error, so the next
    // step never gets a null set.
    if (made == 0 && !curves) made = -7;
    if (made == 0) made = cvgeomSetTraces(curves, regions);
    if (made != 0) {
      freeAll();
      ShowErrorCode(made);
      return made;
    }
    // The curve set holds the regions from here on and frees them with itself. If cvgeomSetTraces
    // fails, the pointer is kept and freeAll frees them directly.
    regions = nullptr;
  }
  // Comes before stock, tool and operation are handed over, because its finishing step resets the
  // part and would drop them again.
  AddImportedGeometry(path, part, curves, nullptr, nullptr, nullptr);
  if (stock) {
    stockCommands_->TakeStock(stock);
    stock = nullptr;
  }
  if (tool) {
    ToolVector added;
    added.emplace_back(tool);
    tools_->AppendTools(&added);
    // The active tool is a plain pointer to the object that the tool manager now owns.
    tools_->m_activeTool = tool;
    tool = nullptr;
  }
  UpdateViews(26);
  if (mop) {
    UpdateViews(25, mop);
    // Hint 25 may already have put the operation into the list. The check keeps it from being
    // added twice, and it must be in the list before it is made active.
    if (!mopMan_->ContainsOperation(mop)) mopMan_->AddOperation(mop);
    mopDocument_->SetActiveOperation(mop, 1);
    mop = nullptr;
  }
  UpdateViews(6);
  freeAll();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Post-processor folder

void CKeltDoc::OnSetPostFolder() {
  std::string folder;
  const bool chosen = chooseFolder ? chooseFolder(settings_.postFolder, &folder)
                                   : PartDialogsChooseFolder(settings_.postFolder, &folder);
  // On Cancel the current folder stays.
  if (chosen) settings_.postFolder = folder;
}

// The handlers are bound to the document itself and capture it, so they last just as long as it
// does. The results of the methods are dropped, since each one reports its own errors to the user.
void CKeltDoc::BindFileCommands() {
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnNewPartFile(); }, wxID_NEW);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnOpenPartFile(); }, wxID_OPEN);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnSavePartFile(); }, wxID_SAVE);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnSaveAs(); }, wxID_SAVEAS);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnLoadKnowledgeBase(); }, WxCommandId(32899));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnSaveKnowledgeBase(); }, WxCommandId(32900));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnSetPostFolder(); }, WxCommandId(32901));
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { OnLoadBrixJob(); }, WxCommandId(33036));
}
