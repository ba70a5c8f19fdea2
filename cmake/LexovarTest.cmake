# lexovar_test(NAME SOURCES ... DEPENDS ...)
# A GoogleTest executable discovered by CTest at test time (listing it needs no display).
include(GoogleTest)
function(lexovar_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lexovar_test_main Qt6::Test ${ARG_DEPENDS})
  if(LEXOVAR_PRECOMPILE)
    target_precompile_headers(${name} REUSE_FROM lexovar_test_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
