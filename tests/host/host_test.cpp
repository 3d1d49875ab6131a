/*
 * Drives the host layer through its free functions and checks what reaches an installed
 * HostServices object, what is returned, and what lands in the log file. Host pointer, busy state,
 * abort flag, progress bar, log path and clock outlive a single test, so the tests put back what
 * they change. A recording host turns callbacks into strings that are compared as a whole
 * sequence, which checks order and absence together. Other tests run with no host, or compare
 * status codes, marker bits, log lines and line widths with fixed values.
 */
#include "host/host.h"

#include "core/bs.h"
#include "host/StringTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <ctime>
#include <utility>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records what the core asks of the host.
class RecordingHost : public HostServices {
public:
  // Callbacks in order of arrival. Pumps are counted apart in pumps, so polling does not disturb
  // the expected sequences.
  std::vector<std::string> calls;
  int pumps = 0;
  // When set, the abort is raised from inside pumpEvents, so it appears in the middle of a
  // PollUserAbort call, as a Stop press would.
  bool abortOnPump = false;

  void busyChanged(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
  void pumpEvents() override {
    ++pumps;
    if (abortOnPump) SetUserAbort();
  }
  // The file name is dropped because __FILE__ depends on the build. The line number is reduced to
  // whether it is positive, so edits that move lines break nothing.
  void traceError(int status, const char *, int line) override {
    calls.push_back("error " + std::to_string(status) + (line > 0 ? "" : " noline"));
  }
  // A null text becomes an empty one and leaves two spaces in a row: "create  5000".
  void progressCreate(const char *text, int, int upper, int, int) override {
    calls.push_back(std::string("create ") + (text ? text : "") + " " + std::to_string(upper));
  }
  void progressDestroy() override { calls.push_back("destroy"); }
  void progressStepIt() override { calls.push_back("step"); }
  void feedbackLine(int colorIndex, const Point3 *, const Point3 *) override {
    calls.push_back("line " + std::to_string(colorIndex));
  }
};

class HostTest : public ::testing::Test {
protected:
  RecordingHost host;
  void SetUp() override {
    hostInstall(&host);
    hostSetPumpInterval(0);   // every poll pumps: the counts below are exact
  }
  // EndBusy and ProgressBarDestroy run while the host is still installed. The host is uninstalled
  // before the fixture, and the RecordingHost inside it, is destroyed; otherwise the layer would
  // keep a dangling pointer.
  void TearDown() override {
    hostSetPumpInterval(0);
    EndBusy();
    ProgressBarDestroy();
    hostInstall(nullptr);
    hostSetLogPath(nullptr);
  }
};

TEST_F(HostTest, BusyAndAbortProtocol) {
  EXPECT_EQ(IsBusy(), 0);
  BeginBusy();
  EXPECT_EQ(IsBusy(), 1);
  EXPECT_EQ(PollUserAbort(), 0);
  SetUserAbort();
  EXPECT_NE(PollUserAbort(), 0);
  // A new computation starts without the old abort.
  BeginBusy();
  EXPECT_EQ(PollUserAbort(), 0);
  host.abortOnPump = true;  // the user presses Stop while events are handled
  EXPECT_NE(PollUserAbort(), 0);
  EndBusy();
  EXPECT_EQ(IsBusy(), 0);
  EXPECT_EQ(PollUserAbort(), 0);  // outside a busy section nothing is pumped
  EndBusy();                       // harmless without BeginBusy
  // Four polls happen inside a busy section and each pumps, even the one made with the abort
  // already set. The fifth comes after EndBusy and adds nothing.
  EXPECT_EQ(host.pumps, 4);
  // Both BeginBusy calls are reported, but the second EndBusy is silent because the section had
  // already ended.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "busy", "idle"}));
}

TEST_F(HostTest, ProgressCallsNeedABar) {
  ProgressBarStepIt();
  ProgressBarDestroy();
  ProgressBarCreate(nullptr, 100, 5000, 0, 0);
  ProgressBarStepIt();
  ProgressBarDestroy();
  ProgressBarStepIt();
  // The step and destroy before the create leave no trace, nor does the step after the destroy.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"create  5000", "step", "destroy"}));
}

TEST_F(HostTest, TraceErrorAndFeedbackReachTheHost) {
  TraceError(-2, __FILE__, __LINE__);
  displayFeedbackLine(nullptr, nullptr);
  displayFeedbackLineColored(3, nullptr, nullptr);
  // A line drawn without a colour arrives with index 7. The missing "noline" shows that a positive
  // line number was passed on.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"error -2", "line 7", "line 3"}));
}

TEST_F(HostTest, BusySectionsDoNotNestAndTheFlagIsReadWithoutPumping) {
  BeginBusy();
  SetUserAbort();
  BeginBusy();   // a nested begin only clears the abort flag
  EXPECT_EQ(GetUserAbort(), 0);
  SetUserAbort();
  EXPECT_EQ(GetUserAbort(), 1);
  EndBusy();     // the first end ends it for everyone
  EXPECT_EQ(IsBusy(), 0);
  // The abort set just before EndBusy no longer reads as set once the section is over.
  EXPECT_EQ(GetUserAbort(), 0);
  EXPECT_EQ(host.pumps, 0);
  PumpPendingMessages();   // not busy: nothing
  EXPECT_EQ(host.pumps, 0);
}

TEST_F(HostTest, ThePumpIsThrottledByTimeButStopsARunWithinTheInterval) {
  hostSetPumpInterval(20);
  BeginBusy();
  const auto start = std::chrono::steady_clock::now();
  host.abortOnPump = false;
  EXPECT_EQ(PollUserAbort(), 0);   // the first poll of a section pumps at once
  EXPECT_EQ(host.pumps, 1);
  for (int polls = 0; polls < 1000; ++polls) PollUserAbort();
  const auto quick = std::chrono::steady_clock::now() - start;
  // A slow machine may need more than 20 ms for the thousand polls, and a second pump would then
  // be legitimate, so the count is checked just for a fast run.
  if (quick < std::chrono::milliseconds(20)) {
    EXPECT_EQ(host.pumps, 1);
  }
  // Esc pressed: the next pass sees it no later than one interval after.
  host.abortOnPump = true;
  const auto pressed = std::chrono::steady_clock::now();
  // Spins until a pump raises the abort. The limit of 200 ms is ten intervals, which leaves room
  // for scheduling delays.
  while (!PollUserAbort()) {
  }
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(200));
  BeginBusy();   // a new section pumps at its first poll again
  // Read after BeginBusy, so the difference counts the pump of the poll alone.
  const int before = host.pumps;
  host.abortOnPump = false;
  PollUserAbort();
  EXPECT_EQ(host.pumps, before + 1);
}

