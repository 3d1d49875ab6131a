#include "host/host.h"

#include "core/bs.h"

#include <cmath>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

HostServices g_headless;
HostServices *g_host = &g_headless;

int g_busy = 0;
int g_userAbort = 0;
bool g_progressShown = false;
std::string g_logPath;

constexpr double kMinLineWidth = 0.5, kMaxLineWidth = 10.0;

int screenCoordinate(double v) {
  if (!(v == v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(std::lround(v));
}

}  // namespace

HostServices *hostInstall(HostServices *services) {
  HostServices *previous = g_host == &g_headless ? nullptr : g_host;
  g_host = services ? services : &g_headless;
  return previous;
}

void BeginBusy() {
  g_busy = 1;
  g_userAbort = 0;
  g_host->busyChanged(true);
}

void EndBusy() {
  const bool wasBusy = g_busy != 0;
  g_busy = 0;
  g_userAbort = 0;
  if (wasBusy) g_host->busyChanged(false);
}

int PollUserAbort() {
  g_host->pumpEvents();
  return g_userAbort;
}

void SetUserAbort() { g_userAbort = 1; }

int IsBusy() { return g_busy; }

void hostSetLogPath(const char *path) { g_logPath = path ? path : ""; }

const char *hostGetLogPath() { return g_logPath.c_str(); }

void WriteLogLine(const char *text) {
  if (g_logPath.empty()) return;
  FILE *f = std::fopen(g_logPath.c_str(), "a");
  if (!f) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Integers only: the process locale cannot change this line.
  std::fprintf(f, "%d/%d/%d-%d:%d:%d: %s\n", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
               local.tm_min, local.tm_sec, text ? text : "");
  std::fclose(f);
}

void TraceError(int status, const char *sourceFile, int line) { g_host->traceError(status, sourceFile, line); }

void ShowUserMessage(int kind, const char *text) { g_host->showMessage(kind, text ? text : ""); }

void ProgressBarCreate(const char *text, int widthPercent, int upperBound, int smooth, int pane) {
  if (g_progressShown) g_host->progressDestroy();
  g_progressShown = true;
  g_host->progressCreate(text, widthPercent, upperBound, smooth, pane);
}

int ProgressBarIsShown() { return g_progressShown ? 1 : 0; }

void ProgressBarDestroy() {
  if (!g_progressShown) return;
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

void HostServices::worldToScreen(const Point3 *point, int *x, int *y) {
  if (x) *x = point ? screenCoordinate(point->x) : 0;
  if (y) *y = point ? screenCoordinate(point->y) : 0;
}

void displaySetColorRGB(int r, int g, int b) { g_host->setColorRGB(r, g, b); }

void displayDrawLine(const Point3 *from, const Point3 *to) {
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
  if (!(width >= kMinLineWidth)) width = kMinLineWidth;
  if (width > kMaxLineWidth) width = kMaxLineWidth;
  return g_host->setLineWidth(width);
}

double displayLineWidthFromInt(int setting) {
  if (setting <= 0) return kMinLineWidth;
  return setting > int(kMaxLineWidth) ? kMaxLineWidth : double(setting);
}

void displayWorldToScreen(const Point3 *point, int *x, int *y) { g_host->worldToScreen(point, x, y); }
