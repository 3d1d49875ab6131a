#pragma once
// Host services: busy state, user abort, log, error trace, progress bar and feedback drawing.
// The core reaches the user interface only through these calls. A headless implementation
// is installed by default (console programs, tests); the main program installs its own.

#include <cstddef>
#include <ctime>

struct Point3;

// Busy and abort protocol. Busy sections do not nest: a second BeginBusy only clears the abort
// flag, and the first EndBusy ends the busy state.
void BeginBusy();          // sets busy, clears abort
void EndBusy();            // clears busy and abort
int PollUserAbort();       // PumpPendingMessages, then the abort flag
int GetUserAbort();        // the abort flag, without pumping
void SetUserAbort();       // Stop, Pause and Esc
int IsBusy();
// Lets the host handle pending events, only while busy. Passes are throttled by time: a pass
// runs when the interval has gone by since the last one (the first poll of a busy section pumps
// at once), so a poll in an inner loop costs little more than reading the flag.
void PumpPendingMessages();
void hostSetPumpInterval(int milliseconds);   // 0 (every poll pumps) until a host sets one

// Log. Every line is "%s: %s\n" with the local time as month/day/year-hour:minute:second.
// Nothing is written while no log path is set.
void WriteLogLine(const char *text);
void hostSetLogPath(const char *path);   // null or "" turns the log off
const char *hostGetLogPath();            // "" when off
// Sets the log path and deletes the file of that name, so a run starts with an empty log.
void SetLogFile(const char *path);
// The local time as "%d/%d/%d-%d:%d:%d" (month, day, year, hour, minute, second), cut to fit
// the buffer and always terminated.
void FormatLogTime(char *buffer, std::size_t size);
// The clock of the log (null puts the system clock back); for tests.
void hostSetClock(std::time_t (*clock)());

// Status codes. The string id of a code's message: the table's, 61489 "Unknown internal
// error!" for every other code (zero and positive codes included).
void ErrorCodeToMessageId(int code, int *messageId);
// Shows the code's message in an error box with the id as help context.
void ShowErrorCode(int code);

// The two 8x8 point-marker bitmaps (4 bytes a row, first byte the pixels, high bit left):
// index 0 or 1 stores the bitmap and returns 1; any other index stores null and returns 0.
int GetMarkerBitmap(int index, const unsigned char **bitmap);

// Error-trace hook: called with the status, source file and line before every error return.
void TraceError(int status, const char *sourceFile, int line);

// Messages to the user (kind: HOST_MESSAGE_*). The headless host shows nothing.
enum : int { HOST_MESSAGE_INFO = 0, HOST_MESSAGE_WARNING = 1, HOST_MESSAGE_ERROR = 2 };
void ShowUserMessage(int kind, const char *text);

// The one status-bar progress bar; every call but ProgressBarCreate does nothing without a bar.
void ProgressBarCreate(const char *text, int widthPercent, int upperBound, int smooth, int pane);
void ProgressBarDestroy();
int ProgressBarIsShown();   // 1 while a bar is shown
void ProgressBarSetRange(int lower, int upper, int step);
int ProgressBarSetText(const char *text);   // 1 when the bar was laid out again
void ProgressBarSetPos(int position);
void ProgressBarStepIt();

// Feedback drawing over the active view. Colour indexes: 0 and 4 red, 1 blue, 2 green,
// 3 cyan, 5 magenta, 6 yellow, 7 and any other white, -1 the view's own feedback colour.
void displayFeedbackLine(const Point3 *from, const Point3 *to);
void displayFeedbackLineColored(int colorIndex, const Point3 *from, const Point3 *to);
void displayFeedbackMarkerColored(int colorIndex, const Point3 *at);
void displayFeedbackArc3Points(int colorIndex, const Point3 *start, const Point3 *mid, const Point3 *end);
void displayFeedbackCircle3Points(int colorIndex, const Point3 *p1, const Point3 *p2, const Point3 *p3);

// Drawing into the view's scene (toolpaths). Colour indexes as for feedback lines.
void displaySetColorRGB(int r, int g, int b);                      // components 0..255
void displayDrawLine(const Point3 *from, const Point3 *to);         // in the current colour
void displayDrawColoredLine(int colorIndex, const Point3 *from, const Point3 *to);
double displaySetLineWidth(double width);   // clamped to 0.5 .. 10; returns the previous width
double displayLineWidthFromInt(int setting);  // 0.5 for 0 (and below), else the setting, at most 10
// The shaded height-grid stock: selects one of its three colours (0 stock, 1 cut in this
// simulation, 2 cut by a transfer move), then draws lit triangles in it, each with the normal of
// its corners in their order.
void displaySelectGridColor(int color);
void displayDrawShadedTriangle(const Point3 *a, const Point3 *b, const Point3 *c);
// Window coordinates of a model point in the active view. The headless host has no view and
// projects onto XY at one pixel per unit (rounded, clamped to the int range).
void displayWorldToScreen(const Point3 *point, int *x, int *y);

// What a host implements. Every method has a do-nothing default, which is the headless host.
class HostServices {
public:
  virtual ~HostServices() = default;
  virtual void busyChanged(bool /*busy*/) {}
  virtual void pumpEvents() {}      // dispatch pending window messages, run idle processing
  virtual void traceError(int /*status*/, const char * /*file*/, int /*line*/) {}
  virtual void showMessage(int /*kind*/, const char * /*text*/) {}
  // An error box for a status code's message; the headless host shows nothing.
  virtual void showErrorCode(int /*messageId*/, const char * /*text*/) {}
  virtual void progressCreate(const char * /*text*/, int /*widthPercent*/, int /*upperBound*/, int /*smooth*/,
                              int /*pane*/) {}
  virtual void progressDestroy() {}
  virtual void progressSetRange(int /*lower*/, int /*upper*/, int /*step*/) {}
  virtual int progressSetText(const char * /*text*/) { return 0; }
  virtual void progressSetPos(int /*position*/) {}
  virtual void progressStepIt() {}
  virtual void feedbackLine(int /*colorIndex*/, const Point3 * /*from*/, const Point3 * /*to*/) {}
  virtual void feedbackMarker(int /*colorIndex*/, const Point3 * /*at*/) {}
  virtual void feedbackArc3Points(int /*colorIndex*/, const Point3 * /*start*/, const Point3 * /*mid*/,
                                  const Point3 * /*end*/) {}
  virtual void feedbackCircle3Points(int /*colorIndex*/, const Point3 * /*p1*/, const Point3 * /*p2*/,
                                     const Point3 * /*p3*/) {}
  virtual void setColorRGB(int /*r*/, int /*g*/, int /*b*/) {}
  virtual void drawLine(const Point3 * /*from*/, const Point3 * /*to*/) {}
  virtual void drawColoredLine(int /*colorIndex*/, const Point3 * /*from*/, const Point3 * /*to*/) {}
  virtual void selectGridColor(int /*color*/) {}
  virtual void drawShadedTriangle(const Point3 * /*a*/, const Point3 * /*b*/, const Point3 * /*c*/) {}
  // The width comes clamped; returns the width set before.
  virtual double setLineWidth(double width) {
    const double previous = lineWidth_;
    lineWidth_ = width;
    return previous;
  }
  virtual void worldToScreen(const Point3 *point, int *x, int *y);

private:
  double lineWidth_ = 1.0;
};

// Installs a host (null puts the headless one back); returns the one installed before.
HostServices *hostInstall(HostServices *services);
