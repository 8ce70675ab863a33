# Runs cmake/EmbedFile.cmake on small inputs and reads back the bytes of the source it writes.
# Run as: cmake -DEMBED=<cmake/EmbedFile.cmake> -DWORK=<empty folder> -P EmbedFileTest.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/bare" "no line break\r")
file(WRITE "${WORK}/line" "ends in one\n")
file(WRITE "${WORK}/empty" "")

# Embeds the inputs and checks the array's bytes (as hex) and its size.
function(expect name inputs expected)
  set(output "${WORK}/${name}.cpp")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" -DSYMBOL=kData "-DINPUTS=${inputs}"
                          -P "${EMBED}" RESULT_VARIABLE status)
  file(READ "${output}" source)
  string(REGEX MATCH "kData\\[\\] = {([^}]*)}" array "${source}")
  string(REGEX REPLACE "[ \n,]|0x" "" bytes "${CMAKE_MATCH_1}")
  string(REGEX MATCH "kDataSize = ([0-9]+);" sized "${source}")
  string(LENGTH "${expected}" hexLength)
  math(EXPR size "${hexLength} / 2")
  # The array ends in a NUL byte that the size leaves out.
  if(NOT status EQUAL 0 OR NOT bytes STREQUAL "${expected}00" OR NOT CMAKE_MATCH_1 EQUAL size)
    message(SEND_ERROR "${name}: got ${bytes} of size ${CMAKE_MATCH_1}, expected ${expected}00 of size ${size}")
  endif()
endfunction()

string(HEX "no line break\r" bare)
string(HEX "ends in one\n" line)
expect("one input byte for byte" "${WORK}/bare" "${bare}")
expect("an empty input" "${WORK}/empty" "")
expect("a line break between" "${WORK}/bare;${WORK}/line" "${bare}0a${line}")
expect("none where one ends in it" "${WORK}/line;${WORK}/bare" "${line}${bare}")
expect("none after the last" "${WORK}/line;${WORK}/bare;${WORK}/empty" "${line}${bare}0a")
