# Negative-compile check, run by CTest as `cmake -P`: FILE must build with
# -DKUVO_WITHIN_LIMITS, and must fail to build without it, the compiler
# naming every text that FILE lists on a "// expect-error: " line.
#   cmake -DCOMPILER=c++ -DSOURCE_DIR=<repo> -DFILE=<file.cpp> -P compile_fails.cmake
file(STRINGS ${FILE} expected REGEX "^// expect-error: ")
if(NOT expected)
  message(FATAL_ERROR "${FILE} lists no expected error")
endif()
set(flags -std=c++23 -fsyntax-only -I${SOURCE_DIR})

execute_process(COMMAND ${COMPILER} ${flags} -DKUVO_WITHIN_LIMITS ${FILE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the calls within the limits do not build:\n${out}")
endif()

execute_process(COMMAND ${COMPILER} ${flags} ${FILE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the calls beyond the limits build")
endif()
foreach(line IN LISTS expected)
  string(REPLACE "// expect-error: " "" text "${line}")
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the compiler did not say \"${text}\":\n${out}")
  endif()
endforeach()