// Shows what ShowErrorCode hands the host.
class ErrorBoxHost : public HostServices {
public:
  std::vector<std::pair<int, std::string>> boxes;
  // The text is copied into a std::string, so it may not be null.
  void showErrorCode(int messageId, const char *text) override { boxes.emplace_back(messageId, text); }
};

TEST(HostStatus, CodesNameTheirMessages) {
  struct Case {
    int code, id;
    const char *text;
  };
  // Code, message id, text. Codes -10 and -11 share a text under two ids, while -15 and -27 share
  // the id as well. Texts are compared character by character, the trailing space of -50 included.
  const Case cases[] = {
      {-1, 61496, "Algorithmic failure - cannot proceed!"},
      {-3, 61495, "Degenrate geometry encountered!"},
      {-10, 61482, "Invalid geometric condition encountered!"},
      {-11, 61483, "Invalid geometric condition encountered!"},
      {-15, 61487, "Unsupported condition encountered!  Please check input parameters."},
      {-27, 61487, "Unsupported condition encountered!  Please check input parameters."},
      {-18, 62008, "Failed to read from external file"},
      {-20, 62022, "Processing aborted!"},
      {-50, 62012, "Internal Parasolid Error Encountered! "},
      {-300, 62276, "Simulation Libary Error!"},
      {-704, 1187, "Please select distinct start and end points."},
      {-810, 62693, "Invalid thread length!  Please check parameters and try again."},
      // Codes outside the table, zero and positive ones included.
      {0, 61489, "Unknown internal error!"},
      {5, 61489, "Unknown internal error!"},
      {-37, 61489, "Unknown internal error!"},
      {-40, 61489, "Unknown internal error!"},
      {-52, 61489, "Unknown internal error!"},
      {-9999, 61489, "Unknown internal error!"},
  };
  ErrorBoxHost host;
  HostServices *previous = hostInstall(&host);
  for (const Case &c : cases) {
    // Starts at -1, which no case expects, so an id left unwritten fails the comparison.
    int id = -1;
    ErrorCodeToMessageId(c.code, &id);
    EXPECT_EQ(id, c.id) << c.code;
    ShowErrorCode(c.code);
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back(), std::make_pair(c.id, std::string(c.text))) << c.code;
  }
  hostInstall(previous);
}

