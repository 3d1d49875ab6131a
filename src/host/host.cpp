/*
 * Holds the process-wide busy, abort, log and progress state and passes whatever the user should
 * see to the one installed HostServices object. A long job calls BeginBusy, polls PollUserAbort in
 * its loops and finishes with EndBusy; the polls let the host handle events, and a handler can
 * call SetUserAbort to have the job see the flag. The progress calls are gated by g_progressShown,
 * and several drawing calls drop null points or clamp values before the host gets them.
 */
#include "host/host.h"

#include "core/bs.h"
#include "host/StringTable.h"

#include <cstdint>
#include <time.h>
#include <cmath>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

HostServices g_headless;
// Never null, as hostInstall turns null into g_headless; the calls below therefore use it without
// a check.
HostServices *g_host = &g_headless;

int g_busy = 0;
int g_userAbort = 0;
bool g_progressShown = false;
std::string g_logPath;
std::time_t (*g_clock)() = nullptr;

// The pump's clock: the coarse monotonic clock (a few milliseconds of resolution, read without a
// system call), so a poll between two passes costs little more than the flag.
int64_t pumpClockNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t g_pumpIntervalNs = 0;   // headless: every poll pumps; the main program sets its throttle
int64_t g_lastPumpNs = 0;
// Cleared by BeginBusy, so the first poll of a section pumps however recent the last pass of the
// section before was.
bool g_pumpedInSection = false;

constexpr double kMinLineWidth = 0.5, kMaxLineWidth = 10.0;

// Converting NaN or an out-of-range double to int is undefined, so these cases are settled before
// rounding. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int screenCoordinate(double v) {
  if (!(v == v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(std::lround(v));
}

}  // namespace

// The headless host is reported as null, so handing the result back to hostInstall restores the
// earlier state in either case. Only the pointer is kept: the caller must keep the object alive
// while it is installed.
HostServices *hostInstall(HostServices *services) {
  HostServices *previous = g_host == &g_headless ? nullptr : g_host;
  g_host = services ? services : &g_headless;
  return previous;
}

void BeginBusy() {
  g_busy = 1;
  g_userAbort = 0;
  g_pumpedInSection = false;
  // Called after the flags are set, so a host that asks IsBusy from here already gets 1.
  g_host->busyChanged(true);
}

void EndBusy() {
  const bool wasBusy = g_busy != 0;
  g_busy = 0;
  g_userAbort = 0;
  // An EndBusy without a busy section clears the abort flag but sends the host no notice.
  if (wasBusy) g_host->busyChanged(false);
}

void PumpPendingMessages() {
  if (!g_busy) return;
  const int64_t now = g_pumpIntervalNs > 0 ? pumpClockNs() : 0;
  // With an interval of 20 ms and a pass at 100 ms, a poll at 112 returns here and one at 120
  // pumps.
  if (g_pumpedInSection && now - g_lastPumpNs < g_pumpIntervalNs) return;
  g_pumpedInSection = true;
  // Stamped before the pass, so the time spent on events counts towards the interval, and with an
  // interval set a poll made from a handler is throttled instead of pumping again at once.
  g_lastPumpNs = now;
  g_host->pumpEvents();
}

void hostSetPumpInterval(int milliseconds) {
  // Widened before the multiplication: 3000 ms is 3000000000 ns, more than a 32-bit int holds.
  g_pumpIntervalNs = int64_t(milliseconds > 0 ? milliseconds : 0) * 1000000;
}

int PollUserAbort() {
  // Pumping comes first, so a stop requested during this very pass is already in the returned
  // flag.
  PumpPendingMessages();
  return g_userAbort;
}

int GetUserAbort() { return g_userAbort; }

// Only raises the flag; the running job has to read it and return. It stays set until BeginBusy or
// EndBusy clears it.
void SetUserAbort() { g_userAbort = 1; }

int IsBusy() { return g_busy; }

void hostSetLogPath(const char *path) { g_logPath = path ? path : ""; }

// Points into g_logPath, so the pointer is good only until the path is set again.
const char *hostGetLogPath() { return g_logPath.c_str(); }

