/*
 * Carries out the document's menu commands: BindTo routes menu and update events by command id to
 * OnCommand, which starts the work, and to OnUpdate, which decides whether an item is enabled.
 * Questions to the user go through Dialogs() and outside programs through launcher_; both have
 * built-in versions that can be replaced. Settings are read from and written to the document,
 * while the listing choice and the clearance planes of each unit are kept here. Edits of feeds and
 * clearances report a change, which is passed on to the views as a hint.
 */
#include "app/DocCommands.h"

#include <dirent.h>

#include <algorithm>
#include <map>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/process.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/AppServices.h"
#include "app/BrowserBar.h"
#include "app/CommandRouting.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/GuiHost.h"
#include "app/MainFrame.h"
#include "app/ProgramLauncher.h"
#include "app/RegistryReader.h"
#include "app/keltDoc1.h"
#include "core/TRI.h"
#include "core/status.h"
#include "dialogs/PostDialogsDlg.h"
#include "dialogs/SetTurnFeedsSpeedsDlg.h"
#include "dialogs/TurnClearanceSheet.h"
#include "dialogs/TurnLoadFeedsSpeeds.h"
#include "host/host.h"
#include "managers/mopman.h"
#include "model/CEditCommands.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"

namespace {

// Ring nodes over the vector's pointers for the writers (the ring holds Mop pointers).
struct OperationRing {
  Ring *ring = nullptr;
  explicit OperationRing(const std::vector<Mop *> &ops) {
    if (ringCreate(sizeof(Mop *), &ring) != ST_OK) return;
    // The elements are pointers, so the address of op is passed and not the operation itself;
    // readers of the ring have to dereference node data once to reach the Mop.
    for (Mop *op : ops) ringAppend(ring, &op);
  }
  ~OperationRing() { ringFree(&ring); }
  // Not copyable, because two objects holding the same ring would both free it.
  OperationRing(const OperationRing &) = delete;
  OperationRing &operator=(const OperationRing &) = delete;
};

// Null without an application or when the top window is of another class, so callers must test the
// result.
CMainFrame *mainFrame() { return wxTheApp ? dynamic_cast<CMainFrame *>(wxTheApp->GetTopWindow()) : nullptr; }

// Keeps the trailing separator: "/out/a.cls" gives "/out/", and a bare "a.cls" gives an empty
// string.
std::string folderOf(const std::string &path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// The program's own stand-ins for the dialogs of other parts: the posting pages, the APT
// source's file; the rest are not there yet and answer Cancel.
class ProgramDialogs : public DocDialogs {
public:
  explicit ProgramDialogs(CKeltDoc *doc) : doc_(doc) {}
  int Tolerances(double *, double *, double *, double) override { return 0; }
  int TurnClearances(ClearancePageValues *od, ClearancePageValues *id, ClearancePageValues *face) override {
    return TurnClearanceSheetRun(od, id, face);
  }
  int CommandPreferences(int *, int *, int *) override { return 0; }
  int MachiningPreferences(int *, int *) override { return 0; }
  int TurnFeeds(int metric, MopFeeds *feeds, int drilling) override {
    return ShowSetTurnFeedsSpeeds(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, feeds, metric, drilling);
  }
  int LoadFeeds(const LoadFeedsInputs &inputs, MopFeeds *feeds) override {
    CKeltDoc *doc = doc_;
    // "Copy Computed Values": a changed record gets its stamp and hint at once, then the feeds dialog.
    auto copied = [doc](MopFeeds *record, bool changed) {
      if (changed) {
        // The stamp is set before the hint goes out, so a view that refreshes on the hint already
        // finds the new one.
        record->stamp = TRINextStamp();
        doc->UpdateViews(PREF_HINT_FEEDS_CHANGED);
      }
      // Reached whether or not the record changed. The null operation means the feeds dialog opens
      // for a non-drilling record, and EditTurnFeeds sends a hint of its own for what is changed
      // there.
      doc->Commands()->EditTurnFeeds(nullptr, record);
    };
    return ShowTurnLoadFeedsSpeeds(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, doc->FeedsTable(), inputs.metric,
                                   inputs.diameter, feeds, copied);
  }
  int PostOptions(PostOptionsValues *values) override { return RunPostOptionsDlg(values); }
  int DisplayPreferences() override { return 0; }
  void TableRotationParams() override {}
  int ObjectProperties() override { return 0; }
  void Message(int stringId) override { AppMessageBox(AppString(stringId), wxOK | wxICON_EXCLAMATION); }
  void ErrorCode(int status) override { ::ShowErrorCode(status); }

  int SelectPostProcessor(PostSelection *s) override { return RunPostNamesDlg(s); }

  int AskAptSourcePath(const std::string &folder, std::string *path) override {
    wxFileDialog file(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxString(), wxString::FromUTF8(folder), "*.cls",
                      "*.cls", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // On Cancel the path stays untouched and 0 tells the caller to write nothing.
    if (file.ShowModal() != wxID_OK) return 0;
    *path = file.GetPath().utf8_string();
    // The search for a dot starts after the last slash, so a dot in a folder name does not count:
    // "/a.b/part" becomes "/a.b/part.cls", while "/a.b/part.nc" stays. Without a slash npos + 1
    // wraps to 0 and the whole string is searched.
    if (path->find('.', path->find_last_of('/') + 1) == std::string::npos) *path += ".cls";
    return 1;
  }

  void PopupCommands(const char *title, const std::vector<std::pair<int, const char *>> &items) override {
    wxWindow *owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!owner) return;
    wxMenu menu(wxString::FromUTF8(title));
    for (const auto &[id, label] : items) {
      // An id of 0 stands for a separator, and its label is ignored.
      if (id == 0) menu.AppendSeparator();
      else menu.Append(WxCommandId(id), wxString::FromUTF8(label));
    }
    // PopupMenu returns only once the menu has closed, which is why the menu can be a local
    // object.
    owner->PopupMenu(&menu);
  }

private:
  CKeltDoc *doc_;
};

// wxExecute with an argument vector; a process seen to end is forgotten, one released while it
// runs deletes itself when it ends.
class WxProgramLauncher : public ProgramLauncher {
  // Two flags settle who deletes the object. While it is in children_ the launcher does, once
  // ended is set; after Release of a running process only OnTerminate can, as nothing else points
  // to it any more.
  struct Child : wxProcess {
    bool ended = false, released = false;
    void OnTerminate(int, int) override {
      if (released) delete this;
      else ended = true;
    }
  };

public:
  ~WxProgramLauncher() override {
    for (auto &c : children_) Release(c.first);
  }
  long Start(const std::vector<std::string> &argv, int hidden) override {
    // 0 is the "not started" answer throughout, so callers test the handle before using it.
    if (argv.empty() || argv[0].empty()) return 0;
    std::vector<const char *> args;
    for (const std::string &a : argv) args.push_back(a.c_str());
    // The argument vector form of wxExecute needs a closing null. The pointers borrow the strings
    // of argv, which outlive the call.
    args.push_back(nullptr);
    auto *child = new Child;
    const long pid = wxExecute(args.data(), wxEXEC_ASYNC | (hidden ? wxEXEC_HIDE_CONSOLE : wxEXEC_SHOW_CONSOLE), child);
    // A child without a positive id never enters the map, so it has to be deleted here.
    if (pid <= 0) {
      delete child;
      return 0;
    }
    children_[pid] = child;
    return pid;
  }
  // Answers 0 when the process has ended, 1 when the time ran out and -1 for a handle it does not
  // know. The time is spent in steps of 10 ms, rounded up: 25 sleeps three times, about 30 ms, and
  // 0 only looks at the flag.
  int Wait(long handle, int milliseconds) override {
    const auto it = children_.find(handle);
    if (it == children_.end()) return -1;
    // The end is reported through the event loop, which the caller's abort poll pumps.
    for (int waited = 0; !it->second->ended && waited < milliseconds; waited += 10) wxMilliSleep(10);
    if (!it->second->ended) return 1;
    // After the answer 0 the handle is gone: a second Wait gives -1 and a Release does nothing.
    delete it->second;
    children_.erase(it);
    return 0;
  }
  void Release(long handle) override {
    const auto it = children_.find(handle);
    if (it == children_.end()) return;
    // For an ended process OnTerminate has already run and will not come again, so the object is
    // deleted now. Otherwise the flag leaves the deletion to OnTerminate.
    if (it->second->ended) delete it->second;
    else it->second->released = true;
    children_.erase(it);
  }

private:
  // Keyed by process id. The pointers own their objects until Wait or Release takes the entry out.
  std::map<long, Child *> children_;
};

}  // namespace

void DocDefaultPostViewer(std::string *viewer) {
  *viewer = "xdg-open";
  // This is a free function without a DocCommands at hand, so it opens its own reader on the store
  // of the program folder.
  RegistryReader registry(RegistryStorePath(AppProgramFolder()));
  PostFindGCodeEditor(&registry, viewer);
}

// Gives out the launcher by its interface only; the class stays private to the unnamed namespace.
std::unique_ptr<ProgramLauncher> NewWxProgramLauncher() { return std::make_unique<WxProgramLauncher>(); }

// The built-in dialogs and launcher are made at once and kept for the object's life, so there is
// something to fall back on whenever a replacement is withdrawn.
DocCommands::DocCommands(CKeltDoc *doc) : doc_(doc) {
  ownDialogs_ = std::make_unique<ProgramDialogs>(doc);
  ownLauncher_ = NewWxProgramLauncher();
  launcher_ = ownLauncher_.get();
  registry_ = std::make_unique<RegistryReader>(RegistryStorePath(AppProgramFolder()));
  // Covers the three planes of both unit systems; only the mode is set here.
  for (auto &unit : turnClearance_)
    for (ClearancePlane &c : unit) c.mode = 0;
}

DocCommands::~DocCommands() = default;

// The dialogs stay the caller's and must outlive their use here. Null brings the built-in ones
// back, through the choice made in Dialogs().
void DocCommands::SetDialogs(DocDialogs *dialogs) { dialogs_ = dialogs; }

// Null brings the built-in launcher back, so launcher_ is never null and is used without a test.
void DocCommands::SetLauncher(ProgramLauncher *launcher) { launcher_ = launcher ? launcher : ownLauncher_.get(); }

// Takes ownership. With a null reader GCodeEditor and DncToMachine return without doing or
// reporting anything.
void DocCommands::SetRegistry(std::unique_ptr<RegistryReader> registry) { registry_ = std::move(registry); }

DocDialogs *DocCommands::Dialogs() { return dialogs_ ? dialogs_ : ownDialogs_.get(); }

// A negative unit from the document means that no feeds table is loaded.
int DocCommands::HasFeedsTable() const { return doc_->FeedsTableUnits() >= 0 ? 1 : 0; }

void DocCommands::BindTo(CKeltDoc *doc) {
  // A command reaches this class only when its id is listed here. A new one needs an entry in this
  // table and a case in both OnCommand and OnUpdate.
  static const int kIds[] = {ID_UNITS_INCH,          ID_UNITS_METRIC,        ID_POST_PROCESS,        ID_POST_TO_MCU,         ID_APT_CL_SOURCE,     ID_SET_POST_OPTIONS,
                             ID_POST_GENERATOR,      ID_GCODE_EDITOR,        ID_DNC_TO_MACHINE,    ID_GCODE_ANALYSER,
                             ID_SHOP_DOCS,           ID_CAM_UTILITIES,
                             ID_TOLERANCES,          ID_CLEARANCE_CONTROL,   ID_COMMAND_PREFERENCES,
                             ID_DISPLAY_PREFERENCES, ID_MACHINING_PREFERENCES, ID_CAM_PREFERENCES,
                             ID_SET_FEEDS_SPEEDS,    ID_LOAD_FEEDS_SPEEDS,   ID_TABLE_ROTATION_PARAMS,
                             ID_OBJECT_PROPERTIES};
  // The handlers capture this, so the object must live for as long as the document can still
  // receive events. Ids are translated by WxCommandId when binding and back by CommandIdOfWx when
  // an event arrives.
  for (const int id : kIds) {
    doc->Bind(
        wxEVT_MENU, [this](wxCommandEvent &e) { OnCommand(CommandIdOfWx(e.GetId())); }, WxCommandId(id));
    doc->Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent &e) {
          bool enabled = false;
          if (OnUpdate(CommandIdOfWx(e.GetId()), &enabled)) e.Enable(enabled);
          else e.Skip();
        },
        WxCommandId(id));
  }
}

