// The layer section of the part file: read, saved, read again and saved again; the two saves
// must be the same bytes.

#include <cstdint>

#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "model/CLayer.h"

namespace {

constexpr const char *kLayers = "layer section";

int readLayers(const std::string &path, LayerVector *out) {
  FuzzBinFile f(path);
  return CLayerList::Read(&f.reader, out);
}

// Saves the read layers the way the document does: merged over a fresh list with replace.
int saveLayers(const char *name, LayerVector *layers) {
  CLayerList list;
  list.Merge(true, layers);
  return fuzzSave(name, [&](SafeWriter *w) { return list.Write(w); });
}

}  // namespace

int fuzzLayerSection(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  LayerVector layers;
  int st = readLayers(in, &layers);
  fuzzCheck(st == ST_OK || layers.empty(), kLayers, "a failed read handed out layers", st);
  if (st != ST_OK || layers.empty()) return 0;
  fuzzCheck(layers.size() * kLayerRecordBytes <= size, kLayers, "more layers than the bytes hold");
  st = saveLayers("out", &layers);
  fuzzCheck(st == ST_OK, kLayers, "layers that were read cannot be saved", st);
  st = readLayers(fuzzPath("out"), &layers);
  fuzzCheck(st == ST_OK && !layers.empty(), kLayers, "saved layers cannot be read again", st);
  st = saveLayers("out2", &layers);
  fuzzCheck(st == ST_OK, kLayers, "layers read again cannot be saved", st);
  fuzzCheck(fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kLayers,
            "the second save differs from the first");
  return 0;
}
