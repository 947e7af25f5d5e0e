# Runs a check script on input with faults and passes only when the check
# fails and its output names every expected problem: proof that the check
# can fail, and says where.
#
#   cmake -DCHECK=<check script> -DDEFINES="<NAME>=<value>,..." -DSUBJECT=<what it reads>
#         -DEXPECT="<text>|<text>|..." -P expect-failure.cmake
#
# DEFINES are handed to the check as -D<NAME>=<value> (values hold no comma).
cmake_minimum_required(VERSION 3.25)

foreach(required CHECK DEFINES SUBJECT EXPECT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "expect-failure.cmake: -D${required}=... is required")
    endif()
endforeach()

string(REPLACE "," ";" defines "${DEFINES}")
list(TRANSFORM defines PREPEND "-D")
execute_process(
    COMMAND ${CMAKE_COMMAND} ${defines} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(all "${output}${errors}")
message("${all}")
if(rc EQUAL 0)
    message(FATAL_ERROR "the check passed ${SUBJECT}, which is wrong")
endif()
string(REPLACE "|" ";" expected "${EXPECT}")
foreach(text IN LISTS expected)
    string(FIND "${all}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check failed on ${SUBJECT} without saying: ${text}")
    endif()
endforeach()