// 1 means the id belongs to this class, even if the command was cancelled or had nothing to work
// on; 0 means it is not handled here.
int DocCommands::OnCommand(int id) {
  switch (id) {
    case ID_POST_PROCESS: PostProcess(); return 1;
    case ID_APT_CL_SOURCE: AptClSource(); return 1;
    case ID_SET_POST_OPTIONS: SetPostOptions(); return 1;
    case ID_POST_GENERATOR: PostGenerator(); return 1;
    case ID_GCODE_EDITOR: GCodeEditor(); return 1;
    case ID_DNC_TO_MACHINE: DncToMachine(); return 1;
    case ID_POST_TO_MCU:
    case ID_GCODE_ANALYSER: Message(POST_MSG_NO_VERIFIER); return 1;   // no verifier on this system
    case ID_SHOP_DOCS: Message(POST_MSG_UNDER_CONSTRUCTION); return 1;
    case ID_CAM_UTILITIES:
      // The popup's items carry ids that BindTo has bound as well, so a choice comes back as a
      // command of its own.
      Dialogs()->PopupCommands("&Utilities", {{ID_POST_GENERATOR, "&Post Generator"},
                                              {0, ""},
                                              {ID_DNC_TO_MACHINE, "&DNC to Machine"},
                                              {ID_GCODE_EDITOR, "&GCode Editor"},
                                              {ID_GCODE_ANALYSER, "GCode &Analyzer"}});
      return 1;
    case ID_UNITS_INCH: SwitchUnits(0); return 1;
    case ID_UNITS_METRIC: SwitchUnits(1); return 1;
    case ID_TOLERANCES: PrefEditTolerances(&doc_->Settings(), Dialogs()); return 1;
    case ID_CLEARANCE_CONTROL: ClearanceControl(); return 1;
    case ID_COMMAND_PREFERENCES: PrefEditCommandPreferences(&doc_->Settings(), Dialogs()); return 1;
    case ID_DISPLAY_PREFERENCES: Dialogs()->DisplayPreferences(); return 1;
    case ID_MACHINING_PREFERENCES: PrefEditMachiningPreferences(&doc_->Settings(), Dialogs()); return 1;
    case ID_CAM_PREFERENCES:
      // Of these two items only ID_MACHINING_PREFERENCES has a case here; ID_COLOR_PREFERENCES is
      // neither bound by BindTo nor answered by this switch.
      Dialogs()->PopupCommands("&Preferences",
                               {{ID_MACHINING_PREFERENCES, "&Machining Preferences"}, {ID_COLOR_PREFERENCES, "C&olor Preferences"}});
      return 1;
    case ID_SET_FEEDS_SPEEDS: SetFeedsSpeeds(); return 1;
    case ID_LOAD_FEEDS_SPEEDS: LoadFeedsSpeeds(); return 1;
    case ID_TABLE_ROTATION_PARAMS: Dialogs()->TableRotationParams(); return 1;
    case ID_OBJECT_PROPERTIES: Dialogs()->ObjectProperties(); return 1;
    default: return 0;
  }
}

