// Text to curves: a paragraph of n words in the default face, wrapped into lines, centred and
// turned. Font lookup, glyph loading, stroking of the quadratic pieces and the layout are timed
// together. The result is checked: every word is the same, so the paragraph has n times the
// outlines of one word; a mismatch fails the run.

#include <benchmark/benchmark.h>

#include <string>

#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/FONTInterface.h"

namespace {

const char *const kWord = "Spindle";

TextCurveRequest paragraph() {
  TextCurveRequest r;
  FONTInterfaceInitTextRequest(&r);
  r.kind = TEXT_KIND_PARAGRAPH;
  r.faceName = "Liberation Sans";
  r.height = 5;
  r.boxWidth = 200;
  r.lineLimit = 200;
  r.justification = 4;
  r.rotation = 0.25;
  return r;
}

// Outlines of the text; -1 when the conversion fails.
int outlines(const TextCurveRequest &r, const std::string &text, long *points = nullptr) {
  CurveSet *set = nullptr;
  if (cvgeomCreate(1, 0, &set) != ST_OK) return -1;
  int count = 0;
  const int status = FONTInterfaceTextToCurves(&r, text, set, &count);
  const int traces = cvgeomCountTraces(set);
  if (points != nullptr) {
    *points = 0;
    for (TraceListNode *n : bslistRecords<TraceListNode>(set->traces)) *points += ringCount(n->trace);
  }
  cvgeomFree(&set);
  return status == ST_OK && traces == count ? count : -1;
}

void BM_TextParagraph(benchmark::State &state) {
  const int words = static_cast<int>(state.range(0));
  const TextCurveRequest r = paragraph();
  std::string text;
  for (int i = 0; i < words; ++i) text += i == 0 ? kWord : std::string(" ") + kWord;
  long points = 0;
  const int perWord = outlines(r, kWord, &points);
  for (auto _ : state) {
    const int count = outlines(r, text);
    if (perWord <= 0 || count != words * perWord) {
      state.SkipWithError("checksum mismatch: wrong number of outlines");
      break;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetComplexityN(words);
  state.counters["outlines"] = words * perWord;
  state.counters["points"] = static_cast<double>(points) * words;
}

}  // namespace

BENCHMARK(BM_TextParagraph)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