TEST(HostStatus, EveryCodeOfTheTableHasItsText) {
  // The range also covers codes without an entry of their own; they must resolve to the fallback
  // message, not to an empty text.
  for (int code = -1000; code <= 0; ++code) {
    int id = 0;
    ErrorCodeToMessageId(code, &id);
    EXPECT_STRNE(StringTableGet(id), "") << code;
  }
}

TEST(HostMarkers, TwoFilledSquaresAndNothingElse) {
  for (int index : {0, 1}) {
    const unsigned char *bits = nullptr;
    ASSERT_EQ(GetMarkerBitmap(index, &bits), 1);
    ASSERT_NE(bits, nullptr);
    // The bitmap has 8 rows of 4 bytes. The first byte carries the 8 set pixels, and the other
    // three are OR-ed so that one check proves them zero.
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(bits[row * 4], 0xFF);
      EXPECT_EQ(bits[row * 4 + 1] | bits[row * 4 + 2] | bits[row * 4 + 3], 0);
    }
  }
  for (int index : {-1, 2, 100}) {
    // Starts non-null, so the check below proves that a refused index resets the pointer.
    const unsigned char *bits = reinterpret_cast<const unsigned char *>("x");
    EXPECT_EQ(GetMarkerBitmap(index, &bits), 0);
    EXPECT_EQ(bits, nullptr);
  }
}

