# Checks that a shared library exports exactly the driver routines named in kRoutineNames.
# Usage: cmake -DNM=<nm> -DLIBRARY=<libQL60258.so> -DHEADER=<driver/card_driver.h> -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${HEADER} header)
string(REGEX MATCH "kRoutineNames = {[^}]*}" routine_list "${header}")
string(REGEX MATCHALL "\"QL60258_[A-Za-z_]+\"" expected "${routine_list}")
string(REPLACE "\"" "" expected "${expected}")
list(LENGTH expected expected_count)
if(NOT expected_count EQUAL 24)
  message(FATAL_ERROR "expected 24 routine names in ${HEADER}, found ${expected_count}")
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# Lines look like "0000000000012345 T QL60258_info".
string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  list(APPEND exported ${name})
endforeach()

foreach(name IN LISTS expected)
  if(NOT name IN_LIST exported)
    message(FATAL_ERROR "${LIBRARY} does not export ${name}")
  endif()
endforeach()
foreach(name IN LISTS exported)
  if(NOT name IN_LIST expected)
    message(FATAL_ERROR "${LIBRARY} exports ${name}, which is no driver routine")
  endif()
endforeach()
message(STATUS "${LIBRARY} exports exactly the ${expected_count} driver routines")
