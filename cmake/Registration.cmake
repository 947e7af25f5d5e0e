# Reads what a COM library registers from the files that define it, so that
# assembly manifests and installer rows name the same identifiers as the
# IDL and the registry script, never typed a second time. Usable from a
# project (configure time) and from scripts run with cmake -P.
#
#   tq_idl_uuid(<out> <idl file> <coclass|library|interface> <name>)
#       the identifier in registry form: braces, uppercase hexadecimal.
#   tq_idl_version(<major out> <minor out> <idl file> <library name>)
#   tq_idl_helpstring(<out> <idl file> <coclass|library|interface> <name>)
#   tq_idl_dual_interfaces(<out> <idl file>)
#       the names of the dual interfaces the type library describes.
#   tq_rgs_value(<out> <registry script> <key name>)
#       the text of `<key name> = s '<text>'`, placeholders left as written.

# The attribute block written in front of `<kind> <name>`.
function(tq_idl_attributes out idl kind name)
    file(READ ${idl} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    if(NOT text MATCHES "\\[([^]]*)\\][ \t\r\n]*${kind}[ \t\r\n]+${name}[ \t\r\n:{;]")
        message(FATAL_ERROR "${idl}: no ${kind} ${name} with attributes")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(tq_idl_uuid out idl kind name)
    tq_idl_attributes(attributes ${idl} ${kind} ${name})
    if(NOT attributes MATCHES "uuid\\(([0-9A-Fa-f-]+)\\)")
        message(FATAL_ERROR "${idl}: ${kind} ${name} has no uuid")
    endif()
    string(TOUPPER "{${CMAKE_MATCH_1}}" id)
    set(${out} "${id}" PARENT_SCOPE)
endfunction()

function(tq_idl_version major minor idl name)
    tq_idl_attributes(attributes ${idl} library ${name})
    if(NOT attributes MATCHES "version\\(([0-9]+)\\.([0-9]+)\\)")
        message(FATAL_ERROR "${idl}: library ${name} has no version")
    endif()
    set(${major} ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(${minor} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

function(tq_idl_helpstring out idl kind name)
    tq_idl_attributes(attributes ${idl} ${kind} ${name})
    set(text "")
    if(attributes MATCHES "helpstring\\(\"([^\"]*)\"\\)")
        set(text "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(tq_idl_dual_interfaces out idl)
    file(READ ${idl} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "\\[[^]]*\\][ \t\r\n]*interface[ \t\r\n]+[A-Za-z0-9_]+[ \t\r\n]*:" blocks "${text}")
    set(names "")
    foreach(block IN LISTS blocks)
        if(block MATCHES "[ \t\r\n,\\[]dual[ \t\r\n,]" AND block MATCHES "interface[ \t\r\n]+([A-Za-z0-9_]+)")
            list(APPEND names ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(tq_rgs_value out rgs key)
    file(STRINGS ${rgs} lines REGEX "^[ \t]*${key} = s '")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${rgs}: ${count} lines set ${key}, one expected")
    endif()
    string(REGEX REPLACE "^[ \t]*${key} = s '([^']*)'.*$" "\\1" value "${lines}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# tq_rc_file_version(<out> <resource script>): FILEVERSION as a dotted
# version (380,0,0,320 gives 380.0.0.320), as assembly identities write it.
function(tq_rc_file_version out rc)
    file(STRINGS ${rc} lines REGEX "^FILEVERSION ")
    if(NOT lines MATCHES "^FILEVERSION ([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+)")
        message(FATAL_ERROR "${rc}: no FILEVERSION")
    endif()
    set(${out} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}" PARENT_SCOPE)
endfunction()
