#pragma once
// One entry point per reader we own. Each takes the input bytes as a file, reads it, frees
// everything, and when the read succeeded saves what it read with the matching writer, reads that
// again and (where the form is exact) checks that a second save is byte for byte the first.

#include <cstddef>
#include <cstdint>

int fuzzTraceRecord(const uint8_t *data, size_t size);
int fuzzRegionFile(const uint8_t *data, size_t size);
int fuzzMeshRecord(const uint8_t *data, size_t size);
int fuzzGeomSet(const uint8_t *data, size_t size);
int fuzzClsRecord(const uint8_t *data, size_t size);
int fuzzMopRecord(const uint8_t *data, size_t size);
int fuzzClsText(const uint8_t *data, size_t size);
int fuzzGCodeFile(const uint8_t *data, size_t size);
int fuzzMachineRecord(const uint8_t *data, size_t size);
int fuzzToolRecord(const uint8_t *data, size_t size);
int fuzzToolList(const uint8_t *data, size_t size);
int fuzzPostCls(const uint8_t *data, size_t size);
int fuzzPostDefinition(const uint8_t *data, size_t size);
int fuzzPostRun(const uint8_t *data, size_t size);
int fuzzStlFile(const uint8_t *data, size_t size);
int fuzzRawFile(const uint8_t *data, size_t size);
int fuzzVrmlFile(const uint8_t *data, size_t size);
int fuzzBrixFile(const uint8_t *data, size_t size);
int fuzzDxfFaces(const uint8_t *data, size_t size);
int fuzzDrawingDxf(const uint8_t *data, size_t size);
int fuzzDrawingJson(const uint8_t *data, size_t size);
int fuzzRhinoJson(const uint8_t *data, size_t size);
int fuzzIgesFile(const uint8_t *data, size_t size);
int fuzzStepFile(const uint8_t *data, size_t size);
int fuzzFontOutline(const uint8_t *data, size_t size);
int fuzzStockSection(const uint8_t *data, size_t size);
int fuzzOldPartFile(const uint8_t *data, size_t size);
int fuzzSimkitStock(const uint8_t *data, size_t size);
int fuzzLayerSection(const uint8_t *data, size_t size);
int fuzzParamFile(const uint8_t *data, size_t size);
int fuzzPathFile(const uint8_t *data, size_t size);
int fuzzLevelFile(const uint8_t *data, size_t size);
int fuzzStatusFile(const uint8_t *data, size_t size);
int fuzzAutomationText(const uint8_t *data, size_t size);
int fuzzSettingsProfile(const uint8_t *data, size_t size);
int fuzzOutsidePrograms(const uint8_t *data, size_t size);
int fuzzPartFile(const uint8_t *data, size_t size);
int fuzzToolLibrary(const uint8_t *data, size_t size);
int fuzzViewSection(const uint8_t *data, size_t size);
int fuzzKitEnvironment(const uint8_t *data, size_t size);
int fuzzOperationsSection(const uint8_t *data, size_t size);
int fuzzFeedsSpeedsTable(const uint8_t *data, size_t size);
int fuzzStandardThreads(const uint8_t *data, size_t size);