// March 7, 2005, 9:05:12 local time. tm counts years from 1900 and months from 0, and tm_isdst =
// -1 leaves daylight saving to mktime, so the printed time is the same in each time zone.
std::time_t fixedClock() {
  std::tm t{};
  t.tm_year = 2005 - 1900;
  t.tm_mon = 2;   // March
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(HostLog, TheLineHasTheFixedFormatAndSetLogFileStartsAnEmptyLog) {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/spindara_logXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/SDLog.txt";
  {
    std::ofstream old(path);
    old << "last run\n";
  }
  hostSetClock(fixedClock);
  char small[6];
  // Six bytes hold five characters and the terminator.
  FormatLogTime(small, sizeof small);
  EXPECT_STREQ(small, "3/7/2");   // cut to fit, always ended
  SetLogFile(path.c_str());       // the previous run's log is gone
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  WriteLogLine("Starting Turn Rough Machining    ***********************************");
  std::ifstream in(path);
  std::string line, extra;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_FALSE(std::getline(in, extra));
  EXPECT_EQ(line, "3/7/2005-9:5:12: Starting Turn Rough Machining    ***********************************");
  // An empty path deletes nothing and switches logging off.
  SetLogFile("");
  WriteLogLine("lost");
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  hostSetClock(nullptr);
  std::remove(path.c_str());
  // rmdir removes an empty directory only, so the log file has to go first.
  rmdir(dir);
}

// Mostly a test that nothing crashes: with no host and with null points, the calls return and
// those with a checked result give 0.
TEST(HostHeadless, EverythingIsHarmlessWithoutAHost) {
  hostInstall(nullptr);
  BeginBusy();
  EXPECT_EQ(PollUserAbort(), 0);
  ProgressBarCreate("Faceting Faces", 100, 5000, 0, 0);
  ProgressBarSetRange(0, 10, 1);
  ProgressBarSetPos(3);
  EXPECT_EQ(ProgressBarSetText("x"), 0);
  ProgressBarDestroy();
  displayFeedbackMarkerColored(1, nullptr);
  displayFeedbackArc3Points(2, nullptr, nullptr, nullptr);
  displayFeedbackCircle3Points(2, nullptr, nullptr, nullptr);
  const Point3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  displaySelectGridColor(2);
  displayDrawShadedTriangle(&a, &b, &c);
  displayDrawShadedTriangle(nullptr, &b, &c);
  TraceError(-7, "x.cpp", 1);
  EndBusy();
}

// "month/day/year-hour:minute:second: " at the start of a log line.
bool hasTimeStamp(const std::string &line) {
  int mo = 0, d = 0, y = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n is not counted in the result, so a full match gives 6, and used stays 0 if the last colon
  // is missing. A space in the format also matches no space at all, hence the compare below. For
  // "3/7/2005-9:5:12: done" used is 17 and the characters at 15 and 16 must be ": ".
  if (std::sscanf(line.c_str(), "%d/%d/%d-%d:%d:%d: %n", &mo, &d, &y, &h, &mi, &s, &used) != 6 || used == 0) return false;
  return mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && y >= 2000 && h <= 23 && mi <= 59 && s <= 60 &&
         line.compare(static_cast<size_t>(used) - 2, 2, ": ") == 0;
}

TEST(HostLog, LinesCarryTheLocalTimeAndNothingIsWrittenWithoutAPath) {
  char dir[] = "/tmp/spindara_logXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/SDLog.txt";

  hostSetLogPath(nullptr);
  WriteLogLine("lost");
  EXPECT_STREQ(hostGetLogPath(), "");
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  hostSetLogPath(path.c_str());
  WriteLogLine("Starting Turn Rough Machining    ***********************************");
  WriteLogLine("done");
  hostSetLogPath("");

  std::ifstream in(path);
  std::string line1, line2, extra;
  ASSERT_TRUE(std::getline(in, line1));
  ASSERT_TRUE(std::getline(in, line2));
  EXPECT_FALSE(std::getline(in, extra));
  EXPECT_TRUE(hasTimeStamp(line1)) << line1;
  EXPECT_NE(line1.find(": Starting Turn Rough Machining    ****"), std::string::npos);
  EXPECT_TRUE(hasTimeStamp(line2)) << line2;
  EXPECT_EQ(line2.substr(line2.size() - 6), ": done");

  // The parent folder does not exist, so the log cannot be created there.
  hostSetLogPath((std::string(dir) + "/missing/SDLog.txt").c_str());
  WriteLogLine("cannot open: ignored");
  hostSetLogPath(nullptr);
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace

namespace {

TEST(HostDrawing, LineWidthsAreClampedAndHeadlessProjectionIsTopView) {
  struct Case {
    double asked, set;
  };
  const Case cases[] = {{0.1, 0.5}, {2.5, 2.5}, {40.0, 10.0}, {-1.0, 0.5}};
  // The setter returns the width it replaces, which is how the clamped value is read back: asking
  // for 40.0 returns 1.0, and setting 1.0 again returns 10.0.
  double previous = displaySetLineWidth(1.0);
  for (const Case &tc : cases) {
    EXPECT_EQ(displaySetLineWidth(tc.asked), 1.0);
    EXPECT_EQ(displaySetLineWidth(1.0), tc.set);
  }
  displaySetLineWidth(previous);
  EXPECT_EQ(displayLineWidthFromInt(0), 0.5);
  EXPECT_EQ(displayLineWidthFromInt(3), 3.0);
  EXPECT_EQ(displayLineWidthFromInt(25), 10.0);

  // Coordinates go to the nearest integer and z is ignored. Values beyond int end at INT_MAX or
  // INT_MIN, since converting such a double directly is undefined.
  const Point3 p{12.4, -7.6, 99.0}, far{1e30, -1e30, 0.0};
  int x = 0, y = 0;
  displayWorldToScreen(&p, &x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -8);
  displayWorldToScreen(&far, &x, &y);
  EXPECT_EQ(x, INT_MAX);
  EXPECT_EQ(y, INT_MIN);
}

}  // namespace
