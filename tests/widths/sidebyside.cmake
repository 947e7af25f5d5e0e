# Both builds registered side by side in one 64-bit prefix: each registry
# view holds its own server path, each script host gets the same answers and
# error texts, and unregistering either build leaves the other registered
# and answering, with in both registry views exactly the entries its own
# registration writes (the type library's interface entries and help folder
# included), whichever width was registered first; unregistering both leaves
# nothing. Every build is registered again at the end.
# -DWINE (32-bit loader) -DWINE64 -DBIN -DBIN64 -DPROBE -DIDL

set(side_by_side_dll TQCExplorerSvcs.dll)
include(${CMAKE_CURRENT_LIST_DIR}/widths.cmake)
# The class's, the type library's and the interface's identifiers, as the IDL gives them.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Registration.cmake)
tq_idl_uuid(CLSID ${IDL} coclass TQCExplorerServices)
tq_idl_uuid(library_id ${IDL} library TQCExplorerSvcs)
tq_idl_uuid(interface_id ${IDL} interface ITQCExplorerServices)
# The server path each width's registry view names.
set(server_32 "\\\\bin\\\\TQCExplorerSvcs.dll")
set(server_64 "\\\\bin64\\\\TQCExplorerSvcs.dll")
set(server_key "HKLM\\Software\\Classes\\CLSID\\${CLSID}\\InprocServer32")
set(progid_key "HKCR\\TQCExplorerSvcs.TQCExplorerServices\\CLSID")
# Every key registration writes, ours alone.
set(own_keys
    "HKCR\\TQCExplorerSvcs.TQCExplorerServices.380"
    "HKCR\\TQCExplorerSvcs.TQCExplorerServices"
    "HKCR\\CLSID\\${CLSID}"
    "HKCR\\TypeLib\\${library_id}"
    "HKCR\\Interface\\${interface_id}")
get_filename_component(probe_dir ${PROBE} DIRECTORY)
get_filename_component(probe_name ${PROBE} NAME)

# probe(<width> <out var>): the probe's output through that width's script
# host, or "NOT CREATED".
function(probe width out)
    execute_process(COMMAND ${loader_${width}} ${system_${width}}/cscript.exe //nologo ${probe_name}
        WORKING_DIRECTORY ${probe_dir} OUTPUT_VARIABLE output RESULT_VARIABLE rc)
    string(REPLACE "\r" "" output "${output}")
    if(rc EQUAL 2)
        set(${out} "NOT CREATED" PARENT_SCOPE)
    elseif(NOT rc EQUAL 0 OR NOT output MATCHES "PROBE END")
        message(FATAL_ERROR "the probe through the ${width}-bit host failed (exit ${rc}):\n${output}")
    else()
        set(${out} "${output}" PARENT_SCOPE)
    endif()
endfunction()

# expect_server(<width> <ending or "">): the InprocServer32 path in that
# width's registry view ends so, or there is none.
function(expect_server width ending)
    execute_process(COMMAND ${loader_${width}} ${system_${width}}/reg.exe query ${server_key} /ve
        OUTPUT_VARIABLE output RESULT_VARIABLE rc)
    set(path "")
    if(rc EQUAL 0 AND output MATCHES "REG_SZ +([^\r\n]+)")
        set(path "${CMAKE_MATCH_1}")
    endif()
    string(TOLOWER "${path}" lower)
    string(TOLOWER "${ending}" lower_ending)
    if(ending STREQUAL "")
        if(NOT path STREQUAL "")
            message(FATAL_ERROR "${width}-bit view: the class is still registered, with ${path}")
        endif()
    elseif(NOT lower MATCHES "${lower_ending}$")
        message(FATAL_ERROR "${width}-bit view: the server is \"${path}\", not one ending in ${ending}")
    endif()
endfunction()

# snapshot(<out var>): every key of ours with its values, in both views.
function(snapshot out)
    set(text "")
    foreach(width 32 64)
        foreach(key IN LISTS own_keys)
            registry_listing(output ${width} ${key})
            string(APPEND text "${width}-bit view, ${key}:\n${output}")
        endforeach()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_progid)
    execute_process(COMMAND ${WINE64} ${system_64}/reg.exe query ${progid_key} /ve
        RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the ProgID is gone")
    endif()
endfunction()

# Both registered: each view names its own build.
expect_server(64 ${server_64})
expect_server(32 ${server_32})
probe(32 answer32)
probe(64 answer64)
if(NOT answer32 MATCHES "UnitSet Name=" OR NOT answer32 MATCHES "TQError Desc=")
    message(FATAL_ERROR "the 32-bit host did not get the expected answers:\n${answer32}")
endif()
if(NOT answer32 STREQUAL answer64)
    message(FATAL_ERROR "the two builds answer differently.\n32-bit:\n${answer32}\n64-bit:\n${answer64}")
endif()
message("both builds answer:\n${answer32}")

# Without the 64-bit build the 32-bit one still answers, and the other way round.
set(gone_widths 64 32)
set(kept_widths 32 64)
foreach(gone kept IN ZIP_LISTS gone_widths kept_widths)
    regsvr(${gone} /u)
    expect_server(${gone} "")
    expect_server(${kept} ${server_${kept}})
    expect_progid()
    probe(${kept} kept_answer)
    probe(${gone} lost_answer)
    regsvr(${gone})
    if(NOT kept_answer STREQUAL answer32)
        message(FATAL_ERROR "with the ${gone}-bit build unregistered the other answers differently:\n${kept_answer}")
    endif()
    if(NOT lost_answer STREQUAL "NOT CREATED")
        message(FATAL_ERROR "the ${gone}-bit host still created the class after its build was unregistered:\n${lost_answer}")
    endif()
    message("the ${gone}-bit build unregistered: the other still answers, the ${gone}-bit host creates nothing")
endforeach()
expect_server(64 ${server_64})
expect_server(32 ${server_32})

# One width alone, registered by itself, against the same width after the
# other one was registered first, then beside it, and unregistered again.
regsvr(32 /u)
regsvr(64 /u)
snapshot(nothing)
if(NOT nothing MATCHES "^(([0-9]+-bit view, [^\n]*:\n\\(none\\)\n)+)$")
    message(FATAL_ERROR "with both builds unregistered entries are left:\n${nothing}")
endif()
foreach(kept gone IN ZIP_LISTS kept_widths gone_widths)
    regsvr(${kept})
    snapshot(alone)
    regsvr(${kept} /u)
    snapshot(none)
    if(NOT none STREQUAL nothing)
        message(FATAL_ERROR "unregistering the ${kept}-bit build alone left entries:\n${none}")
    endif()
    regsvr(${gone})
    regsvr(${kept})
    regsvr(${gone} /u)
    snapshot(remaining)
    # Reported without stopping, so that both orders are seen.
    if(NOT remaining STREQUAL alone)
        message(SEND_ERROR "the ${gone}-bit build registered first and unregistered: the ${kept}-bit build's "
            "entries differ from what its own registration writes.\nOwn registration:\n${alone}\nRemaining:\n${remaining}")
    else()
        message("the ${gone}-bit build registered first and unregistered: the ${kept}-bit build keeps what its own registration writes")
    endif()
    regsvr(${kept} /u)
endforeach()
regsvr(32)
regsvr(64)
expect_server(64 ${server_64})
expect_server(32 ${server_32})
