# Runs tools/check_layers.cmake on the fixture tree FIXTURE and expects it to
# fail, naming exactly the lines of FIXTURE.expected and leaving no stamp.
#
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -DSTAMP=<file> -P check_layers_refuses.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE ${STAMP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DSTAMP=${STAMP} -P ${CHECK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check accepted ${FIXTURE}:\n${output}")
endif()
if(EXISTS ${STAMP})
  message(FATAL_ERROR "the check failed but marked ${FIXTURE} as checked")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(named "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ +([^ ].*(: #include |: a folder ).*)$")
    list(APPEND named "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(STRINGS ${FIXTURE}.expected expected)
if(NOT named STREQUAL expected)
  string(REPLACE ";" "\n  " namedText "${named}")
  string(REPLACE ";" "\n  " expectedText "${expected}")
  message(FATAL_ERROR "the check named\n  ${namedText}\nwhere ${FIXTURE}.expected says\n  ${expectedText}\nIts output:\n${output}")
endif()
