# Package helpers. One folder is one package: a library of every *.cpp beside
# the CMakeLists.txt (tests excluded) and one test binary of every *_test.cpp,
# whose tests CTest knows as "<prefix>.<Suite>.<Name>".
#
#   kuvo_package(NAME orvo_ui PREFIX ui
#                DEPS base orvo_scene          # public link dependencies
#                TEST_DEPS some_test_support   # extra links of the test binary
#                EXCLUDE tool_main.cpp         # sources kept out of the library
#                BITEXACT                      # results specified to the bit
#                NO_UNITY)                     # compile file by file (see kuvo_unity)
# Most of a file's compile time goes to the standard and gtest headers it
# shares with its neighbours: compiling a package's files in batches parses
# them once per batch. Names at file scope (anonymous namespaces included)
# must therefore be unique within a package.
function(kuvo_unity target)
  if(KUVO_UNITY AND NOT P_NO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(kuvo_package)
  cmake_parse_arguments(P "BITEXACT;HEADER_ONLY;NO_UNITY" "NAME;PREFIX" "DEPS;TEST_DEPS;EXCLUDE;SOURCES" ${ARGN})
  if(NOT P_PREFIX)
    get_filename_component(P_PREFIX ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  file(GLOB all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    get_filename_component(base_name ${src} NAME)
    if(base_name MATCHES "_test\\.cpp$" OR base_name MATCHES "_test_support\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(NOT base_name IN_LIST P_EXCLUDE)
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  list(APPEND lib_sources ${P_SOURCES})
  if(lib_sources)
    add_library(${P_NAME} STATIC ${lib_sources})
    target_link_libraries(${P_NAME} PUBLIC ${P_DEPS})
    kuvo_unity(${P_NAME})
    if(P_BITEXACT)
      target_compile_options(${P_NAME} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
  else()
    add_library(${P_NAME} INTERFACE)
    target_link_libraries(${P_NAME} INTERFACE ${P_DEPS})
  endif()
  file(GLOB test_only CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(test_only)
    set(test_target ${P_NAME}_test)
    add_executable(${test_target} ${test_sources})
    target_link_libraries(${test_target} PRIVATE ${P_NAME} ${P_TEST_DEPS} base_testing GTest::gmock
                                                 GTest::gtest_main)
    kuvo_unity(${test_target})
    # Test code is mostly gtest macro expansion: -O1 compiles it a third faster
    # than -O2, while the code under test keeps the library's optimisation.
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${test_target} PRIVATE -O1)
    endif()
    if(P_BITEXACT)
      target_compile_options(${test_target} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
    # Test binaries know the source folder themselves (base/testing/source_dir.h);
    # CTest names it too, for tests that still read the environment.
    gtest_discover_tests(${test_target}
      TEST_PREFIX "${P_PREFIX}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "KUVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

function(kuvo_discover_packages)
  set(found "")
  foreach(root IN LISTS ARGN)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${root})
      file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
      list(APPEND found ${lists})
    endif()
  endforeach()
  list(SORT found)
  foreach(list_file IN LISTS found)
    get_filename_component(dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    if(rel MATCHES "(^|/)(testdata|fixtures)(/|$)")
      continue()
    endif()
    add_subdirectory(${dir} ${PROJECT_BINARY_DIR}/${rel})
  endforeach()
endfunction()
