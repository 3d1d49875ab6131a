// The document's new, open, save, knowledge base, batch job and Brix job, driven headless: the
// message boxes and file dialogs are fakes that record what was asked and answer from a script.

#include "app/DocFiles.h"
#include "app/keltDoc1.h"

#include "../model/tool_build.h"
#include "core/TRI.h"
#include "core/geom.h"
#include "host/host.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CCsys.h"
#include "model/CLayer.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

#include <wx/defs.h>

namespace {

using testsupport::TempDir;

// Records the message ids of the status codes shown.
struct ErrorHost : HostServices {
  std::vector<int> ids;
  HostServices *previous;
  // Installing returns the host that was active before, which is kept so the destructor can put it
  // back. Several ErrorHost objects must therefore end in the reverse order of their creation, as
  // scoped locals do.
  ErrorHost() : previous(hostInstall(this)) {}
  ~ErrorHost() override { hostInstall(previous); }
  // The text argument is ignored and nothing is displayed, so tests compare the exact sequence of
  // ids, and an empty vector means no error was reported.
  void showErrorCode(int messageId, const char *) override { ids.push_back(messageId); }
};

// The user: records every question and answers from a script (OK or No when it runs out).
struct User {
  std::vector<std::string> asked;
  std::deque<int> answers;
  std::deque<std::string> files;   // the file dialogs' choices; Cancel when empty
  std::vector<DocFileChoice> dialogs;
  // Both callbacks capture this User by pointer, so the document must not ask anything once the
  // User is gone. Attach before the first call that may ask a question or open a dialog.
  void attach(CKeltDoc &doc) {
    doc.messageBox = [this](const std::string &text, long style) {
      asked.push_back(text);
      // Answers are used up front to back, one for each message box of any kind. A plain notice
      // therefore also consumes an answer that was meant for a later question.
      if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
      }
      // With the script empty, a yes/no question gets No and any other box gets OK. An unplanned
      // save question thus saves nothing and opens no file dialog.
      return (style & wxYES_NO) ? int(wxID_NO) : int(wxID_OK);
    };
    doc.chooseFile = [this](DocFileChoice *choice) {
      // The request is copied before the path is filled in, so the dialogs vector shows what the
      // document asked for and not what was chosen.
      dialogs.push_back(*choice);
      if (files.empty()) return false;
      choice->path = files.front();
      files.pop_front();
      return true;
    };
  }
  // Matches any part of a recorded text, so callers can leave out paths or trailing words. It does
  // not tell how often or in what order the questions came.
  bool wasAsked(const std::string &part) const {
    for (const auto &t : asked) {
      if (t.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

MCurve *addLine(CKeltDoc &doc, double x0, double y0, double x1, double y1) {
  auto *curve = new MCurve(testsupport::traceOf({{x0, y0, 0}, {x1, y1, 0}}), doc.DataBase());
  doc.DataBase()->AddCurve(curve);
  // Each added line moves the model's stamp forward, so that the document counts as modified. The
  // save tests rely on this to make a question appear.
  doc.DataBase()->m_stamp = TRINextStamp();
  return curve;
}

// A file that can't be opened yields an empty string, not an error.
std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next call reads it. Binary mode keeps the "\r\n" line ends some batch tests write.
void writeText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

bool exists(const std::string &path) { return std::ifstream(path).good(); }

std::vector<std::string> toolNames(const CKeltDoc &doc) { return modeltest::toolNames(doc.ToolManager()->m_tools); }

// An origin at 1, 2, 3 followed by the three unit axes, in the layout GetFrame uses, with the
// normal in the last three places.
const double kFrame[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// A saved part: two lines (one on a layer of its own), a coordinate system, the tool set and a
// machine speed of its own, in the given units.
std::string savePart(const TempDir &dir, const char *name, int units) {
  CKeltDoc doc;
  // The units are set before saving because the file carries them, and the open tests compare them
  // with the units of the receiving document.
  doc.Settings().modelUnits = units;
  const uint8_t red[3] = {200, 0, 0};
  doc.Layers()->Add("Sketch", false, true, red, 0, true, false);
  addLine(doc, 0, 0, 10, 0);
  // Index 1 is the "Sketch" layer just added, as a new document already holds "Default" at index
  // 0.
  addLine(doc, 0, 0, 0, 5)->m_pLayer = doc.Layers()->GetAt(1);
  doc.CoordinateSystems()->Add("Fixture", true, red, false, kFrame);
  modeltest::fillTools(doc.ToolManager());
  // An unusual value, so that finding 9876 after an open shows the machine came from the file and
  // not from a default.
  doc.Machine().maxRpm = 9876;
  const std::string path = dir.at(name);
  EXPECT_EQ(doc.SavePart(path), 0);
  EXPECT_EQ(doc.PartPath(), path);
  // After a save the two stamps agree, which is the state in which the document counts as
  // unmodified.
  EXPECT_EQ(doc.SavedChangeStamp(), doc.GetLatestChangeStamp());
  return path;
}

// A document with a part of its own: one line and one tool.
void ownPart(CKeltDoc &doc) {
  addLine(doc, 50, 50, 60, 50);
  ToolVector own;
  own.push_back(modeltest::millTool("Own"));
  doc.ToolManager()->SetTools(&own);
}

TEST(PartOpen, RoundTripUnderEachOverwriteCombination) {
  TempDir dir;
  const std::string path = savePart(dir, "part.sdp", 0);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"part.sdp"}) << "no temporary file is left";
  // The two flags act separately: geometry decides the curves and operations decides the tools.
  // Opening the two-line part over one own line gives 2 curves when geometry is overwritten and 1
  // + 2 = 3 when it is not. Appended tools follow "Own".
  const struct {
    int geometry, operations;
    int curves;
    std::vector<std::string> tools;
  } cases[] = {
      {1, 1, 2, {"Mill 10", "Drill 6", "CNMG", "Mill 8"}},
      {1, 0, 2, {"Own", "Mill 10", "Drill 6", "CNMG", "Mill 8"}},
      {0, 1, 3, {"Mill 10", "Drill 6", "CNMG", "Mill 8"}},
      {0, 0, 3, {"Own", "Mill 10", "Drill 6", "CNMG", "Mill 8"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "geometry " << c.geometry << ", operations " << c.operations);
    ErrorHost errors;
    CKeltDoc doc;
    User user;
    user.attach(doc);
    ownPart(doc);
    doc.SetOverwriteFlags(c.geometry, c.operations);
    // The second argument asks for the path to be added to the recent list, which is checked at
    // the end of the loop.
    ASSERT_EQ(doc.OpenFileByExtension(path, 1), 0);
    EXPECT_TRUE(errors.ids.empty());
    EXPECT_EQ(doc.DataBase()->GetCurveCount(), c.curves);
    EXPECT_EQ(toolNames(doc), c.tools);
    EXPECT_GE(doc.Layers()->FindByName("Sketch", nullptr), 0);
    EXPECT_GE(doc.CoordinateSystems()->CountNameMatches("Fixture"), 1);
    // The file's machine is taken in all four combinations, so neither flag protects the
    // document's own machine settings.
    EXPECT_EQ(doc.Machine().maxRpm, 9876);
    EXPECT_EQ(doc.PartPath(), path);
    EXPECT_EQ(doc.PartName(), "part");
    EXPECT_EQ(doc.Settings().lastPartCommand, 57601);
    EXPECT_EQ(doc.RecentFiles(), std::vector<std::string>{path});
  }
}

TEST(PartOpen, AUnitMismatchIsRefusedWithTheDocumentUnchanged) {
  TempDir dir;
  const std::string path = savePart(dir, "metric.sdp", 1);
  CKeltDoc doc;
  User user;
  user.attach(doc);
  ownPart(doc);
  // The refusal depends on geometry being kept: the file has units 1 and the document 0, and lines
  // in both units can't share one model. Operations may be overwritten here, yet the tools must
  // survive as well.
  doc.SetOverwriteFlags(0, 1);
  // These values are read before the open, so the checks below show that the refusal came before
  // anything from the file was applied.
  const int csys = doc.CoordinateSystems()->GetCount();
  const int layers = doc.Layers()->GetCount();
  const int rpm = doc.Machine().maxRpm;
  double plane[12], after[12];
  doc.PlaneManager()->m_current.GetFrame(plane);
  EXPECT_NE(doc.OpenFileByExtension(path, 1), 0);
  EXPECT_TRUE(user.wasAsked("Units mis-match error! Cannot proceed further."));
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 1);
  EXPECT_EQ(toolNames(doc), std::vector<std::string>{"Own"});
  EXPECT_EQ(doc.CoordinateSystems()->GetCount(), csys) << "the file's coordinate systems were taken";
  EXPECT_EQ(doc.Layers()->GetCount(), layers);
  EXPECT_EQ(doc.Machine().maxRpm, rpm) << "the file's machine was taken";
  doc.PlaneManager()->m_current.GetFrame(after);
  // The comparison is exact because an untouched frame has no rounding to allow for.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(after[i], plane[i]) << i;
  EXPECT_EQ(doc.Settings().modelUnits, 0);
  EXPECT_TRUE(doc.PartPath().empty());
  EXPECT_TRUE(doc.RecentFiles().empty());

  // With overwrite geometry the file's units win.
  doc.SetOverwriteFlags(1, 1);
  EXPECT_EQ(doc.OpenFileByExtension(path, 1), 0);
  EXPECT_EQ(doc.Settings().modelUnits, 1);
  // The count is 2, not 3: the document's own line was replaced by the two from the file.
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 2);
}

TEST(PartOpen, AnExtensionNoLoaderTakesChangesNothing) {
  // The extension test is not fully case-blind: "part.Igs" and "part.Sdp" are refused, while the
  // import tests below open both ".STL" and ".stl".
  for (const char *name : {"part.txt", "part.Igs", "part.Sdp", "part"}) {
    SCOPED_TRACE(name);
    ErrorHost errors;
    CKeltDoc doc;
    User user;
    user.attach(doc);
    doc.OnNewPartFile();
    const int stamp = doc.SavedChangeStamp();
    // One assignment sets the setting and keeps a copy, so the later check shows that a refused
    // file leaves the last command alone.
    const int last = doc.Settings().lastPartCommand = 32904;
    EXPECT_EQ(doc.OpenFileByExtension(std::string("/nowhere/") + name, 1), -29);
    EXPECT_EQ(errors.ids, std::vector<int>{61499}) << "\"Bad file type supplied!\"";
    EXPECT_TRUE(doc.RecentFiles().empty());
    EXPECT_EQ(doc.Settings().lastPartCommand, last);
    // The framework's entry point must fail in the same way, and the saved stamp must stay put, or
    // a failed open would make the document look saved.
    EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(std::string("/nowhere/") + name)));
    EXPECT_EQ(doc.SavedChangeStamp(), stamp);
  }
}