// Writes *enabled only when it returns 1. On 0 the caller skips the event, so that another handler
// can decide.
int DocCommands::OnUpdate(int id, bool *enabled) {
  const bool busy = IsBusy() != 0;
  MDataBase *db = doc_->DataBase();
  const bool hasObjects = db && db->GetObjectCount() > 0;
  const std::vector<Mop *> selected = doc_->OperationDocument() ? doc_->OperationDocument()->SelectedOperations()
                                                                 : std::vector<Mop *>{};
  // True for exactly one selected operation that has its cls. With two selected it is false even
  // if both have one, because the APT source is written for a single operation.
  const bool activeHasToolpath = selected.size() == 1 && selected[0] && selected[0]->cls;
  switch (id) {
    case ID_POST_PROCESS: {
      // In the program the operations page of the browser bar must be in view.
      bool operationsShown = true;
      // When the top window is not a CMainFrame there is no browser bar to ask, and the page
      // condition counts as met.
      if (CMainFrame *frame = mainFrame()) {
        CBrowserBar *bar = frame->BrowserBar();
        operationsShown = bar && bar->IsShown() && bar->IsOperationsPage();
      }
      *enabled = !busy && operationsShown && !SelectedOrAllOperations().empty();
      return 1;
    }
    case ID_POST_TO_MCU:
    case ID_GCODE_ANALYSER: *enabled = false; return 1;   // no verifier on this system
    case ID_APT_CL_SOURCE: *enabled = !busy && activeHasToolpath; return 1;
    case ID_SHOP_DOCS: *enabled = activeHasToolpath; return 1;
    case ID_GCODE_EDITOR:
    case ID_SET_FEEDS_SPEEDS: *enabled = !busy; return 1;
    // The program is looked up again at each update event, but not while busy, since && stops
    // before the call.
    case ID_DNC_TO_MACHINE: *enabled = !busy && !PostFindDncProgram(registry_.get()).empty(); return 1;
    // Either model objects or a stock is enough here, unlike the table rotation item, which needs
    // objects.
    case ID_CLEARANCE_CONTROL:
      *enabled = !busy && (hasObjects || (doc_->StockCommands() && doc_->StockCommands()->GetStock()));
      return 1;
    case ID_TABLE_ROTATION_PARAMS: *enabled = !busy && hasObjects; return 1;   // no stock model yet
    case ID_OBJECT_PROPERTIES:
      *enabled = !busy && editHasSelection(doc_->Context());
      return 1;
    // The items from here down to the feeds loading stay enabled while the program is busy too.
    case ID_UNITS_INCH:
    case ID_UNITS_METRIC:
    case ID_SET_POST_OPTIONS:
    case ID_POST_GENERATOR:
    case ID_CAM_UTILITIES:
    case ID_TOLERANCES:
    case ID_COMMAND_PREFERENCES:
    case ID_DISPLAY_PREFERENCES:
    case ID_MACHINING_PREFERENCES:
    case ID_CAM_PREFERENCES:
    case ID_LOAD_FEEDS_SPEEDS: *enabled = true; return 1;
    default: return 0;
  }
}

