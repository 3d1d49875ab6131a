// Importing a drawing end to end through the document: the DXF reader, the level layers, the
// merge into the model and the curve intersections. n separate lines on n/100 layers; the cost
// grows with the curves, not with their pairs (the layer names are matched through a hash and the
// intersections are found through the model's own search).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>
#include <wx/defs.h>

#include "app/keltDoc1.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"

namespace {

constexpr int kCurvesPerLayer = 100;

// A DXF file of n lines: line i runs along y = i, on layer "L" + i / 100.
std::string writeDrawing(int n) {
  char name[] = "/tmp/spindara_bench_XXXXXX.dxf";
  const int fd = mkstemps(name, 4);
  if (fd >= 0) close(fd);
  std::ofstream out(name, std::ios::binary);
  out << "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < n; ++i) {
    out << "0\nLINE\n8\nL" << i / kCurvesPerLayer << "\n10\n0.0\n20\n" << i << ".0\n30\n0.0\n11\n10.0\n21\n" << i
        << ".0\n31\n0.0\n";
  }
  out << "0\nENDSEC\n0\nEOF\n";
  return name;
}

void BM_ImportDrawing(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = writeDrawing(n);
  int curves = 0, layers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<CKeltDoc>();
    doc->messageBox = [](const std::string &, long) { return int(wxID_NO); };
    state.ResumeTiming();
    if (doc->OpenFileByExtension(path, 0) != 0) state.SkipWithError("the drawing did not load");
    state.PauseTiming();
    curves = doc->DataBase()->GetCurveCount();
    layers = doc->Layers()->GetCount();
    doc.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  // Checksum: every line became a curve, and every layer name got one layer.
  const int expectedLayers = (n + kCurvesPerLayer - 1) / kCurvesPerLayer;
  if (curves != n || layers < expectedLayers || layers > expectedLayers + 2) state.SkipWithError("import checksum");
  state.counters["curves"] = curves;
  state.counters["layers"] = layers;
  state.SetComplexityN(n);
}
BENCHMARK(BM_ImportDrawing)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