void SetLogFile(const char *path) {
  hostSetLogPath(path);
  if (!g_logPath.empty()) std::remove(g_logPath.c_str());
}

void hostSetClock(std::time_t (*clock)()) { g_clock = clock; }

void FormatLogTime(char *buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::time_t now = g_clock ? g_clock() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Integers only: the process locale cannot change this text.
  std::snprintf(buffer, size, "%d/%d/%d-%d:%d:%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec);
}

// The file is opened and closed for every line, so a finished line has left the program's buffers
// before the caller goes on. If the file cannot be opened, the line is dropped silently.
void WriteLogLine(const char *text) {
  if (g_logPath.empty()) return;
  FILE *f = std::fopen(g_logPath.c_str(), "a");
  if (!f) return;
  // Large enough for any values: six ints of at most 11 characters, five separators and the
  // terminator make 72.
  char stamp[96];
  FormatLogTime(stamp, sizeof stamp);
  std::fprintf(f, "%s: %s\n", stamp, text ? text : "");
  std::fclose(f);
}

namespace {

struct StatusMessage {
  int code;
  int messageId;
};

// Status code -> string id of its message. Some codes share an id (-15 and -27), and some ids
// carry the same text (-10 and -11).
constexpr StatusMessage kStatusMessages[] = {
    {-1, 61496},   {-2, 61497},   {-3, 61495},   {-4, 61498},   {-5, 61477},   {-6, 61478},   {-7, 61479},
    {-8, 61480},   {-9, 61481},   {-10, 61482},  {-11, 61483},  {-12, 61484},  {-13, 61485},  {-14, 61486},
    {-15, 61487},  {-16, 62006},  {-17, 62009},  {-18, 62008},  {-19, 62010},  {-20, 62022},  {-21, 62034},
    {-22, 62043},  {-23, 62080},  {-24, 62081},  {-25, 62218},  {-26, 62219},  {-27, 61487},  {-28, 62231},
    {-29, 61499},  {-30, 61500},  {-31, 61501},  {-32, 61502},  {-33, 62235},  {-34, 61490},  {-35, 62326},
    {-36, 62327},  {-38, 62328},  {-39, 62329},  {-47, 62599},  {-48, 62674},  {-49, 62675},  {-50, 62012},
    {-51, 62051},  {-53, 62085},  {-54, 62083},  {-55, 62084},  {-56, 62185},  {-57, 62196},  {-58, 62228},
    {-59, 62688},  {-60, 62264},  {-61, 62265},  {-62, 62266},  {-63, 62292},  {-64, 62293},  {-65, 62283},
    {-76, 62294},  {-77, 62295},  {-78, 62296},  {-101, 61488}, {-300, 62276}, {-450, 62267}, {-451, 62268},
    {-500, 62036}, {-501, 62011}, {-601, 62642}, {-602, 62643}, {-603, 62644}, {-604, 62655}, {-701, 62649},
    {-702, 62511}, {-703, 62601}, {-704, 1187},  {-705, 62664}, {-706, 62669}, {-707, 62672}, {-708, 61493},
    {-709, 62690}, {-711, 1207},  {-801, 61503}, {-810, 62693},
};

constexpr int kUnknownErrorMessage = 61489;

// Two filled squares, origin 4, 4 when drawn.
constexpr unsigned char kMarkerBitmap[2][32] = {
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0},
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0},
};

}  // namespace

void ErrorCodeToMessageId(int code, int *messageId) {
  if (!messageId) return;
  *messageId = kUnknownErrorMessage;
  // Codes missing from the table, such as -37 or 0, keep the default stored above.
  for (const StatusMessage &m : kStatusMessages) {
    if (m.code == code) {
      *messageId = m.messageId;
      return;
    }
  }
}

void ShowErrorCode(int code) {
  int id = kUnknownErrorMessage;
  ErrorCodeToMessageId(code, &id);
  g_host->showErrorCode(id, StringTableGet(id));
}