TEST(SaveIfModified, AsksOnlyAfterAChangeAndHonoursTheAnswer) {
  TempDir dir;
  const std::string saved = savePart(dir, "saved.sdp", 0);
  CKeltDoc doc;
  User user;
  user.attach(doc);
  // SaveIfModified returns 1 when the caller may go on and 0 when the user cancelled.
  EXPECT_EQ(doc.SaveIfModified(), 1) << "a document never saved or opened";
  doc.OnNewPartFile();
  EXPECT_TRUE(user.asked.empty()) << "after New";
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.SaveIfModified(), 1);
  EXPECT_TRUE(user.asked.empty());

  ASSERT_TRUE(doc.OnOpenDocument(wxString::FromUTF8(saved)));
  EXPECT_FALSE(doc.IsModified()) << "after a framework open";
  EXPECT_EQ(doc.SaveIfModified(), 1);
  EXPECT_TRUE(user.asked.empty());

  addLine(doc, 1, 1, 2, 2);
  EXPECT_TRUE(doc.IsModified());
  user.answers = {wxID_CANCEL};
  // Cancel is the one answer here that gives 0, which tells the caller to stop.
  EXPECT_EQ(doc.SaveIfModified(), 0);
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.asked[0], "Save changes to " + saved + "?");
  user.answers = {wxID_NO};
  EXPECT_EQ(doc.SaveIfModified(), 1);
  EXPECT_TRUE(doc.IsModified()) << "No saves nothing";

  // Cancel during New keeps the part; Yes saves under the chosen name.
  user.answers = {wxID_CANCEL};
  doc.OnNewPartFile();
  // Two lines from the opened file and one added afterwards make 3, so the cancelled New removed
  // nothing.
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 3);
  const std::string chosen = dir.at("chosen.sdp");
  user.answers = {wxID_YES};
  // Yes leads to a file dialog, which takes this path from the script. An empty script would have
  // meant Cancel.
  user.files = {chosen};
  doc.OnNewPartFile();
  EXPECT_TRUE(exists(chosen));
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 0) << "New went on after the save";
  EXPECT_EQ(doc.PartName(), "Untitled");
  EXPECT_TRUE(doc.PartPath().empty());
  ASSERT_FALSE(user.dialogs.empty());
  EXPECT_EQ(user.dialogs.back().defaultExtension, "sdp");
  EXPECT_EQ(user.dialogs.back().filter, "Spindara Part Files (*.sdp) | *.sdp||");
}

