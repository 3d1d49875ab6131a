// Frames of the OpenGL view while its camera turns: a big mesh part (the facets of an STL file,
// a wavy sheet of quads) and a long toolpath (a zigzag of cutting moves). Both are drawn from
// geometry kept between frames (vertex arrays and display lists), so a frame costs the geometry
// rather than a call per vertex. Needs a display (run under xvfb-run -a); each size checks that
// the first and the last frame at the same camera read back the same pixels and prints their
// checksum.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "app/GuiHost.h"
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "core/mesh.h"
#include "host/host.h"
#include "machining/cls.h"
#include "model/MDataBase.h"

namespace {

class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

bool startWx() {
  static bool started = false, tried = false;
  if (tried) return started;
  tried = true;
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  wxApp::SetInstance(new BenchApp());
  static int argc = 1;
  static char name[] = "bench_view";
  static char *argv[] = {name, nullptr};
  started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  return started;
}

void pump() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
  }
}

// A sheet of n x n quads over 100 x 100 in X and Z, waving in Y: 2 n^2 triangles.
Mesh *wavySheet(int n) {
  int capacity = 2 * n * n;
  Mesh *mesh = nullptr;
  if (meshCreate("sheet", &capacity, &mesh) != 0) return nullptr;
  const auto at = [n](int i, int j) {
    const double x = 100.0 * i / n - 50, z = 100.0 * j / n - 50;
    return Point3{x, 3 * std::sin(x / 7) * std::cos(z / 9), z};
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Point3 a[3] = {at(i, j), at(i + 1, j), at(i + 1, j + 1)};
      const Point3 b[3] = {at(i, j), at(i + 1, j + 1), at(i, j + 1)};
      meshAddTriangle(a, nullptr, mesh);
      meshAddTriangle(b, nullptr, mesh);
    }
  meshBuildTopology(mesh);
  return mesh;
}

// A zigzag of `segments` cutting moves over the sheet.
ClsList *zigzag(int segments) {
  ClsList *list = nullptr;
  if (clsCreate(&list) != 0) return nullptr;
  list->matrix[0] = list->matrix[4] = list->matrix[8] = 1;
  const int rows = std::max(1, int(std::sqrt(double(segments))));
  for (int k = 0; k <= segments; ++k) {
    const int row = k / rows, step = k % rows;
    const double t = double(row % 2 ? rows - step : step) / rows;
    const Point3 p{100.0 * row / (segments / rows + 1) - 50, 5.0, 100.0 * t - 50};
    clsAddMove(k == 0 ? 5 : 1, &p, list);
  }
  return list;
}

uint64_t checksum(const std::vector<uint8_t> &rgb) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : rgb) h = (h ^ b) * 1099511628211ull;
  return h;
}

// One window with its document and view for a run.
struct Window {
  GuiHost host;
  HostServices *previous = nullptr;
  CKeltDoc *doc = nullptr;
  CKeltView *view = nullptr;
  wxFrame *frame = nullptr;

  Window() {
    previous = hostInstall(&host);
    doc = new CKeltDoc();
    doc->Settings().hideGrid = 1;
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(640, 480));
    view = new CKeltView();
    view->SetDocument(doc);
    view->CreateCanvas(frame);
    frame->Show();
    pump();
    const wxSize size = view->Canvas()->GetClientSize();
    view->OnCanvasSize(size.x, size.y);
  }
  ~Window() {
    view->Scene().toolpaths.clear();
    doc->DataBase()->ClearAll(true);
    delete view;   // the document goes with its last view
    frame->Destroy();
    pump();
    hostInstall(previous);
  }
};

void runFrames(benchmark::State &state, Window &w, int64_t items) {
  w.view->Update(14, nullptr);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  const CViewPort start = w.view->ViewPort();
  if (!w.view->RenderAndRead(&rgb, &width, &height)) {
    state.SkipWithError("the view's GL context cannot be bound");
    return;
  }
  const uint64_t first = checksum(rgb);
  const Point3 centre = w.view->ViewPort().sceneCentre;
  for (auto _ : state) {
    w.view->ViewPort().RotateAboutZ(centre, 0.02);
    w.view->RenderAndRead(&rgb, &width, &height);
    benchmark::DoNotOptimize(rgb.data());
  }
  w.view->ViewPort() = start;
  w.view->RenderAndRead(&rgb, &width, &height);
  const uint64_t last = checksum(rgb);
  if (first != last) state.SkipWithError("the same camera drew another picture");
  std::printf("view frames %lld items: checksum %016llx\n", static_cast<long long>(items),
              static_cast<unsigned long long>(last));
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetComplexityN(items);
}

void BM_RotateMeshPart(benchmark::State &state) {
  if (!startWx()) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  const int n = int(std::lround(std::sqrt(double(state.range(0)) / 2)));
  Window w;
  Mesh *mesh = wavySheet(n);
  if (mesh == nullptr) {
    state.SkipWithError("the mesh cannot be made");
    return;
  }
  w.doc->DataBase()->AddMesh(mesh);
  runFrames(state, w, 2LL * n * n);
}

void BM_RotateToolpath(benchmark::State &state) {
  if (!startWx()) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  Window w;
  ClsList *list = zigzag(int(state.range(0)));
  if (list == nullptr) {
    state.SkipWithError("the toolpath cannot be made");
    return;
  }
  w.view->Scene().toolpaths = {list};
  runFrames(state, w, state.range(0));
  w.view->Scene().toolpaths.clear();
  clsFree(&list);
}

}  // namespace

BENCHMARK(BM_RotateMeshPart)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RotateToolpath)->Arg(125000)->Arg(500000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
