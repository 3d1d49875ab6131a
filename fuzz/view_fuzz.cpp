// The view section of the part file: read, saved, read again; the second save must be the same
// bytes, and a camera that was taken must be usable as read.

#include <cstdint>

#include "app/vwport.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"

namespace {

constexpr const char *kView = "view section";

int readView(const std::string &path, CViewPort *out) {
  FuzzBinFile f(path);
  return out->Read(&f.reader);
}

}  // namespace

int fuzzViewSection(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  CViewPort view;
  int st = readView(in, &view);
  if (st != ST_OK) return 0;
  fuzzCheck(size >= size_t(kViewSectionBytes), kView, "a camera was taken from too few bytes");
  fuzzCheck(view.IsUsable(), kView, "an unusable camera was taken", st);
  // What the view does with it: conversions stay finite.
  int x = 0, y = 0;
  view.WorldToScreen(view.target, &x, &y);
  view.Resize(view.width + 1, view.height + 1);
  view.FitScene();
  st = fuzzSave("out", [&](SafeWriter *w) { return view.Write(w); });
  fuzzCheck(st == ST_OK, kView, "a camera that was read cannot be saved", st);
  CViewPort again;
  st = readView(fuzzPath("out"), &again);
  fuzzCheck(st == ST_OK, kView, "a saved camera cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return again.Write(w); });
  fuzzCheck(st == ST_OK && fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kView,
            "the second save differs from the first");
  return 0;
}
