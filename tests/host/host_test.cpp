#include "host/host.h"

#include "core/bs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Records what the core asks of the host.
class RecordingHost : public HostServices {
public:
  std::vector<std::string> calls;
  int pumps = 0;
  bool abortOnPump = false;

  void busyChanged(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
  void pumpEvents() override {
    ++pumps;
    if (abortOnPump) SetUserAbort();
  }
  void traceError(int status, const char *, int line) override {
    calls.push_back("error " + std::to_string(status) + (line > 0 ? "" : " noline"));
  }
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
  void SetUp() override { hostInstall(&host); }
  void TearDown() override {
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
  EXPECT_EQ(PollUserAbort(), 1);  // the pump still sets it
  EndBusy();                       // harmless without BeginBusy
  EXPECT_EQ(host.pumps, 5);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "busy", "idle"}));
}

TEST_F(HostTest, ProgressCallsNeedABar) {
  ProgressBarStepIt();
  ProgressBarDestroy();
  ProgressBarCreate(nullptr, 100, 5000, 0, 0);
  ProgressBarStepIt();
  ProgressBarDestroy();
  ProgressBarStepIt();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"create  5000", "step", "destroy"}));
}

TEST_F(HostTest, TraceErrorAndFeedbackReachTheHost) {
  TraceError(-2, __FILE__, __LINE__);
  displayFeedbackLine(nullptr, nullptr);
  displayFeedbackLineColored(3, nullptr, nullptr);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"error -2", "line 7", "line 3"}));
}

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
  double previous = displaySetLineWidth(1.0);
  for (const Case &tc : cases) {
    EXPECT_EQ(displaySetLineWidth(tc.asked), 1.0);
    EXPECT_EQ(displaySetLineWidth(1.0), tc.set);
  }
  displaySetLineWidth(previous);
  EXPECT_EQ(displayLineWidthFromInt(0), 0.5);
  EXPECT_EQ(displayLineWidthFromInt(3), 3.0);
  EXPECT_EQ(displayLineWidthFromInt(25), 10.0);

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
