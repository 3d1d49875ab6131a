// The simulation kit's environment as the bridge keeps it in snapshot and part files: read into
// a new model, written back, read again and written again; the two writes must be byte for byte
// the same, and a model that was read must still give its box and its section.

#include <cstdint>
#include <cstdlib>

#include "core/bs.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"

namespace {

constexpr const char *kEnvironment = "kit environment";

CutSimModel *newModel() {
  auto *model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  if (model) {
    model->kind = CUTSIM_SOLID;
    model->verifyMode = 1;
  }
  return model;
}

int readModel(const std::string &path, CutSimModel **out) {
  CutSimModel *model = newModel();
  if (!model) return ST_NO_MEMORY;
  FuzzBinFile f(path);
  const int st = MWInterfaceReadArchive(&f.reader, 1, model);
  if (st != ST_OK) {
    CutSimFreeModel(&model);
    return st;
  }
  *out = model;
  return ST_OK;
}

int saveModel(const char *name, const CutSimModel *model) {
  return fuzzSave(name, [&](SafeWriter *w) { return MWInterfaceWriteArchive(model, w); });
}

}  // namespace

int fuzzKitEnvironment(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  bsInitTolerances(1);
  const std::string in = fuzzWriteFile("in", data, size);
  CutSimModel *model = nullptr;
  int st = readModel(in, &model);
  fuzzCheck(st == ST_OK || model == nullptr, kEnvironment, "a failed read handed out a model", st);
  if (st != ST_OK || model == nullptr) return 0;
  BBox box;
  MWInterfaceGetStockBox(model->kit, &box);
  TraceList section = nullptr;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  MWInterfaceSliceProfile(&origin, &normal, model->kit, &section);
  traceFreeList(&section);
  st = saveModel("out", model);
  CutSimFreeModel(&model);
  fuzzCheck(st == ST_OK, kEnvironment, "a model that was read cannot be saved", st);
  st = readModel(fuzzPath("out"), &model);
  fuzzCheck(st == ST_OK && model != nullptr, kEnvironment, "a saved model cannot be read again", st);
  st = saveModel("out2", model);
  CutSimFreeModel(&model);
  fuzzCheck(st == ST_OK, kEnvironment, "a model read again cannot be saved", st);
  fuzzCheck(fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kEnvironment,
            "a model changes when saved and read again");
  return 0;
}