// Gives the selection, or every operation of the manager when nothing is selected. Null pointers
// are left out in both cases, so callers may dereference the elements.
std::vector<Mop *> DocCommands::SelectedOrAllOperations() const {
  std::vector<Mop *> ops;
  if (DocOperations *d = doc_->OperationDocument()) ops = d->SelectedOperations();
  // Nulls go before the emptiness test, so a selection made up of nulls alone counts as no
  // selection and falls through to all operations.
  ops.erase(std::remove(ops.begin(), ops.end(), nullptr), ops.end());
  if (!ops.empty()) return ops;
  CMopMan *man = doc_->OperationManager();
  const MopList *list = man ? man->Operations() : nullptr;
  if (!list || !list->used) return ops;
  const auto *first = static_cast<const RingNode *>(list->used);
  const RingNode *node = first;
  // The list is circular and used is its first node, so the end is reached when the walk is back
  // at first. The test has to come after the step: at the start node equals first, and a leading
  // test would visit nothing.
  do {
    if (Mop *op = *static_cast<Mop *const *>(node->data)) ops.push_back(op);
    node = node->next;
  } while (node != first);
  return ops;
}

// The two built-in posts come first in fixed order, followed by the titles from the post folder in
// sorted order.
std::vector<std::string> DocCommands::ListPostProcessors() const {
  std::vector<std::string> posts{kPostAptCls, kPostCammGl}, titles;
  const std::string &folder = doc_->Settings().postFolder;
  // With no folder set, or one that cannot be opened, the list is just the built-in posts and no
  // error is shown.
  if (DIR *dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
    while (dirent *e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // The title is the name without its extension: "mill.spm" gives "mill". A file called just
      // ".spm" is passed over by the length test, and the comparison is case-sensitive, so
      // "MILL.SPM" is not listed.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".spm") == 0) titles.push_back(name.substr(0, name.size() - 4));
    }
    ::closedir(dir);
  }
  // readdir returns names in no defined order, so sorting keeps the offered list the same from one
  // call to the next.
  std::sort(titles.begin(), titles.end());
  posts.insert(posts.end(), titles.begin(), titles.end());
  return posts;
}

