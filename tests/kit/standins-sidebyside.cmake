# The stand-ins of both widths registered side by side in one 64-bit prefix:
# unregistering either width leaves the other one's workspace creatable by
# its ProgID (the ProgIDs are shared by both registry views), in both orders.
# Every build is registered again at the end.
# -DWINE (32-bit loader) -DWINE64 -DBIN -DBIN64 -DPROBE

set(side_by_side_dll TQStandIns.dll)
include(${CMAKE_CURRENT_LIST_DIR}/../widths/widths.cmake)
set(project_32 "\\\\bin\\\\TQSampleProject.xml")
set(project_64 "\\\\bin64\\\\TQSampleProject.xml")
get_filename_component(probe_dir ${PROBE} DIRECTORY)
get_filename_component(probe_name ${PROBE} NAME)

# probe(<width> <out var>): the project file of the workspace that width's
# script host creates, or "NOT CREATED ...".
function(probe width out)
    execute_process(COMMAND ${loader_${width}} ${system_${width}}/cscript.exe //nologo ${probe_name}
        WORKING_DIRECTORY ${probe_dir} OUTPUT_VARIABLE output RESULT_VARIABLE rc)
    string(REPLACE "\r" "" output "${output}")
    if(rc EQUAL 2 AND output MATCHES "NOT CREATED[^\n]*")
        set(${out} "${CMAKE_MATCH_0}" PARENT_SCOPE)
    elseif(rc EQUAL 0 AND output MATCHES "PROJECT ([^\n]*)\nPROBE END")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        message(FATAL_ERROR "the probe through the ${width}-bit host failed (exit ${rc}):\n${output}")
    endif()
endfunction()

# expect_served(<width>): that width's host creates the workspace of its own build.
function(expect_served width what)
    probe(${width} project)
    string(TOLOWER "${project}" lower)
    string(TOLOWER "${project_${width}}" ending)
    if(NOT lower MATCHES "${ending}$")
        message(FATAL_ERROR "${what}: the ${width}-bit host got \"${project}\", not the workspace of its own build")
    endif()
endfunction()

expect_served(32 "both registered")
expect_served(64 "both registered")
set(gone_widths 32 64)
set(kept_widths 64 32)
foreach(gone kept IN ZIP_LISTS gone_widths kept_widths)
    regsvr(${gone} /u)
    expect_served(${kept} "the ${gone}-bit stand-ins unregistered")
    probe(${gone} lost)
    regsvr(${gone})
    if(NOT lost MATCHES "^NOT CREATED")
        message(FATAL_ERROR "the ${gone}-bit host still created the workspace after its build was unregistered: ${lost}")
    endif()
    message("the ${gone}-bit stand-ins unregistered: the ${kept}-bit workspace is still created by ProgID")
endforeach()
expect_served(32 "registered again")
expect_served(64 "registered again")
