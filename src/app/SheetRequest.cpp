/*
 * Deep-copies an operation request for a modeless sheet and carries the sheet from a button press
 * to the request posted to the main window. Start makes the copy, Press or Withdraw settles the
 * outcome and closes the window, and WindowGone then releases the frame and posts what Press left
 * pending. The flow owns the copy but only borrows the frame and the original request, and the
 * original is what gets posted.
 */
#include "app/SheetRequest.h"

#include <cstdlib>
#include <cstring>

#include "core/status.h"

namespace {

void *zeroAllocate(std::size_t count, std::size_t size) { return std::calloc(count, size); }

// The copy is bytewise, so a pointer inside a record would be shared with the source. A null
// source leaves *to untouched, which relies on the caller having zeroed it.
template <class T> int copyRecord(const T *from, T **to, SheetAllocator allocate) {
  if (from == nullptr) return 0;
  auto *block = static_cast<T *>(allocate(1, sizeof(T)));
  if (block == nullptr) return ST_NO_MEMORY;
  std::memcpy(block, from, sizeof(T));
  *to = block;
  return 0;
}

// Blocks go back through std::free, so a custom allocator must hand out memory that std::free
// accepts.
template <class T> void freeRecord(T **record) {
  std::free(*record);
  *record = nullptr;
}

}  // namespace

int SheetRequestCopy(const MopRequest *request, MopRequest **copy, SheetAllocator allocate) {
  if (copy == nullptr) return ST_BAD_ARGS;
  *copy = nullptr;
  if (request == nullptr) return 0;
  if (allocate == nullptr) allocate = zeroAllocate;
  auto *c = static_cast<MopRequest *>(allocate(1, sizeof(MopRequest)));
  if (c == nullptr) return ST_NO_MEMORY;
  // Not every allocator need zero its block; null record pointers are what let SheetRequestFree
  // clean up a half-filled copy.
  std::memset(c, 0, sizeof *c);
  c->commandId = request->commandId;
  std::memcpy(c->name, request->name, sizeof c->name);
  c->name[sizeof c->name - 1] = '\0';
  const int status = [&] {
    if (int s = copyRecord(request->millCut, &c->millCut, allocate)) return s;
    if (int s = copyRecord(request->millEngRet, &c->millEngRet, allocate)) return s;
    if (int s = copyRecord(request->holeCycle, &c->holeCycle, allocate)) return s;
    if (int s = copyRecord(request->holeEngRet, &c->holeEngRet, allocate)) return s;
    if (int s = copyRecord(request->turnCut, &c->turnCut, allocate)) return s;
    if (int s = copyRecord(request->turnEngRet, &c->turnEngRet, allocate)) return s;
    if (int s = copyRecord(request->odClearance, &c->odClearance, allocate)) return s;
    if (int s = copyRecord(request->idClearance, &c->idClearance, allocate)) return s;
    return copyRecord(request->faceClearance, &c->faceClearance, allocate);
  }();
  if (status != 0) {
    // A copy with some records missing would be read as if the request had none.
    SheetRequestFree(&c);
    return status;
  }
  *copy = c;
  return 0;
}

void SheetRequestFree(MopRequest **copy) {
  if (copy == nullptr || *copy == nullptr) return;
  MopRequest *c = *copy;
  freeRecord(&c->millCut);
  freeRecord(&c->millEngRet);
  freeRecord(&c->holeCycle);
  freeRecord(&c->holeEngRet);
  freeRecord(&c->turnCut);
  freeRecord(&c->turnEngRet);
  freeRecord(&c->odClearance);
  freeRecord(&c->idClearance);
  freeRecord(&c->faceClearance);
  std::free(c);
  *copy = nullptr;
}

SheetFlow::SheetFlow(SheetFrame *frame, MopRequest *request, bool topLevel)
    : frame_(frame), request_(request), topLevel_(topLevel) {}

SheetFlow::~SheetFlow() { SheetRequestFree(&copy_); }

// Calling this again frees the earlier copy first, so pointers obtained from RequestCopy become
// invalid.
int SheetFlow::Start(SheetAllocator allocate, bool report) {
  SheetRequestFree(&copy_);
  const int status = SheetRequestCopy(request_, &copy_, allocate);
  if (status != 0 && report && frame_ != nullptr) frame_->ShowErrorCode(status);
  return status;
}

void SheetFlow::Shown() {
  shownOnce_ = true;
  if (topLevel_ && frame_ != nullptr && !closing_) frame_->EnableFrame(false);
}

void SheetFlow::ReleaseFrame() {
  // A call before the sheet was shown does not use up the single release.
  if (frameReleased_ || !shownOnce_) return;
  frameReleased_ = true;
  if (topLevel_ && frame_ != nullptr) {
    frame_->EnableFrame(true);
    frame_->BringToFront();
    frame_->ClearPicking();
  }
}

void SheetFlow::HiddenForPick() {
  if (topLevel_ && frame_ != nullptr) frame_->EnableFrame(true);
}

bool SheetFlow::Press(int button, SheetPages *pages) {
  if (closing_ || pages == nullptr) return false;
  if (button == SHEET_GENERATE || button == SHEET_SAVE) {
    // A refusal returns before closing_ is set, so the same button can be pressed again.
    if (!pages->ExchangeShownPages()) return false;
    pages->StorePages();
    pages->ActivePageOK();
    // The pointer is taken before the window goes: the post must not read the closed sheet.
    pendingPost_ = button == SHEET_GENERATE ? SHEET_POST_GENERATE : SHEET_POST_SAVE;
    pendingRequest_ = request_;
  } else {
    pages->ActivePageCancel();
  }
  // Set before CloseWindow, so a press or Withdraw arriving during the close is ignored.
  closing_ = true;
  pages->CloseWindow();
  return true;
}

void SheetFlow::Withdraw(SheetPages *pages) {
  // Once Press has begun closing, a withdrawal no longer cancels its pending post.
  if (closing_ || pages == nullptr) return;
  closing_ = true;
  pendingPost_ = 0;
  pages->CloseWindow();
}

void SheetFlow::WindowGone() {
  if (gone_) return;
  gone_ = true;
  closing_ = true;
  ReleaseFrame();
  // Save (12321) arrives here as post 3; after Cancel or Withdraw it is 0 and nothing is posted.
  // The members are cleared first and none is touched after PostRequest.
  const int post = pendingPost_;
  MopRequest *request = pendingRequest_;
  pendingPost_ = 0;
  pendingRequest_ = nullptr;
  if (post != 0 && frame_ != nullptr) frame_->PostRequest(post, request);
}