int DocCommands::PostProcess() {
  const std::vector<Mop *> ops = SelectedOrAllOperations();
  // The job borrows this ring, the settings and the machine by pointer, so the ring has to stay in
  // scope until the posting returns.
  OperationRing ring(ops);
  PostJob job;
  job.settings = &doc_->Settings();
  job.posts = ListPostProcessors();
  job.operations = ring.ring;
  job.programFolder = AppProgramFolder();
  job.listing = listing_;
  job.metric = doc_->Settings().modelUnits == 1 ? 1 : 0;
  job.machine = &doc_->Machine();
  // The box stays as bsInitBox leaves it when the model has no objects.
  bsInitBox(&job.box);
  // No stock model yet: the model's extents when it has objects.
  if (MDataBase *db = doc_->DataBase(); db && db->GetObjectCount() > 0) db->GetExtents(&job.box);
  job.now = clock(nullptr);
  // The :: is needed, since the plain name would find this member, which takes no arguments.
  return ::PostProcess(&job, this);
}

void DocCommands::AptClSource() {
  DocSettings &s = doc_->Settings();
  // Recorded before any check, so the command counts as the last one even when there is no
  // toolpath or the user cancels.
  s.lastPostCommand = ID_APT_CL_SOURCE;
  WaitCursor(1);
  const std::vector<Mop *> selected = doc_->OperationDocument() ? doc_->OperationDocument()->SelectedOperations()
                                                                 : std::vector<Mop *>{};
  // The same condition that enables the menu item is tested again, because OnCommand does not ask
  // OnUpdate first. The early return must switch the wait cursor off itself.
  if (selected.size() != 1 || !selected[0] || !selected[0]->cls) {
    Message(POST_MSG_NO_TOOLPATH);
    WaitCursor(0);
    return;
  }
  std::string path;
  if (Dialogs()->AskAptSourcePath(s.outputFolder, &path)) {
    // The folder is remembered before the file is written, so the next question starts there
    // whatever becomes of the writing.
    s.outputFolder = folderOf(path);
    PostWriteAptSource(selected[0], path, s.modelUnits == 1 ? 1 : 0, s.outputLinearizedArcs, this);
  }
  WaitCursor(0);
}

