# Runs check-lists.cmake on declarations and documents with faults and
# passes only when the check fails and its output names every expected
# problem: proof that the check can fail, and says where.
#   cmake -DDUMP -DLISTS -DROOT -DDOCUMENTS -DEXPECT="<text>|<text>|..." -P expect-failure.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
    COMMAND ${CMAKE_COMMAND} -DDUMP=${DUMP} -DLISTS=${LISTS} -DROOT=${ROOT} -DDOCUMENTS=${DOCUMENTS}
            -P ${CMAKE_CURRENT_LIST_DIR}/check-lists.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(all "${output}${errors}")
message("${all}")
if(rc EQUAL 0)
    message(FATAL_ERROR "the check passed ${LISTS} and ${DOCUMENTS}, which is wrong")
endif()
string(REPLACE "|" ";" expected "${EXPECT}")
foreach(text IN LISTS expected)
    string(FIND "${all}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check failed without saying: ${text}")
    endif()
endforeach()
