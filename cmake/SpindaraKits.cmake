# The open libraries our platform kits stand on; scripts/setup.sh installs them.

# Open CASCADE: the data-exchange targets reference the visualisation and application-framework
# ones, so the components load in this order.
find_package(OpenCASCADE REQUIRED CONFIG COMPONENTS
  FoundationClasses ModelingData ModelingAlgorithms Visualization ApplicationFramework DataExchange)
find_package(PkgConfig REQUIRED)
pkg_check_modules(polyclipping REQUIRED IMPORTED_TARGET polyclipping)

# Geometry and modelling of Open CASCADE; its headers are system headers, their warnings not ours.
add_library(spindara_occt INTERFACE)
target_include_directories(spindara_occt SYSTEM INTERFACE ${OpenCASCADE_INCLUDE_DIR})
target_link_libraries(spindara_occt INTERFACE
  TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo TKPrim TKBO TKBool TKShHealing TKMesh)

# Open CASCADE's exchange formats (IGES, STEP, STL) on top of the above.
add_library(spindara_occt_exchange INTERFACE)
target_link_libraries(spindara_occt_exchange INTERFACE spindara_occt
  TKXSBase TKIGES TKSTEP TKSTEPBase TKSTEPAttr TKSTEP209 TKXCAF TKXDEIGES TKXDESTEP TKSTL TKRWMesh TKLCAF TKCAF TKCDF)

# Clipper 1: integer polygon booleans and Minkowski sums.
add_library(spindara_clipper INTERFACE)
target_link_libraries(spindara_clipper INTERFACE PkgConfig::polyclipping)
