# Message catalogs built into the program. tools/catalog/generate.py reads
# the *.json language files of the calling package's folder at build time and
# writes, into its build folder, messages.h (class Messages with one method
# per key, and with ACCESSORS one free function per key), the definitions in
# CHUNKS files, and the language files embedded with .incbin. The generated
# sources are returned in OUT_VAR for kuvo_package's SOURCES; add the project's
# build folder to the target's include path so "<folder>/messages.h" resolves.
#
#   kuvo_message_catalog(generated NAMESPACE kuvo::locales SYMBOL kuvo_locales_file
#                        CATALOG_HEADER apps/mac/locales/catalog.h CATALOG_EXPR "AppCatalog()"
#                        META zh-Hans.json ACCESSORS CHUNKS 4)
include_guard(GLOBAL)

function(kuvo_message_catalog out_var)
  # Imported targets are scoped to the directory that finds them, so each
  # calling package finds the interpreter for itself.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  cmake_parse_arguments(C "ACCESSORS" "NAMESPACE;SYMBOL;CATALOG_HEADER;CATALOG_EXPR;META;OBJECT_ARG;CHUNKS"
                        "INCLUDE" ${ARGN})
  if(NOT C_CHUNKS)
    set(C_CHUNKS 1)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR})
  set(chunks "")
  math(EXPR last "${C_CHUNKS} - 1")
  foreach(i RANGE ${last})
    list(APPEND chunks ${out}/messages_${i}.cpp)
  endforeach()
  set(generated ${out}/messages.h ${chunks} ${out}/embedded_files.S ${out}/embedded_files.cpp)
  set(options --chunks ${C_CHUNKS})
  if(C_META)
    list(APPEND options --meta ${C_META})
  endif()
  if(C_ACCESSORS)
    list(APPEND options --accessors)
  endif()
  if(C_OBJECT_ARG)
    list(APPEND options --object-arg ${C_OBJECT_ARG})
  endif()
  foreach(header IN LISTS C_INCLUDE)
    list(APPEND options --include ${header})
  endforeach()
  file(GLOB languages CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.json)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/catalog/generate.py
            --dir ${CMAKE_CURRENT_SOURCE_DIR} --root ${PROJECT_SOURCE_DIR} --namespace ${C_NAMESPACE}
            --header ${folder}/messages.h --catalog-header ${C_CATALOG_HEADER}
            --catalog-expr ${C_CATALOG_EXPR} --symbol ${C_SYMBOL} --out ${out} ${options}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/catalog/generate.py ${languages}
    COMMENT "Generating the message methods of ${folder}"
    VERBATIM)
  # The generated methods are one-line wrappers around the catalog's Format;
  # optimising thousands of them costs most of a package's build time and
  # gains nothing measurable. GCC refuses a precompiled header made at another
  # optimisation level, so these files parse their few headers themselves.
  set_source_files_properties(${chunks} PROPERTIES COMPILE_OPTIONS -O0 SKIP_PRECOMPILE_HEADERS ON)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
