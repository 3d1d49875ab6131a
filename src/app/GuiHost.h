#pragma once
// The host services of the window program: the message pump of a running computation, the
// wait cursor while busy, and message boxes captioned with the program's name.

#include "host/host.h"

#include <functional>
#include <memory>
#include <string>

class CProgressBar;

class GuiHost : public HostServices {
public:
  GuiHost();
  ~GuiHost() override;

  // Called (from the event loop) after a busy section has ended.
  std::function<void()> afterBusy;

  void busyChanged(bool busy) override;
  void pumpEvents() override;
  void showMessage(int kind, const char *text) override;
  void showErrorCode(int messageId, const char *text) override;
  // The progress bar in a pane of the frame's status bar.
  void progressCreate(const char *text, int widthPercent, int upperBound, int smooth, int pane) override;
  void progressDestroy() override;
  void progressSetRange(int lower, int upper, int step) override;
  int progressSetText(const char *text) override;
  void progressSetPos(int position) override;
  void progressStepIt() override;
  CProgressBar *Progress() const { return progress_.get(); }
  // The core's scene drawing goes into the view's GL context while the view paints; outside a
  // paint it draws nothing. Window points come from the view's camera.
  void setColorRGB(int r, int g, int b) override;
  void drawLine(const Point3 *from, const Point3 *to) override;
  void drawColoredLine(int colorIndex, const Point3 *from, const Point3 *to) override;
  void selectGridColor(int color) override;
  void drawShadedTriangle(const Point3 *a, const Point3 *b, const Point3 *c) override;
  double setLineWidth(double width) override;
  void worldToScreen(const Point3 *point, int *x, int *y) override;
  // Feedback marks go to the view over its picture, gone with its next repaint.
  void feedbackLine(int colorIndex, const Point3 *from, const Point3 *to) override;
  void feedbackMarker(int colorIndex, const Point3 *at) override;
  void feedbackArc3Points(int colorIndex, const Point3 *start, const Point3 *mid, const Point3 *end) override;
  void feedbackCircle3Points(int colorIndex, const Point3 *p1, const Point3 *p2, const Point3 *p3) override;

private:
  std::unique_ptr<CProgressBar> progress_;
};

// A message box with the program's caption; returns the wx id of the answer. When the
// environment names a message log (SPINDARA_MESSAGE_LOG) the box is written there instead and
// answered at once (OK, or No for a question), for unattended runs and tests.
int AppMessageBox(const std::string &text, long style);
