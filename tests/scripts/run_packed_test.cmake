# Packs and scrambles a PAR file with kvpack, runs the copy through
# `kavrel exec` and compares what it prints.
set(work ${CMAKE_CURRENT_BINARY_DIR})
execute_process(COMMAND ${KVPACK} pack --scramble ${SOURCE} ${work}/squares.pak RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kvpack failed: ${status}")
endif()
file(READ ${work}/squares.pak head LIMIT 8 HEX)
execute_process(COMMAND ${RUNNER} exec squares.pak WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE actual RESULT_VARIABLE status)
if(NOT "${status}" STREQUAL "0" OR NOT "${actual}" STREQUAL "squares 1491625 from squares.pak\n")
  message(FATAL_ERROR "status ${status}, output: ${actual} (file starts ${head})")
endif()
