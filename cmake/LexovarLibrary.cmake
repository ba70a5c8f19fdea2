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
  endif()
endfunction()
