# Package helpers. One folder is one package: a library of every *.cpp beside
# the CMakeLists.txt (tests excluded) and one test binary of every *_test.cpp,
# whose tests CTest knows as "<prefix>.<Suite>.<Name>" (*_threads_test.cpp
# files form a second one, ${NAME}_threads_test, and *_lifetime_test.cpp files
# a third, ${NAME}_lifetime_test, both with the same prefix).
#
#   kuvo_package(NAME orvo_ui PREFIX ui
#                DEPS base orvo_scene          # public link dependencies
#                TEST_DEPS some_test_support   # extra links of the test binary
#                EXCLUDE tool_main.cpp         # sources kept out of the library
#                OWN_BINARY smoke_test.cpp     # test files that form a binary each
#                FOLDERS core layout paint     # sub-folders whose files join this package
#                BITEXACT                      # results specified to the bit
#                NO_UNITY)                     # library file by file (see kuvo_unity)
# A package's files may sit in sub-folders by concern (FOLDERS): they are one
# library and one test binary with the files beside the CMakeLists.txt, and
# kuvo_include_layers keeps the order between those folders.
# A test file named in OWN_BINARY forms a binary of its own, ${NAME}_<file name
# without .cpp>, with the same prefix, linked with the package and TEST_DEPS
# (not the test support): tests that no sanitizer stage runs (whole processes
# with their own signal handling) stay out of the binary such a stage builds.
# The package's *_test_support.cpp files form ${NAME}_test_support, an object
# library the test binary links, and so may a benchmark that draws the same
# fixtures; nobody compiles another package's sources by path.
# Most of a file's compile time goes to the headers it shares with its
# neighbours (the standard library, gtest, and the package's own and its
# dependencies'): compiling a package's files in batches parses them once per
# batch. Sixteen files to a batch compile the application's package in about
# two thirds of the time eight take; a change to one file recompiles its
# batch. Names at file scope (anonymous namespaces included)
# must therefore be unique within a package. NO_UNITY keeps a library whose
# files cannot share a batch file by file; its tests and test support, which
# mostly expand the same gtest macros, still compile in batches.
function(kuvo_unity target)
  if(KUVO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KUVO_UNITY_BATCH})
  endif()
endfunction()

# Precompiled headers: most of what a unity batch still parses is the
# standard library, fmt (through base/error.h) and, in tests, GoogleTest.
# Four small targets own one precompiled header each, one per set of flags
# (libraries at the build type's optimisation, test code at -Og, each also
# bit-exact); every package's targets reuse the one whose flags they share,
# since GCC takes a precompiled header only when the flags it was made with
# match. With ccache, files that use one are cached only with the sloppiness
# and -fpch-preprocess set here (CMakeLists.txt).
function(kuvo_pch_owners)
  if(NOT KUVO_PCH)
    return()
  endif()
  foreach(kind library test)
    foreach(bitexact "" _bitexact)
      set(owner kuvo_pch_${kind}${bitexact})
      add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
      set_target_properties(${owner} PROPERTIES EXCLUDE_FROM_ALL ON)
      target_precompile_headers(${owner} PRIVATE
                                "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h>")
      target_link_libraries(${owner} PRIVATE fmt::fmt)
      if(kind STREQUAL "test")
        target_link_libraries(${owner} PRIVATE GTest::gmock GTest::gtest)
        kuvo_test_flags(${owner})
      endif()
      if(bitexact)
        target_compile_options(${owner} PRIVATE -ffp-contract=off -fno-fast-math)
      endif()
    endforeach()
  endforeach()
endfunction()

# Lets a target reuse the precompiled header of its kind ("library" or
# "test"). fmt's definitions shape its headers, so a target that does not use
# fmt itself still needs them to match the precompiled one.
function(kuvo_pch target kind bitexact)
  if(NOT KUVO_PCH)
    return()
  endif()
  set(owner kuvo_pch_${kind})
  if(bitexact)
    # Under TSan one test binary, a single batch, is bit-exact: making a
    # precompiled header for it would cost what it saves.
    if(KUVO_SANITIZE STREQUAL "thread" AND kind STREQUAL "test")
      return()
    endif()
    string(APPEND owner _bitexact)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_COMPILE_DEFINITIONS>)
endfunction()

