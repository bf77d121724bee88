# Runs an application folder through `kavrel run` with its scripted input and
# checks what the scripts printed (standard error, CPRINT), lines of the
# record, the exit status and the hash of the screenshot's decoded pixels
# (its size and RGB rows, as png_pixels writes them: the file's own bytes
# depend on how it was compressed).
#   APP       the application folder      EVENTS    the input stream
#   EXPECTED  the expected CPRINT output  LOGLINES  '|'-separated lines the record must hold
#   SHA256    the pixels' hash            OUT       a scratch folder
#   PNG_PIXELS  the decoder
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${RUNNER} run ${APP} --headless --events ${EVENTS} --until 5000
                        --log ${OUT}/run.log --screenshot ${OUT}/run.png
  OUTPUT_VARIABLE output ERROR_VARIABLE printed RESULT_VARIABLE status TIMEOUT 60)
if(NOT "${status}" STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}\n--- stderr:\n${printed}")
endif()
file(READ ${EXPECTED} expected)
if(NOT "${printed}" STREQUAL "${expected}")
  message(FATAL_ERROR "output differs\n--- expected:\n${expected}\n--- actual:\n${printed}")
endif()
file(STRINGS ${OUT}/run.log log)
string(REPLACE "|" ";" LOGLINES "${LOGLINES}")
foreach(line IN LISTS LOGLINES)
  list(FIND log "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the record lacks the line '${line}'")
  endif()
endforeach()
execute_process(COMMAND ${PNG_PIXELS} ${OUT}/run.png ${OUT}/run.ppm RESULT_VARIABLE decoded)
if(NOT "${decoded}" STREQUAL "0")
  message(FATAL_ERROR "the screenshot does not decode")
endif()
file(SHA256 ${OUT}/run.ppm hash)
if(NOT "${hash}" STREQUAL "${SHA256}")
  message(FATAL_ERROR "screenshot pixels hash ${hash}, expected ${SHA256}")
endif()