TEST(PartSave, AFailedSaveKeepsTheOldFileAndTheDocumentModified) {
  TempDir dir;
  ErrorHost errors;
  CKeltDoc doc;
  User user;
  user.attach(doc);
  addLine(doc, 0, 0, 1, 1);
  const std::string path = dir.at("part.sdp");
  // A good save comes first, so there is an old file and a saved stamp that the failures below
  // must leave alone.
  ASSERT_EQ(doc.SavePart(path), 0);
  const std::string old = bytesOf(path);
  const int stamp = doc.SavedChangeStamp();
  // Forty more lines mark the document as modified and give the next save something different to
  // write, so an overwritten file would not match the old bytes.
  for (int i = 0; i < 40; ++i) addLine(doc, i, 0, i, 1);
  ASSERT_TRUE(doc.IsModified());

  // A file-size limit makes every write past it fail, as a full or read-only disk would.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the save code can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
  // soft one again without special rights.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The first save goes to a new name and the second over the existing file, covering both
  // "nothing left behind" and "old file kept".
  const int status = doc.SavePart(dir.at("other.sdp"));
  const int again = doc.SavePart(path);
  // The limit and the signal handler are restored before any result is checked, as the limit
  // covers the whole process and would also hit the test's own output files and later tests.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(status, -17);
  EXPECT_EQ(again, -17);
  EXPECT_EQ(errors.ids, (std::vector<int>{62009, 62009})) << "\"Failed to write to external file\"";
  EXPECT_EQ(bytesOf(path), old) << "the old file is kept";
  EXPECT_EQ(dir.files(), std::vector<std::string>{"part.sdp"}) << "no temporary or partial file is left";
  EXPECT_EQ(doc.PartPath(), path);
  EXPECT_EQ(doc.SavedChangeStamp(), stamp);
  EXPECT_TRUE(doc.IsModified());
  // The script is empty, so the question is answered No and the result is 1. The next line proves
  // that it was asked.
  EXPECT_EQ(doc.SaveIfModified(), 1);
  EXPECT_TRUE(user.wasAsked("Save changes to")) << "closing still asks";
}

