# Build step run by `cmake -P`: builds the UI with npm (when BUILD_UI is on)
# and embeds ui/dist into a C++ source file.
#
#   -DUI_DIR=<source>/ui -DBUILD_UI=ON|OFF -DNPM=<npm> -DEMBED=<embed_ui> -DOUTPUT=<file.cpp>
#
# Several build directories share the one ui/ folder, and the UI build empties
# dist/ before writing it again, so a second build must neither run npm nor
# read dist/ meanwhile. The lock file lives in the temporary directory, named
# after the ui/ folder, so the source tree gains no file; it is released when
# this script ends. (file(LOCK) empties the file it locks: never point it at
# a file that matters.)

foreach(var UI_DIR BUILD_UI EMBED OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_ui.cmake: ${var} is not set")
  endif()
endforeach()

if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(lock_dir "$ENV{TMPDIR}")
else()
  set(lock_dir /tmp)
endif()
string(MD5 ui_dir_hash "${UI_DIR}")
set(lock_file "${lock_dir}/zindra-ui-build-${ui_dir_hash}.lock")
file(LOCK "${lock_file}" GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
if(NOT locked STREQUAL "0")
  message(FATAL_ERROR "build_ui.cmake: cannot lock ${lock_file}: ${locked}")
endif()

function(run_in_ui)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "`${shown}` in ${UI_DIR} failed (${result})")
  endif()
endfunction()

if(BUILD_UI)
  # Only a fresh checkout installs: `npm ci` empties node_modules first,
  # which would pull the packages from under a UI developer's running tools.
  if(NOT EXISTS "${UI_DIR}/node_modules")
    run_in_ui("${NPM}" ci --no-audit --no-fund)
  endif()
  run_in_ui("${NPM}" run build)
endif()

run_in_ui("${EMBED}" "${UI_DIR}/dist" "${OUTPUT}")
