/*
 * Binds each harness name to its entry function in a constant table that the replay program walks
 * by index, handing the same bytes to each entry in table order. The header declares the table
 * without a size, so the count is computed here, where the array type is complete. Including that
 * header also gives both constants external linkage; a const at namespace scope would otherwise be
 * local to this source.
 */
#include "fuzz_harnesses.h"
#include "fuzz_support.h"

// Names match the harness programs (fuzz_<name>) and their corpus folders (fuzz/corpus/<name>).
const FuzzHarness kFuzzHarnesses[] = {
    {"trace_record", fuzzTraceRecord},   {"region_file", fuzzRegionFile},
    {"mesh_record", fuzzMeshRecord},     {"geom_set", fuzzGeomSet},
    {"cls_record", fuzzClsRecord},       {"mop_record", fuzzMopRecord},
    {"cls_text", fuzzClsText},           {"machine_record", fuzzMachineRecord},
    {"tool_record", fuzzToolRecord},     {"tool_list", fuzzToolList},
    {"post_cls", fuzzPostCls},           {"post_definition", fuzzPostDefinition},
    {"post_run", fuzzPostRun},
    {"stl_file", fuzzStlFile},       {"raw_file", fuzzRawFile},
    {"vrml_file", fuzzVrmlFile},     {"brix_file", fuzzBrixFile},
    {"dxf_faces", fuzzDxfFaces},
    {"drawing_dxf", fuzzDrawingDxf}, {"drawing_json", fuzzDrawingJson},
    {"font_outline", fuzzFontOutline},
    {"stock_section", fuzzStockSection}, {"old_part_file", fuzzOldPartFile},
    {"simkit_stock", fuzzSimkitStock},
    {"layer_section", fuzzLayerSection},
    {"param_file", fuzzParamFile},   {"path_file", fuzzPathFile},
    {"level_file", fuzzLevelFile},   {"status_file", fuzzStatusFile},
    {"automation_text", fuzzAutomationText},
    {"settings_profile", fuzzSettingsProfile},
    {"outside_programs", fuzzOutsidePrograms},
    {"part_file", fuzzPartFile},
    {"tool_library", fuzzToolLibrary},
    {"kit_environment", fuzzKitEnvironment},
    {"rhino_json", fuzzRhinoJson},
    {"gcode_file", fuzzGCodeFile},
    {"iges_file", fuzzIgesFile},     {"step_file", fuzzStepFile},
    {"operations_section", fuzzOperationsSection},
    {"view_section", fuzzViewSection},
    {"feeds_speeds_table", fuzzFeedsSpeedsTable},
    {"standard_threads", fuzzStandardThreads},
};
// With 8-byte pointers an entry takes 16 bytes, so the 43 entries give 688 / 16 = 43, and a new
// row needs no change here.
const size_t kFuzzHarnessCount = sizeof kFuzzHarnesses / sizeof kFuzzHarnesses[0];