TEST(KnowledgeBase, RoundTripAndUnitRefusal) {
  TempDir dir;
  const std::string path = dir.at("tools.qkb");
  {
    CKeltDoc source;
    // The source gets a line of its own, so the unchanged curve count after loading means
    // something.
    addLine(source, 0, 0, 1, 0);
    modeltest::fillTools(source.ToolManager());
    source.Machine().maxRpm = 4321;
    ASSERT_EQ(source.SaveKnowledgeBaseFile(path), 0);
  }
  CKeltDoc doc;
  ownPart(doc);
  EXPECT_EQ(doc.LoadKnowledgeBaseFile(path), 0);
  EXPECT_EQ(toolNames(doc), (std::vector<std::string>{"Mill 10", "Drill 6", "CNMG", "Mill 8"}));
  EXPECT_EQ(doc.Machine().maxRpm, 4321);
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 1) << "a knowledge base brings no geometry";

  CKeltDoc metric;
  metric.Settings().modelUnits = 1;
  ownPart(metric);
  const int rpm = metric.Machine().maxRpm;
  // A units mismatch gives -500, while a file that is malformed or missing gives -501. The source
  // kept the default units 0, and this document uses 1.
  EXPECT_EQ(metric.LoadKnowledgeBaseFile(path), -500);
  EXPECT_EQ(toolNames(metric), std::vector<std::string>{"Own"});
  EXPECT_EQ(metric.Machine().maxRpm, rpm);

  writeText(dir.at("bad.qkb"), "not a knowledge base");
  EXPECT_EQ(doc.LoadKnowledgeBaseFile(dir.at("bad.qkb")), -501);
  EXPECT_EQ(doc.LoadKnowledgeBaseFile(dir.at("missing.qkb")), -501);
}

