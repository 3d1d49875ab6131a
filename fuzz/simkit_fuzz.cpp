// The simulation kit's own stock file: read, saved, read again and saved again; the two saves
// must be byte for byte the same, and a stock that was read must still cut, mesh, slice and
// measure, a solid one too (its shape stream is only handed to Open CASCADE when its checksum
// matches, so the corpus's solids are what reaches it).

#include <array>
#include <cstdint>

#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "platform/simkit/simkit.h"
#include "trace/trace.h"

namespace {

constexpr const char *kStock = "simulation stock";

int readStock(const std::string &path, SimkitStock **out) {
  FuzzBinFile f(path);
  return simkitStockRead(&f.reader, out);
}

int saveStock(const char *name, const SimkitStock *stock) {
  return fuzzSave(name, [&](SafeWriter *w) { return simkitStockWrite(stock, w); });
}

// What the kit does with a stock it read must not fault, whatever the file held.
void useStock(SimkitStock *stock) {
  TraceList section = nullptr;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  simkitStockSection(stock, &origin, &normal, &section);
  traceFreeList(&section);
  Mesh *mesh = nullptr;
  if (simkitStockMesh(stock, 8, &mesh) == ST_OK) meshFree(&mesh);
  BBox box;
  simkitStockBounds(stock, &box);
  double volume = 0.0;
  simkitStockVolume(stock, &volume);
  int64_t faces = 0;
  simkitStockFaceCount(stock, &faces);
  if (!simkitStockIsSolid(stock)) return;
  // A solid still cuts: a drill off the axis on a copy.
  SimkitStock *copy = nullptr;
  Trace *outline = nullptr;
  SimkitTool *drill = nullptr;
  if (simkitStockCopy(stock, &copy) == ST_OK && ringCreate(int(sizeof(TracePoint)), &outline) == ST_OK) {
    for (const std::array<double, 2> &xz : {std::array{-1.0, 0.0}, std::array{1.0, 0.0}, std::array{1.0, 5.0}, std::array{-1.0, 5.0}}) {
      TracePoint p{};
      p.x = xz[0];
      p.z = xz[1];
      ringAppend(outline, &p);
    }
    if (simkitToolCreate(0.01, outline, &drill) == ST_OK) {
      const Point3 from{3, 0, box.maxZ + 1}, to{3, 0, box.maxZ - 2}, axis{0, 0, 1};
      simkitCutDrillMove(copy, drill, nullptr, &from, &to, &axis, 0, nullptr);
    }
  }
  simkitToolFree(&drill);
  ringFree(&outline);
  simkitStockFree(&copy);
}

}  // namespace

int fuzzSimkitStock(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  SimkitStock *stock = nullptr;
  int st = readStock(in, &stock);
  fuzzCheck(st == ST_OK || stock == nullptr, kStock, "a failed read handed out a stock", st);
  if (st != ST_OK || stock == nullptr) return 0;
  st = saveStock("out", stock);
  useStock(stock);
  simkitStockFree(&stock);
  fuzzCheck(st == ST_OK, kStock, "a stock that was read cannot be saved", st);
  st = readStock(fuzzPath("out"), &stock);
  fuzzCheck(st == ST_OK && stock != nullptr, kStock, "a saved stock cannot be read again", st);
  st = saveStock("out2", stock);
  simkitStockFree(&stock);
  fuzzCheck(st == ST_OK, kStock, "a stock read again cannot be saved", st);
  fuzzCheck(fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kStock,
            "a stock changes when saved and read again");
  return 0;
}
