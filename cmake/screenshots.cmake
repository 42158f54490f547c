# Makes the pictures of docs/screens/screens.txt with the screenshot tool (script mode):
#   cmake -DTOOL=screenshot -DFORMS=dir -DLIST=screens.txt -DOUT=dir [-DCOMPARE=dir] -P this
# writes OUT/NAME.svg and OUT/NAME.txt for each line; with COMPARE, fails unless each file equals
# the one of that name in COMPARE.
file(STRINGS ${LIST} lines REGEX "^[a-z]")
file(MAKE_DIRECTORY ${OUT})
set(ENV{FORMS} ${FORMS})
set(differ)
foreach(line ${lines})
  # The name, then the rest of the line (REGEX REPLACE would take every word that looks like one).
  string(REGEX MATCH "^([a-z0-9_-]+) *(.*)$" whole "${line}")
  set(name ${CMAKE_MATCH_1})
  set(keys "${CMAKE_MATCH_2}")
  separate_arguments(keys UNIX_COMMAND "${keys}")
  execute_process(COMMAND ${TOOL} --svg ${OUT}/${name}.svg --text ${OUT}/${name}.txt ${keys}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "screenshot ${name} failed: ${result}")
  endif()
  if(COMPARE)
    foreach(ext svg txt)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}.${ext}
                              ${COMPARE}/${name}.${ext} RESULT_VARIABLE same)
      if(NOT same EQUAL 0)
        list(APPEND differ ${name}.${ext})
      endif()
    endforeach()
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "these pictures differ from the committed ones in ${COMPARE}: ${differ}\n"
                      "Run the build target 'screenshots' and commit docs/screens.")
endif()