TEST(KnowledgeBase, SaveNeedsGeometryAndOperations) {
  CKeltDoc doc;
  User user;
  user.attach(doc);
  doc.OnSaveKnowledgeBase();
  EXPECT_TRUE(user.wasAsked("No valid data to save! "));
  // No dialog may open: the check for something to save comes before the user is asked for a file
  // name.
  EXPECT_TRUE(user.dialogs.empty());
  doc.OnLoadKnowledgeBase();
  EXPECT_TRUE(user.wasAsked("No active part! Please load part before proceeding."));
  EXPECT_TRUE(user.dialogs.empty());
}

// One batch job: its parameter file's keys, what became of the part file, the parameter file
// and the recent list.
TEST(BatchJob, KeysAndDeleteValues) {
  // Only the full word yes, in any of the spellings tried, deletes a file; "Y" and "1" do not. The
  // recent list follows another rule: wherever PartFileDelete is present, even with "no", the part
  // is left out of it.
  const struct {
    const char *name;
    std::string extraKeys;
    bool partKept, controlKept, inRecent;
  } cases[] = {
      {"no delete keys", "", true, true, true},
      {"delete YES", "PartFileDelete := YES\n", false, true, false},
      {"delete lower-case yes", "PartFileDelete := yes\n", false, true, false},
      {"delete Y keeps the file", "PartFileDelete := Y\n", true, true, false},
      {"delete no", "PartFileDelete := no\n", true, true, false},
      {"control file deleted", "ControlFileDelete := Yes\n", true, false, true},
      {"control file kept", "ControlFileDelete := 1\n", true, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string part = savePart(dir, "job.sdp", 0);
    const std::string control = dir.at("job.ini");
    // Each extra key ends with its own newline, so an empty string adds nothing to the file.
    writeText(control, "[InputFiles]\nPartFileName := " + part + "\n" + c.extraKeys);
    CKeltDoc doc;
    User user;
    user.attach(doc);
    EXPECT_EQ(doc.RunBatchJob(control), 0);
    // The part must be loaded even in the cases that delete its file, so the deletion can't come
    // before the open.
    EXPECT_EQ(doc.DataBase()->GetCurveCount(), 2);
    EXPECT_EQ(exists(part), c.partKept);
    EXPECT_EQ(exists(control), c.controlKept);
    EXPECT_EQ(!doc.RecentFiles().empty(), c.inRecent);
  }
}

TEST(BatchJob, OverwriteValuesHoldForTheJobOnly) {
  const struct {
    const char *value;
    // With one own line and two in the file, 2 means the part was overwritten and 3 means it was
    // added. "Y" gives 3, so it counts as no.
    int curves;
  } cases[] = {{"yes", 2}, {"YES", 2}, {"Y", 3}, {"no", 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    const std::string part = savePart(dir, "job.sdp", 0);
    const std::string control = dir.at("job.ini");
    writeText(control, std::string("[InputFiles]\r\nOverwritePart := ") + c.value +
                           "\r\nOverwriteMops := no\r\nPartFileName := " + part + "\r\n");
    CKeltDoc doc;
    User user;
    user.attach(doc);
    ownPart(doc);
    // The flags are set to the opposite of what the job asks for operations, and of what it asks
    // for geometry in the "yes" rows. Values left over from the job would therefore show up in the
    // last two checks.
    doc.SetOverwriteFlags(0, 1);
    EXPECT_EQ(doc.RunBatchJob(control), 0);
    EXPECT_EQ(doc.DataBase()->GetCurveCount(), c.curves);
    EXPECT_EQ(toolNames(doc).front(), "Own") << "OverwriteMops no appends the tools";
    EXPECT_EQ(doc.OverwriteGeometry(), 0) << "the flags come back after the job";
    EXPECT_EQ(doc.OverwriteOperations(), 1);
  }
}

TEST(BatchJob, KnowledgeBaseAndItsDeleteKey) {
  TempDir dir;
  const std::string kb = dir.at("tools.qkb");
  {
    CKeltDoc source;
    modeltest::fillTools(source.ToolManager());
    ASSERT_EQ(source.SaveKnowledgeBaseFile(kb), 0);
  }
  const std::string control = dir.at("job.ini");
  // The job names no part file, so this also shows that a knowledge base alone is enough for a job
  // to succeed.
  writeText(control, "[InputFiles]\nKnowledgeBaseName := " + kb + "\nKnowledgeBaseDelete := yes\n");
  CKeltDoc doc;
  EXPECT_EQ(doc.RunBatchJob(control), 0);
  EXPECT_EQ(toolNames(doc).size(), 4u);
  EXPECT_FALSE(exists(kb));
}

// A Brix runner that hands out everything and then fails: the document frees it all (the
// sanitizer's leak check sees what it would not) and stays as it was.
TEST(BrixJob, ARunnerFailingLateLeaksNothingAndChangesNothing) {
  CKeltDoc doc;
  User user;
  user.attach(doc);
  // The runner hands its results over through output pointers, and the document owns whatever they
  // hold when it returns, whatever the status.
  doc.brixRunner = [](const char *, GeomSet **part, TraceList *regions, Stock **stock, ToolRef **tool, Mop **mop) {
    EXPECT_EQ(geomCreate(0, 0, part), 0);
    *regions = nullptr;
    const BBox box{0, 0, 0, 2, 2, 2};
    const Point3 none{0, 0, 0};
    EXPECT_EQ(stockCreate(0, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, "", stock), 0);
    *tool = modeltest::millTool("Brix").release();
    *mop = nullptr;
    return 3;
  };
  // The runner's own status, 3, comes back unchanged.
  EXPECT_EQ(doc.LoadBrixJob("/jobs/a.prj"), 3);
  EXPECT_TRUE(user.asked.empty()) << "Brix failures are not shown";
  EXPECT_EQ(doc.PartStock(), nullptr);
  EXPECT_TRUE(doc.ToolManager()->m_tools.empty());
  EXPECT_TRUE(doc.PartPath().empty());
}

TEST(BrixJob, AJobsStockAndToolJoinTheDocument) {
  CKeltDoc doc;
  User user;
  user.attach(doc);
  Stock *made = nullptr;
  doc.brixRunner = [&made](const char *, GeomSet **part, TraceList *regions, Stock **stock, ToolRef **tool,
                           Mop **mop) {
    *part = nullptr;
    *regions = nullptr;
    const BBox box{0, 0, 0, 2, 2, 2};
    const Point3 none{0, 0, 0};
    EXPECT_EQ(stockCreate(0, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, "", stock), 0);
    // The address is kept to compare below: the document must hold this very stock, not a copy of
    // it.
    made = *stock;
    *tool = modeltest::millTool("Brix").release();
    *mop = nullptr;
    return 0;
  };
  EXPECT_EQ(doc.LoadBrixJob("/jobs/a.prj"), 0);
  EXPECT_EQ(doc.PartStock(), made);
  EXPECT_EQ(toolNames(doc), std::vector<std::string>{"Brix"});
  // The job's tool is not just added to the list but also made the active one.
  EXPECT_EQ(doc.ToolManager()->m_activeTool, doc.ToolManager()->m_tools.front().get());
  // The part name is the job's file name without folder and extension: "/jobs/a.prj" gives "a".
  EXPECT_EQ(doc.PartName(), "a");
}

}  // namespace

namespace {

const std::string kData = std::string(SPINDARA_TEST_DATA) + "/import/";

// Copies through memory as raw bytes, so binary fixtures arrive unchanged.
void copyFile(const std::string &from, const std::string &to) { writeText(to, bytesOf(from)); }

TEST(PartImport, EachReaderBringsItsObjectsAndAnEmptyFileChangesNothing) {
  const struct {
    const char *fixture, *extension;
    // The code is the value left in lastPartCommand. The empty ".RAW" file still sets 31238 though
    // it fails with -56, unlike an unknown extension, which leaves the setting as it was.
    int status, code;
    bool surfaces, curves;
  } cases[] = {
      {"stl_binary_cube/input.stl", ".STL", 0, 32791, true, false},
      {"raw_header_and_skipped_lines/input.raw", ".raw", 0, 31238, true, false},
      {"vrml_square_index_first/input.wrl", ".wrl", 0, 62167, true, false},
      {"dxf_no_meshes/input.dxf", ".DXF", 0, 62166, false, true},
      {"raw_empty/input.raw", ".RAW", -56, 31238, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    // The copy is renamed because the extension picks the reader, and this way upper-case forms
    // are tried without extra fixtures.
    const std::string path = dir.at(std::string("part") + c.extension);
    copyFile(kData + c.fixture, path);
    ErrorHost errors;
    CKeltDoc doc;
    User user;
    user.attach(doc);
    EXPECT_EQ(doc.OpenFileByExtension(path, 1), c.status);
    EXPECT_EQ(doc.Settings().lastPartCommand, c.code);
    EXPECT_EQ(doc.DataBase()->GetSurfaceCount() > 0, c.surfaces);
    EXPECT_EQ(doc.DataBase()->GetCurveCount() > 0, c.curves);
    if (c.status == 0) {
      EXPECT_EQ(doc.PartName(), "part");
      EXPECT_EQ(doc.RecentFiles(), std::vector<std::string>{path});
    } else {
      EXPECT_EQ(errors.ids, std::vector<int>{62185}) << "\"Failed to load file!\"";
      EXPECT_TRUE(doc.PartPath().empty());
      EXPECT_TRUE(doc.RecentFiles().empty());
    }
  }
}

std::string triangleStl(double side) {
  // Longer than 256 characters, or the type test takes it for binary.
  char text[1024];
  // The width in %0200d turns the final 0 into 200 digits, which brings the text to about 350
  // characters. Four decimals keep 32.001 apart from 32.
  std::snprintf(text, sizeof text,
                "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex %.4f 0 0\nvertex 0 1 0\nendloop\n"
                "endfacet\nendsolid t_padded_past_the_type_test_of_the_reader_%0200d\n",
                side, 0);
  return text;
}

TEST(PartImport, TheSizeQuestionAt32) {
  // Exactly 32 raises no question in either unit. Units 0 ask only above it, as with 32.001, and
  // units 1 only below it, as with 31.999. Yes then switches to the other unit.
  const struct {
    int units;
    double side;
    const char *question;   // null: none
    int unitsAfterYes;
  } cases[] = {
      {0, 32.0, nullptr, 0},
      {0, 32.001, "The part seems too large to be an English part.", 1},
      {1, 32.0, nullptr, 1},
      {1, 31.999, "The part seems too small to be a Metric part.", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " " << c.side);
    TempDir dir;
    const std::string path = dir.at("t.stl");
    writeText(path, triangleStl(c.side));
    CKeltDoc doc;
    doc.Settings().modelUnits = c.units;
    User user;
    user.attach(doc);
    // Yes is scripted in every case. Where no question comes it stays unused, and the units must
    // remain as set.
    user.answers = {wxID_YES};
    ASSERT_EQ(doc.OpenFileByExtension(path, 0), 0);
    EXPECT_EQ(doc.DataBase()->GetSurfaceCount(), 1);
    if (c.question) {
      ASSERT_EQ(user.asked.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // question begins with the expected sentence and leaves the rest of its wording open.
      EXPECT_EQ(user.asked[0].rfind(c.question, 0), 0u) << user.asked[0];
    } else {
      EXPECT_TRUE(user.asked.empty());
    }
    EXPECT_EQ(doc.Settings().modelUnits, c.unitsAfterYes);
    EXPECT_TRUE(doc.RecentFiles().empty()) << "not asked to add";
  }
}

}  // namespace
