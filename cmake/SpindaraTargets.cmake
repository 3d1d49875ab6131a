# Helpers shared by every target of ours.

# Warnings for our own code only; third-party headers come in as SYSTEM.
add_library(spindara_warnings INTERFACE)
target_compile_options(spindara_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat=2
  $<$<BOOL:${SPINDARA_WERROR}>:-Werror>)

# Libraries that must never see a window system. Filled by spindara_gui_free_library().
set_property(GLOBAL PROPERTY SPINDARA_GUI_FREE_TARGETS "")

# A static library of ours built from the sources under the given folders (relative to src/).
function(spindara_library name)
  cmake_parse_arguments(ARG "GUI_FREE" "EXCLUDE_REGEX" "FOLDERS;LINKS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE_REGEX)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE spindara_warnings)
  if(ARG_GUI_FREE)
    set_property(GLOBAL APPEND PROPERTY SPINDARA_GUI_FREE_TARGETS ${name})
  endif()
endfunction()

# Collects the libraries a target links, transitively.
function(_spindara_collect_links target out)
  set(seen ${${out}})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS links ilinks)
    if(NOT lib OR lib MATCHES "NOTFOUND$" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib})
      _spindara_collect_links(${lib} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The machining core and the post-processor link nothing of a window system: stop the
# configuration when one of them (or anything it pulls in) names a GUI library.
function(spindara_check_gui_free)
  get_property(targets GLOBAL PROPERTY SPINDARA_GUI_FREE_TARGETS)
  foreach(target IN LISTS targets)
    set(all)
    _spindara_collect_links(${target} all)
    foreach(lib IN LISTS all)
      if(lib MATCHES "(^|[^a-z])(wx|gtk|gdk|GL|GLU|OpenGL|X11|xcb)([^a-z]|$)" OR lib MATCHES "wxWidgets|OpenGL::")
        message(FATAL_ERROR "${target} must not link the window library '${lib}'")
      endif()
    endforeach()
  endforeach()
endfunction()
