#pragma once
// The progress control shown inside a pane of the main status bar while long work runs. The
// host's progress calls create, drive and destroy the one instance.

#include "app/StatusPanes.h"

#include <string>

#include <wx/gauge.h>
#include <wx/weakref.h>

class wxStatusBar;

class CProgressBar {
public:
  CProgressBar(const char *text, int widthPercent, int upperBound, int smooth, int pane);
  ~CProgressBar();
  CProgressBar(const CProgressBar &) = delete;
  CProgressBar &operator=(const CProgressBar &) = delete;

  void SetRange(int lower, int upper, int step);
  void SetPos(int position);
  void SetStep(int step) { step_ = step; }
  void StepIt();
  // Changes the text before the bar; 1 when the bar was laid out again.
  int SetText(const char *text);
  // Places the control by the pane's rectangle; 1 when it was laid out.
  int Resize();

  wxGauge *Control() const { return gauge_.get(); }
  int Position() const { return pos_; }

private:
  static wxStatusBar *findStatusBar();
  void show();
  void onBarSize(wxSizeEvent &event);

  std::string text_;
  int percent_ = 100;
  int pane_ = 0;
  wxString savedText_;
  StatusRect placed_{};
  int lower_ = 0, upper_ = 100, step_ = 1, pos_ = 0;
  wxWeakRef<wxStatusBar> bar_;
  wxWeakRef<wxGauge> gauge_;
};
