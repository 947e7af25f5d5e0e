# What belongs to each width in the one 64-bit prefix, for the side-by-side
# scripts: its loader, system folder and build folder, and (un)registering
# the script's DLL (side_by_side_dll, set before this is included) with that
# width's own regsvr32. Needs -DWINE (32-bit loader) -DWINE64 -DBIN -DBIN64.
set(loader_32 ${WINE})
set(loader_64 ${WINE64})
set(system_32 "C:/windows/syswow64")
set(system_64 "C:/windows/system32")
set(folder_32 ${BIN})
set(folder_64 ${BIN64})

# regsvr(<width> [/u]): (un)registers that width's build of the DLL.
function(regsvr width)
    set(dll ${folder_${width}}/${side_by_side_dll})
    execute_process(COMMAND ${loader_${width}} ${system_${width}}/regsvr32.exe /s ${ARGN} ${dll} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "regsvr32 ${ARGN} ${dll} failed: ${rc}")
    endif()
endfunction()

# registry_listing(<out var> <width> <key>): `reg query <key> /s` in that
# width's view, or "(none)\n" when the key is not there. reg exits 1 both for
# a missing key and for some failures of its own (seen on a loaded machine),
# so only its "Unable to find" answer counts as missing; anything else is
# asked again and then reported.
function(registry_listing out width key)
    foreach(attempt 1 2 3)
        execute_process(COMMAND ${loader_${width}} ${system_${width}}/reg.exe query ${key} /s
            OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
        string(REPLACE "\r" "" output "${output}")
        if(rc EQUAL 0)
            set(${out} "${output}" PARENT_SCOPE)
            return()
        endif()
        if(rc EQUAL 1 AND "${output}${errors}" MATCHES "Unable to find the specified registry key")
            set(${out} "(none)\n" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "${width}-bit reg query ${key} failed (exit ${rc}):\n${output}${errors}")
endfunction()