void DocCommands::SetPostOptions() {
  DocSettings &s = doc_->Settings();
  PostOptionsValues v;
  // The dialog works on a copy of the values. On Cancel the copy is dropped, and the settings and
  // listing_ stay as they were.
  v.postFolder = s.postFolder;
  v.postInteractively = s.postInteractively;
  v.postViewer = s.postViewer;
  v.showPostDialog = s.showPostDialog;
  v.listing = listing_;
  if (!Dialogs()->PostOptions(&v)) return;
  s.postFolder = v.postFolder;
  s.postInteractively = v.postInteractively;
  s.postViewer = v.postViewer;
  s.showPostDialog = v.showPostDialog;
  // The listing choice is not among the document's settings; it lives in this object and reaches
  // the posting through job.listing.
  listing_ = v.listing;
  // The post list is built afresh from the folder whenever it is offered.
}

void DocCommands::PostGenerator() {
  // Nothing waits for the editor and a failed start is not reported.
  const long h = launcher_->Start({PostJoin(AppProgramFolder(), "ZQPostGen"), doc_->Settings().postFolder}, 0);
  // Release ends the launcher's hold on the process, not the process itself, which runs on by
  // itself.
  if (h) launcher_->Release(h);
}

void DocCommands::GCodeEditor() {
  std::string folder;
  // The value read into folder is not used further. Its presence alone is the condition, and
  // without it the command ends silently.
  if (!registry_ || !registry_->ReadString(kDncPackageKey, kDncInstallValue, &folder)) return;
  std::string editor;
  PostFindGCodeEditor(registry_.get(), &editor);
  // "xdg-open" is the general opener and not an editor found on the system, so it is treated as
  // nothing found and leads to the error below.
  const long h = editor == "xdg-open" ? 0 : launcher_->Start({editor}, 1);
  if (!h) {
    ErrorCode(ST_FILE_NOT_FOUND);
    return;
  }
  launcher_->Release(h);
}

