# glx_add_library(NAME <name> DEPS <targets...>)
# One static library per src/ folder, built from every source in that folder
# (backends in sub-folders are added by the folder's own CMakeLists).
function(glx_add_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src AND NOT A_SOURCES)
    # A folder whose code has not landed yet still links as a dependency.
    add_library(glx_${A_NAME} INTERFACE)
    add_library(glx::${A_NAME} ALIAS glx_${A_NAME})
    target_include_directories(glx_${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(glx_${A_NAME} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(glx_${A_NAME} STATIC ${_src} ${A_SOURCES})
  add_library(glx::${A_NAME} ALIAS glx_${A_NAME})
  target_include_directories(glx_${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(glx_${A_NAME} PUBLIC ${A_DEPS} PRIVATE glx_warnings)
endfunction()

# glx_add_test_dir(NAME <name> DEPS <targets...>)
# One GoogleTest executable per tests/ folder; every *.cpp of the folder is part of it.
function(glx_add_test_dir)
  cmake_parse_arguments(A "" "NAME;TIMEOUT;RESOURCE_LOCK" "DEPS;SOURCES;LABELS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src AND NOT A_SOURCES)
    return()
  endif()
  add_executable(${A_NAME}_tests ${_src} ${A_SOURCES})
  set_target_properties(${A_NAME}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${A_NAME}_tests PRIVATE ${A_DEPS} glx::test_support GTest::gtest GTest::gmock glx_warnings)
  target_compile_definitions(${A_NAME}_tests PRIVATE
    GLX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GLX_DIST_DIR="${GLX_DIST_DIR}" GLX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  # The label list travels through gtest_discover_tests' PROPERTIES, which
  # would split it: escape its separators.
  set(_labels ${A_NAME} ${A_LABELS})
  string(REPLACE ";" "\\;" _labels "${_labels}")
  set(_props TIMEOUT ${A_TIMEOUT} LABELS "${_labels}")
  if(A_RESOURCE_LOCK)
    # Tests that share a fixed resource (the bundled server's port) never
    # run at the same time under ctest -j.
    list(APPEND _props RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  if(GLX_SANITIZE STREQUAL "thread")
    # Races inside libraries built without the checker are not ours to fix.
    # Tests start helper programs (a PulseAudio server, recorders) with
    # fork+exec from threaded processes; the child only execs.
    list(APPEND _props ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp die_after_fork=0")
  endif()
  gtest_discover_tests(${A_NAME}_tests DISCOVERY_MODE PRE_TEST PROPERTIES ${_props})
endfunction()

# glx_add_bench(NAME <name> DEPS <targets...>)
function(glx_add_bench)
  cmake_parse_arguments(A "" "NAME" "DEPS;SOURCES" ${ARGN})
  add_executable(bench_${A_NAME} ${A_SOURCES})
  set_target_properties(bench_${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark glx_warnings)
  target_compile_definitions(bench_${A_NAME} PRIVATE GLX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GLX_DIST_DIR="${GLX_DIST_DIR}")
endfunction()
