# Runs one PAR script through `kavrel exec` and compares its standard output
# and exit status with the expected ones beside it.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(args "")
if(EXISTS ${dir}/${name}.args)
  file(STRINGS ${dir}/${name}.args args)
endif()
set(expected_status 0)
if(EXISTS ${dir}/${name}.status)
  file(READ ${dir}/${name}.status expected_status)
  string(STRIP "${expected_status}" expected_status)
endif()
execute_process(COMMAND ${RUNNER} exec ${name}.par ${args}
  WORKING_DIRECTORY ${dir}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status
  TIMEOUT 60)
file(READ ${dir}/${name}.out expected)
if(NOT "${status}" STREQUAL "${expected_status}")
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n--- stdout:\n${actual}\n--- stderr:\n${errors}")
endif()
if(NOT "${actual}" STREQUAL "${expected}")
  message(FATAL_ERROR "output differs\n--- expected:\n${expected}\n--- actual:\n${actual}\n--- stderr:\n${errors}")
endif()