void DocCommands::DncToMachine() {
  std::string folder;
  if (!registry_ || !registry_->ReadString(kDncPackageKey, kDncInstallValue, &folder)) return;
  const std::string program = PostFindDncProgram(registry_.get());
  // A program that is not found and one that does not start both give 0, and so the same error
  // message.
  const long h = program.empty() ? 0 : launcher_->Start({program}, 1);
  if (!h) {
    ErrorCode(ST_FILE_NOT_FOUND);
    return;
  }
  launcher_->Release(h);
}

namespace {

// The unit switch's steps on the document.
class DocUnitSwitch : public UnitSwitchSteps {
public:
  explicit DocUnitSwitch(CKeltDoc *doc) : doc_(doc) {}
  void StoreUnitMode(int unit) override {
    // The unit is held in two places, the settings and the edit context, and both must change
    // together or editing would work in other units than the settings state. Unit 1 is metric.
    doc_->Settings().modelUnits = unit;
    doc_->Context()->millimetre = unit == 1;
  }
  // The stock, its simulation and the part's name go; the tolerances follow the new units.
  void ResetPart() override { doc_->ResetPart(0); }
  void ResetOperations() override {
    if (CMopMan *man = doc_->OperationManager()) man->ResetOperations();
  }
  void DeselectSurfaces() override {
    if (MDataBase *db = doc_->DataBase()) db->DeselectAllSurfaces();
  }
  void FreeTools() override {
    if (CToolMan *tools = doc_->ToolManager()) {
      // The active tool and holder are cleared along with the lists, and the operations document
      // drops its active tool below, so that no choice from the emptied lists remains.
      tools->m_activeTool = nullptr;
      tools->m_tools.clear();
      tools->m_activeHolder = nullptr;
      tools->m_holders.clear();
    }
    if (DocOperations *d = doc_->OperationDocument()) d->SetActiveTool(nullptr);
  }
  // The current feeds block follows the unit mode by itself (CurrentFeeds of the unit).
  void LoadFeedsTable(int unit) override { doc_->LoadFeedsSpeedsTable(unit); }
  void ShowUnitsInStatusBar(int unit) override {
    if (CMainFrame *frame = mainFrame()) {
      frame->ClearGotoText();
      frame->SetUnitsText(unit);
    }
  }

private:
  CKeltDoc *doc_;
};

}  // namespace

