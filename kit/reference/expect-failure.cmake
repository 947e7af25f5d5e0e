# Runs check.cmake on a hand-written part that is wrong and passes only when
# the check fails and its output names every expected problem: proof that
# the check can fail, and says where.
#
#   cmake -DCHECK=<check.cmake> -DDUMP=<member dump>
#         -DMEMBERS=<bad fixture> -DEXPECT="<text>|<text>|..." -P expect-failure.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required CHECK DUMP MEMBERS EXPECT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "expect-failure.cmake: -D${required}=... is required")
    endif()
endforeach()

execute_process(
    COMMAND ${CMAKE_COMMAND} -DDUMP=${DUMP} -DMEMBERS=${MEMBERS} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(all "${output}${errors}")
message("${all}")
if(rc EQUAL 0)
    message(FATAL_ERROR "the check passed ${MEMBERS}, which is wrong")
endif()
string(REPLACE "|" ";" expected "${EXPECT}")
foreach(text IN LISTS expected)
    string(FIND "${all}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check failed on ${MEMBERS} without saying: ${text}")
    endif()
endforeach()
