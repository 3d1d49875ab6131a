# The window layer's libraries: wxWidgets 3.2 (GTK 3) with its OpenGL canvas, OpenGL 1.1 and GLU.
# Gives the interface target spindara_wx; wx's headers come in as system headers so that the
# warnings of spindara_warnings (and -Werror) stay on our own code.

find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl xrc html aui propgrid adv net core base)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_path(SPINDARA_GLU_INCLUDE GL/glu.h REQUIRED)
find_library(SPINDARA_GLU_LIBRARY GLU REQUIRED)
find_program(SPINDARA_WXRC wxrc REQUIRED)

add_library(spindara_wx INTERFACE)
target_include_directories(spindara_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS} ${SPINDARA_GLU_INCLUDE})
# wx-config gives its definitions with -D; CMake wants them bare.
set(_wx_defs)
foreach(def IN LISTS wxWidgets_DEFINITIONS)
  string(REGEX REPLACE "^-D" "" def "${def}")
  list(APPEND _wx_defs ${def})
endforeach()
target_compile_definitions(spindara_wx INTERFACE ${_wx_defs})
set(_wx_flags)
foreach(flag IN LISTS wxWidgets_CXX_FLAGS)
  if(NOT flag MATCHES "^-I")
    list(APPEND _wx_flags ${flag})
  endif()
endforeach()
target_compile_options(spindara_wx INTERFACE ${_wx_flags})
target_link_libraries(spindara_wx INTERFACE ${wxWidgets_LIBRARIES} OpenGL::GL ${SPINDARA_GLU_LIBRARY})
