// Text to curves with an untrusted font file: FreeType reads the bytes, our code walks the glyph
// outlines. Whatever comes back must be closed outlines, as many as the count says.

#include <cstdint>
#include <cstdlib>

#include "core/cvgeom.h"
#include "core/ring.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "import/FONTInterface.h"
#include "trace/trace.h"

namespace {

bool closed(const Trace *trace) {
  const auto *first = static_cast<const RingNode *>(trace->used);
  if (first == nullptr) return false;
  const auto *a = static_cast<const TracePoint *>(first->data);
  const auto *b = static_cast<const TracePoint *>(first->prev->data);
  return a->x == b->x && a->y == b->y;
}

}  // namespace

int fuzzFontOutline(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  for (int kind = 1; kind <= 2; ++kind) {
    TextCurveRequest r;
    FONTInterfaceInitTextRequest(&r);
    r.kind = kind;
    r.height = 2.5;
    r.lineLimit = 4;
    r.justification = 4;
    r.rotation = 0.3;
    CurveSet *set = nullptr;
    if (cvgeomCreate(1, 0, &set) != 0) return 0;
    int count = -1;
    const int status = FONTInterfaceTextToCurvesWithFont(&r, data, size, "IoV MoV Io\xc3\xa9 AV", set, &count);
    if (count != cvgeomCountTraces(set) || (status == 0 && count <= 0)) std::abort();
    for (TraceListNode *n : bslistRecords<TraceListNode>(set->traces))
      if (!closed(n->trace)) std::abort();
    cvgeomFree(&set);
  }
  return 0;
}