int GetMarkerBitmap(int index, const unsigned char **bitmap) {
  const bool known = index == 0 || index == 1;
  // The index is checked before the array is touched; a null bitmap just asks whether the index
  // exists.
  if (bitmap) *bitmap = known ? kMarkerBitmap[index] : nullptr;
  return known ? 1 : 0;
}

void TraceError(int status, const char *sourceFile, int line) { g_host->traceError(status, sourceFile, line); }

void ShowUserMessage(int kind, const char *text) { g_host->showMessage(kind, text ? text : ""); }

void ProgressBarCreate(const char *text, int widthPercent, int upperBound, int smooth, int pane) {
  // A bar still shown is destroyed first, so the host gets a progressDestroy between two
  // progressCreate calls.
  if (g_progressShown) g_host->progressDestroy();
  g_progressShown = true;
  g_host->progressCreate(text, widthPercent, upperBound, smooth, pane);
}

int ProgressBarIsShown() { return g_progressShown ? 1 : 0; }

void ProgressBarDestroy() {
  if (!g_progressShown) return;
  // Cleared before the host is called, so a nested ProgressBarDestroy from there does nothing.
  g_progressShown = false;
  g_host->progressDestroy();
}

void ProgressBarSetRange(int lower, int upper, int step) {
  if (g_progressShown) g_host->progressSetRange(lower, upper, step);
}

int ProgressBarSetText(const char *text) { return g_progressShown ? g_host->progressSetText(text) : 0; }

void ProgressBarSetPos(int position) {
  if (g_progressShown) g_host->progressSetPos(position);
}

void ProgressBarStepIt() {
  if (g_progressShown) g_host->progressStepIt();
}

void displayFeedbackLine(const Point3 *from, const Point3 *to) { g_host->feedbackLine(7, from, to); }

void displayFeedbackLineColored(int colorIndex, const Point3 *from, const Point3 *to) {
  g_host->feedbackLine(colorIndex, from, to);
}

void displayFeedbackMarkerColored(int colorIndex, const Point3 *at) { g_host->feedbackMarker(colorIndex, at); }

void displayFeedbackArc3Points(int colorIndex, const Point3 *start, const Point3 *mid, const Point3 *end) {
  g_host->feedbackArc3Points(colorIndex, start, mid, end);
}

void displayFeedbackCircle3Points(int colorIndex, const Point3 *p1, const Point3 *p2, const Point3 *p3) {
  g_host->feedbackCircle3Points(colorIndex, p1, p2, p3);
}

// Default projection: z is ignored, a null point gives 0, 0, and either output may be null.
void HostServices::worldToScreen(const Point3 *point, int *x, int *y) {
  if (x) *x = point ? screenCoordinate(point->x) : 0;
  if (y) *y = point ? screenCoordinate(point->y) : 0;
}

void displaySetColorRGB(int r, int g, int b) { g_host->setColorRGB(r, g, b); }

void displayDrawLine(const Point3 *from, const Point3 *to) {
  // A call with a null end is dropped here, so the host's drawLine gets two points from this path.
  if (from && to) g_host->drawLine(from, to);
}

void displayDrawColoredLine(int colorIndex, const Point3 *from, const Point3 *to) {
  if (from && to) g_host->drawColoredLine(colorIndex, from, to);
}

void displaySelectGridColor(int color) { g_host->selectGridColor(color); }

void displayDrawShadedTriangle(const Point3 *a, const Point3 *b, const Point3 *c) {
  if (a && b && c) g_host->drawShadedTriangle(a, b, c);
}

double displaySetLineWidth(double width) {
  // Written as a negated test so that NaN, which fails every comparison, also becomes 0.5.
  if (!(width >= kMinLineWidth)) width = kMinLineWidth;
  if (width > kMaxLineWidth) width = kMaxLineWidth;
  return g_host->setLineWidth(width);
}

double displayLineWidthFromInt(int setting) {
  if (setting <= 0) return kMinLineWidth;
  // Settings 1 to 10 pass unchanged; 15 gives 10.
  return setting > int(kMaxLineWidth) ? kMaxLineWidth : double(setting);
}

void displayWorldToScreen(const Point3 *point, int *x, int *y) { g_host->worldToScreen(point, x, y); }