void DocCommands::SwitchUnits(int unit) {
  DocUnitSwitch steps(doc_);
  PrefSwitchUnits(unit, &steps);
  // Sent once after all the steps, so the views refresh from the finished state. It goes out
  // whether or not the unit differs from the one before.
  doc_->UpdateViews(MOP_HINT_LIST_REGENERATED);
}

int DocCommands::EditTurnClearancePlanes(ClearancePlane *od, ClearancePlane *id, ClearancePlane *face) {
  const int changed = PrefEditTurnClearancePlanes(od, id, face, Dialogs());
  // Only the answer 1 counts as a change worth a hint; other answers go back to the caller without
  // one.
  if (changed == 1) doc_->UpdateViews(PREF_HINT_CLEARANCE_CHANGED);
  return changed;
}

int DocCommands::ClearanceControl() {
  const int u = doc_->Settings().modelUnits == 1 ? 1 : 0;
  // The first index is the unit and the second the plane: 0 od, 1 id, 2 face. Metric edits
  // therefore use row 1 and leave the inch values in row 0 alone.
  return EditTurnClearancePlanes(&turnClearance_[u][0], &turnClearance_[u][1], &turnClearance_[u][2]);
}

int DocCommands::EditTurnFeeds(const Mop *op, MopFeeds *feeds) {
  const int metric = doc_->Settings().modelUnits == 1 ? 1 : 0;
  // Without an operation, as from SetFeedsSpeeds, drilling is 0. It is 1 only for an operation of
  // class MOP_CLASS_TURN_DRILLING.
  const int drilling = op && mopGetClass(op) == MOP_CLASS_TURN_DRILLING ? 1 : 0;
  // The feeds record is edited in place; the result only tells whether a hint is due.
  const int changed = PrefEditTurnFeeds(HasFeedsTable(), metric, drilling, feeds, Dialogs());
  if (changed) doc_->UpdateViews(PREF_HINT_FEEDS_CHANGED);
  return changed;
}

int DocCommands::SetFeedsSpeeds() {
  const int u = doc_->Settings().modelUnits == 1 ? 1 : 0;
  DocOperations *d = doc_->OperationDocument();
  // Edits the current feeds of the unit in use, not those of a selected operation. Without an
  // operations document the answer is 0, the same as for no change.
  return d ? EditTurnFeeds(nullptr, d->CurrentFeeds(u)) : 0;
}

int DocCommands::LoadFeedsSpeeds() {
  const int u = doc_->Settings().modelUnits == 1 ? 1 : 0;
  DocOperations *d = doc_->OperationDocument();
  if (!d) return 0;
  BBox extents;
  bsInitBox(&extents);
  // Without objects the extents keep their initial state and are handed over like that.
  if (MDataBase *db = doc_->DataBase(); db && db->GetObjectCount() > 0) db->GetExtents(&extents);
  const int changed = PrefLoadFeeds(HasFeedsTable(), u, &extents, d->CurrentFeeds(u), Dialogs());
  if (changed) doc_->UpdateViews(PREF_HINT_FEEDS_CHANGED);
  return changed;
}

// This and the two functions below ask Dialogs() at each call, so a replacement set in the
// meantime takes effect at once.
int DocCommands::SelectPostProcessor(PostSelection *selection) { return Dialogs()->SelectPostProcessor(selection); }

void DocCommands::Message(int stringId) { Dialogs()->Message(stringId); }

void DocCommands::ErrorCode(int status) { Dialogs()->ErrorCode(status); }

// Busy cursor calls nest in wxWidgets, so each call with 1 needs one with 0 on every way out of
// the caller. Without an application both do nothing.
void DocCommands::WaitCursor(int on) {
  if (!wxTheApp) return;
  if (on) wxBeginBusyCursor();
  else wxEndBusyCursor();
}
