// The document's side of the update hints and of the part file's view section.
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "app/vwport.h"

#include <memory>

namespace {

constexpr int kPartLoadedHint = 6;

}  // namespace

void CKeltDoc::UpdateViews(int hint, void *data, wxView *sender) {
  // A viewport with hint 6 is handed over: exactly one view takes it.
  std::unique_ptr<CViewPort> handed;
  if (hint == kPartLoadedHint && data) handed.reset(static_cast<CViewPort *>(data));
  for (wxView *view : GetViewsVector()) {
    if (view == sender) continue;
    auto *kelt = dynamic_cast<CKeltView *>(view);
    if (kelt == nullptr) {
      // Other views get the hint without a viewport they could keep.
      ViewHint h(hint, handed ? nullptr : data);
      view->OnUpdate(sender, &h);
      continue;
    }
    kelt->Update(hint, hint == kPartLoadedHint ? handed.release() : data, sender);
  }
}

CKeltView *CKeltDoc::KeltView() const {
  for (wxView *view : GetViewsVector())
    if (auto *kelt = dynamic_cast<CKeltView *>(view)) return kelt;
  return nullptr;
}

const PartViewBody *CKeltDoc::ViewSection() const {
  CKeltView *view = KeltView();
  return view ? &view->ViewPort() : nullptr;
}

std::unique_ptr<PartViewBody> CKeltDoc::NewViewSection() { return std::make_unique<CViewPort>(); }

void CKeltDoc::ApplyViewSection(std::unique_ptr<PartViewBody> body) {
  // Only a camera of our own kind can be shown; anything else fits the scene.
  std::unique_ptr<CViewPort> viewPort(dynamic_cast<CViewPort *>(body.get()));
  if (viewPort) body.release();
  UpdateViews(kPartLoadedHint, viewPort.release());
}