# Test code is mostly gtest macro expansion: at -Og it compiles a quarter
# faster than at -O1 (and faster still than at -O2), while the code under test
# keeps the library's optimisation.
function(kuvo_test_flags target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

# One test binary of a package: linked with the package, its test support and
# test dependencies (LINKS), its tests known to CTest as "<prefix>.<Suite>.<Name>".
function(kuvo_test_binary test_target prefix bitexact support_target links)
  add_executable(${test_target} ${ARGN})
  target_link_libraries(${test_target} PRIVATE ${links} base_testing GTest::gmock GTest::gtest_main)
  kuvo_unity(${test_target})
  kuvo_test_flags(${test_target})
  if(bitexact)
    target_compile_options(${test_target} PRIVATE -ffp-contract=off -fno-fast-math)
  endif()
  kuvo_pch(${test_target} test "${bitexact}")
  if(test_target IN_LIST KUVO_TESTS_ELSEWHERE)
    # Naming the target still builds it; by default this folder neither
    # builds it nor lets CTest know its tests.
    set_target_properties(${test_target} PROPERTIES EXCLUDE_FROM_ALL ON)
    if(support_target)
      set_target_properties(${support_target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    return()
  endif()
  # Test binaries know the source folder themselves (base/testing/source_dir.h);
  # CTest names it too, for tests that still read the environment.
  kuvo_test_timeout(discovery 120)
  gtest_discover_tests(${test_target}
    TEST_PREFIX "${prefix}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT ${discovery}
    PROPERTIES ENVIRONMENT "KUVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# kuvo_test_timeout(VAR SECONDS): SECONDS times the tests' time scale
# (KUVO_TEST_TIME_SCALE, base/testing/patience.h) as it is when CMake
# configures, rounded up: the bounds CTest gives a test, safety nets that a
# slow machine raises with the tests' own waits.
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/base/testing/patience.sh 1000
  OUTPUT_VARIABLE kuvo_time_scale_milli OUTPUT_STRIP_TRAILING_WHITESPACE)
function(kuvo_test_timeout var seconds)
  math(EXPR scaled "(${seconds} * ${kuvo_time_scale_milli} + 999) / 1000")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

# A library of its own for the lowest folders of a package, so that the
# linker holds the order kuvo_include_layers keeps between its folders: a file
# of it that called a higher folder would not link. Called before the
# package's kuvo_package, which then leaves these files out of its own library
# and links this one (its test files stay in the package's test binary). DEPS
# are what the folders use, never the package's library; "." names the
# package's own folder. With TESTS <prefix>, the folders' tests form a binary
# of their own, ${NAME}_test, linked with this library alone, with that CTest
# prefix: a stage can then build and run them without the package.
#
#   kuvo_folder_library(NAME orvo_ui_shapes FOLDERS shapes DEPS base orvo_vec)
function(kuvo_folder_library)
  cmake_parse_arguments(F "BITEXACT;NO_UNITY" "NAME;TESTS" "FOLDERS;DEPS" ${ARGN})
  set(globs "")
  foreach(folder IN LISTS F_FOLDERS)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT folder STREQUAL ".")
      string(APPEND dir /${folder})
    endif()
    if(NOT IS_DIRECTORY ${dir})
      message(FATAL_ERROR "${F_NAME}: no folder ${folder}")
    endif()
    list(APPEND globs ${dir}/*.cpp ${dir}/*.c)
  endforeach()
  file(GLOB all_sources CONFIGURE_DEPENDS ${globs})
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    get_filename_component(base_name ${src} NAME)
    if(base_name MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(NOT base_name MATCHES "_test_support\\.cpp$")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  add_library(${F_NAME} STATIC ${lib_sources})
  target_link_libraries(${F_NAME} PUBLIC ${F_DEPS})
  if(NOT F_NO_UNITY)
    kuvo_unity(${F_NAME})
  endif()
  if(F_BITEXACT)
    target_compile_options(${F_NAME} PRIVATE -ffp-contract=off -fno-fast-math)
  endif()
  kuvo_pch(${F_NAME} library "${F_BITEXACT}")
  set(claimed ${lib_sources})
  if(F_TESTS AND test_sources)
    kuvo_test_binary(${F_NAME}_test "${F_TESTS}" "${F_BITEXACT}" "" "${F_NAME}" ${test_sources})
    list(APPEND claimed ${test_sources})
  endif()
  set_property(DIRECTORY APPEND PROPERTY KUVO_FOLDER_LIBRARIES ${F_NAME})
  set_property(DIRECTORY APPEND PROPERTY KUVO_CLAIMED_SOURCES ${claimed})
endfunction()

function(kuvo_package)
  cmake_parse_arguments(P "BITEXACT;HEADER_ONLY;NO_UNITY" "NAME;PREFIX" "DEPS;TEST_DEPS;EXCLUDE;SOURCES;OWN_BINARY;FOLDERS"
                        ${ARGN})
  # The folders that kuvo_folder_library made libraries of their own.
  get_property(folder_libraries DIRECTORY PROPERTY KUVO_FOLDER_LIBRARIES)
  get_property(claimed DIRECTORY PROPERTY KUVO_CLAIMED_SOURCES)
  if(NOT P_PREFIX)
    get_filename_component(P_PREFIX ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.S)
  foreach(folder IN LISTS P_FOLDERS)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "${P_NAME}: no folder ${folder}")
    endif()
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c
         ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.S)
  endforeach()
  file(GLOB all_sources CONFIGURE_DEPENDS ${globs})
  set(lib_sources "")
  set(test_sources "")
  set(threads_test_sources "")
  set(lifetime_test_sources "")
  set(support_sources "")
  set(own_binary_sources "")
  if(claimed)
    list(REMOVE_ITEM all_sources ${claimed})
  endif()
  foreach(src IN LISTS all_sources)
    get_filename_component(base_name ${src} NAME)
    if(base_name IN_LIST P_OWN_BINARY)
      list(APPEND own_binary_sources ${src})
    elseif(base_name MATCHES "_threads_test\\.cpp$")
      list(APPEND threads_test_sources ${src})
    elseif(base_name MATCHES "_lifetime_test\\.cpp$")
      list(APPEND lifetime_test_sources ${src})
    elseif(base_name MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(base_name MATCHES "_test_support\\.cpp$")
      list(APPEND support_sources ${src})
    elseif(NOT base_name IN_LIST P_EXCLUDE)
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  list(APPEND lib_sources ${P_SOURCES})
  if(lib_sources)
    add_library(${P_NAME} STATIC ${lib_sources})
    target_link_libraries(${P_NAME} PUBLIC ${P_DEPS} ${folder_libraries})
    if(NOT P_NO_UNITY)
      kuvo_unity(${P_NAME})
    endif()
    if(P_BITEXACT)
      target_compile_options(${P_NAME} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
    kuvo_pch(${P_NAME} library "${P_BITEXACT}")
  else()
    add_library(${P_NAME} INTERFACE)
    target_link_libraries(${P_NAME} INTERFACE ${P_DEPS} ${folder_libraries})
  endif()
  set(support_target "")
  if(support_sources)
    set(support_target ${P_NAME}_test_support)
    add_library(${support_target} OBJECT ${support_sources})
    target_link_libraries(${support_target} PUBLIC ${P_NAME} ${P_TEST_DEPS} base_testing GTest::gmock
                          GTest::gtest)
    kuvo_unity(${support_target})
    kuvo_test_flags(${support_target})
    if(P_BITEXACT)
      target_compile_options(${support_target} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
    kuvo_pch(${support_target} test "${P_BITEXACT}")
  endif()
  if(test_sources)
    kuvo_test_binary(${P_NAME}_test "${P_PREFIX}" "${P_BITEXACT}" "${support_target}"
                     "${P_NAME};${support_target};${P_TEST_DEPS}" ${test_sources})
  endif()
  # Tests of code that runs on several threads may sit apart in
  # *_threads_test.cpp files: a small second binary, which CI's ThreadSanitizer
  # stage can build without the package's whole test binary.
  if(threads_test_sources)
    kuvo_test_binary(${P_NAME}_threads_test "${P_PREFIX}" "${P_BITEXACT}" "${support_target}"
                     "${P_NAME};${support_target};${P_TEST_DEPS}" ${threads_test_sources})
  endif()
  # Likewise *_lifetime_test.cpp files, for CI's AddressSanitizer stage: cases
  # where memory the package was lent goes away while it could still be read.
  if(lifetime_test_sources)
    kuvo_test_binary(${P_NAME}_lifetime_test "${P_PREFIX}" "${P_BITEXACT}" "${support_target}"
                     "${P_NAME};${support_target};${P_TEST_DEPS}" ${lifetime_test_sources})
  endif()
  foreach(src IN LISTS own_binary_sources)
    get_filename_component(stem ${src} NAME_WLE)
    kuvo_test_binary(${P_NAME}_${stem} "${P_PREFIX}" "${P_BITEXACT}" "" "${P_NAME};${P_TEST_DEPS}" ${src})
  endforeach()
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

# Keeps a package from ever linking some others, directly or through any of
# its dependencies. The check waits until every package is defined and then
# stops the configuration, naming the chain that reaches a forbidden target.
#
#   kuvo_forbid_links(orvo_text orvo_darwin standin_darwin)
function(kuvo_forbid_links target)
  # A deferred call reads its arguments when it runs, in the top directory:
  # write the names in now.
  string(JOIN " " names ${target} ${ARGN})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL kuvo_check_links ${names})")
endfunction()

function(kuvo_check_links target)
  set(forbidden ${ARGN})
  set(seen ${target})
  set(queue ${target})
  set("chain_${target}" ${target})
  while(queue)
    list(POP_FRONT queue current)
    set(deps "")
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND deps ${interface})
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(NOT TARGET ${dep} OR dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
      set("chain_${dep}" "${chain_${current}} -> ${dep}")
      if(dep IN_LIST forbidden)
        message(FATAL_ERROR "${target} must not link ${dep}: ${chain_${dep}}")
      endif()
      list(APPEND queue ${dep})
    endforeach()
  endwhile()
endfunction()

# Keeps the order between a package's sub-folders: each argument after the
# package's folder is one layer, lowest first, naming its folders (separated
# by spaces; "." is the folder itself). A library file (tests and test support
# aside) may include the headers of its own layer and those below, never of a
# layer above, and every sub-folder must have a layer. Folders of one layer
# may include each other: they are one library because their files call each
# other, and the folder notes say why. Runs at configure time, so a clean
# build, and CI, fail on the first include that breaks the order.
#
#   kuvo_include_layers(orvo/ui "pictures" "core layout paint" "widgets")
function(kuvo_include_layers root)
  set(rank 0)
  foreach(layer IN LISTS ARGN)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set("rank_${folder}" ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(base ${PROJECT_SOURCE_DIR}/${root})
  file(GLOB children RELATIVE ${base} ${base}/*)
  foreach(child IN LISTS children)
    # A folder of other packages, of test data or of scripts holds no code of this package.
    file(GLOB code ${base}/${child}/*.h ${base}/${child}/*.cpp ${base}/${child}/*.inc)
    if(IS_DIRECTORY ${base}/${child} AND code AND NOT EXISTS ${base}/${child}/CMakeLists.txt
       AND NOT child MATCHES "^(testdata|fixtures)$" AND NOT DEFINED "rank_${child}")
      message(FATAL_ERROR "${root}/${child} has no layer in kuvo_include_layers(${root} ...)")
    endif()
  endforeach()
  foreach(layer IN LISTS ARGN)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      file(GLOB files ${base}/${folder}/*.h ${base}/${folder}/*.cpp ${base}/${folder}/*.inc)
      foreach(file IN LISTS files)
        if(file MATCHES "_test\\.cpp$|_test_support\\.(h|cpp)$")
          continue()
        endif()
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${root}/")
        foreach(line IN LISTS includes)
          string(REGEX REPLACE "^[^\"]*\"${root}/([^\"]*)\".*$" "\\1" target "${line}")
          if(target MATCHES "^([^/]+)/")
            set(to ${CMAKE_MATCH_1})
          else()
            set(to .)
          endif()
          # A header of another package below this one: the link rules keep that order.
          get_filename_component(dir ${base}/${target} DIRECTORY)
          set(other FALSE)
          while(NOT dir STREQUAL base AND NOT other)
            if(EXISTS ${dir}/CMakeLists.txt)
              set(other TRUE)
            endif()
            get_filename_component(dir ${dir} DIRECTORY)
          endwhile()
          if(other)
            continue()
          endif()
          if(NOT DEFINED "rank_${to}")
            message(FATAL_ERROR "${file} includes ${root}/${target}, whose folder has no layer")
          endif()
          if(rank_${to} GREATER rank_${folder})
            file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
            message(FATAL_ERROR "${shown} includes ${root}/${target}: ${root}/${folder} lies below ${root}/${to}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()
