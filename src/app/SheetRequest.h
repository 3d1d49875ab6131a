#pragma once
// What the operation sheets decide apart from any window: the modeless sheet's private copy of
// its request, and the road from a Generate, Save or Cancel to the request posted to the main
// window. The window sheets drive SheetFlow; tests drive it with a fake frame and fake pages.

#include <cstddef>

#include "managers/MopRequest.h"

// Allocation of the copy's blocks (zero-filled); tests hand in one that fails.
using SheetAllocator = void *(*)(std::size_t count, std::size_t size);

// A deep copy of the request's name, command and records (not its inputs): 0 and *copy set, or
// -7 with *copy null when an allocation failed (nothing half-built is handed out). A null
// request gives 0 and a null copy.
int SheetRequestCopy(const MopRequest *request, MopRequest **copy, SheetAllocator allocate = nullptr);
// Frees the copy and every record it points to; *copy becomes null.
void SheetRequestFree(MopRequest **copy);

// Buttons of the sheets and what the modal sheet returns.
enum : int { SHEET_GENERATE = 1, SHEET_CANCEL = 2, SHEET_SAVE = 12321 };
// Posted requests: generate, store only.
enum : int { SHEET_POST_GENERATE = 1, SHEET_POST_SAVE = 3 };

// The main window as the sheets see it.
class SheetFrame {
public:
  virtual ~SheetFrame() = default;
  virtual void EnableFrame(bool /*enable*/) {}
  virtual void BringToFront() {}
  virtual void ClearPicking() {}
  // Queues the request to the main window (kind SHEET_POST_*).
  virtual void PostRequest(int /*kind*/, MopRequest * /*request*/) {}
  virtual void ShowErrorCode(int /*code*/) {}
};

// The pages of a sheet as the closing road needs them.
class SheetPages {
public:
  virtual ~SheetPages() = default;
  // The data exchange (saving) of every page that has been shown; false at the first field that
  // cannot be read (that page shows its message and keeps the focus on the field).
  virtual bool ExchangeShownPages() = 0;
  // The pages into the request's records.
  virtual void StorePages() = 0;
  virtual void ActivePageOK() {}
  virtual void ActivePageCancel() {}
  // Destroys the window; SheetFlow::WindowGone follows when it has gone.
  virtual void CloseWindow() = 0;
};

// The modeless sheet's road from its buttons to the posted request.
class SheetFlow {
public:
  // topLevel: the sheet has no parent window (it disables the main window while shown).
  SheetFlow(SheetFrame *frame, MopRequest *request, bool topLevel);
  ~SheetFlow();
  SheetFlow(const SheetFlow &) = delete;
  SheetFlow &operator=(const SheetFlow &) = delete;

  // Makes the private copy: 0, or -7 (no sheet may open then), shown through the frame when
  // `report` is set (a caller that shows the status itself passes false).
  int Start(SheetAllocator allocate = nullptr, bool report = true);
  MopRequest *Request() const { return request_; }
  MopRequest *RequestCopy() const { return copy_; }

  // The sheet is shown or restored (disables the main window), or hidden for a pick (enables it).
  void Shown();
  void HiddenForPick();
  // A button: Generate or Save exchange the shown pages (a refused field keeps the sheet open
  // with nothing stored or posted), store them, close; Cancel closes. True when this
  // press closes the sheet (a closed sheet takes no button).
  bool Press(int button, SheetPages *pages);
  // Closes without storing or posting (the manager withdrew the request).
  void Withdraw(SheetPages *pages);
  // The sheet ends: a sheet that was shown gives the main window back (enabled, in front,
  // picking off), once.
  void ReleaseFrame();
  // The window has gone: ReleaseFrame, then the pending request is posted, once.
  void WindowGone();
  bool Closing() const { return closing_; }

private:
  SheetFrame *frame_;
  MopRequest *request_;
  MopRequest *copy_ = nullptr;
  bool topLevel_;
  bool closing_ = false;
  bool gone_ = false;
  bool shownOnce_ = false;
  bool frameReleased_ = false;
  int pendingPost_ = 0;
  MopRequest *pendingRequest_ = nullptr;
};
