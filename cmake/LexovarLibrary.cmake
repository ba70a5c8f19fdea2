# lexovar_library(NAME [QT] SOURCES ... [DEPENDS ...])
# One folder, one static library. Without QT the library must not see a Qt header: the core
# stays free of widgets, and that is checked at link time (nothing of the core links Qt).
function(lexovar_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # The Qt headers take most of a window file's compile time; precompiling them pays from
    # about four files on.
    list(LENGTH ARG_SOURCES files)
    if(LEXOVAR_PRECOMPILE AND files GREATER_EQUAL 4)
      target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled_qt_widgets.h)
    endif()
  endif()
endfunction()

# lexovar_targets_under(FOLDER OUT): every target defined in FOLDER and the folders below it.
function(lexovar_targets_under folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    lexovar_targets_under(${subfolder} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
