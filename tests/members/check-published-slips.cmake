# check-published.cmake on the slips it is for: the built member dump
# changed as a maintainer might change the IDL, each of which the check must
# refuse with its message, and the one change it must let pass (a derived
# interface with the minor version raised).
#   cmake -DDUMP=<member dump> -DPUBLISHED=<published.txt> -DWORK=<scratch folder>
#         -P check-published-slips.cmake
cmake_minimum_required(VERSION 3.25)
foreach(required DUMP PUBLISHED WORK)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check-published-slips.cmake: -D${required}=... is required")
    endif()
endforeach()
set(check ${CMAKE_CURRENT_LIST_DIR}/check-published.cmake)
file(READ "${DUMP}" dump)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(NOT dump MATCHES "library\tTQCExplorerSvcs\t[^\t]+\t([0-9]+\\.[0-9]+)\t")
    message(FATAL_ERROR "${DUMP}: no library record")
endif()
set(built_version ${CMAKE_MATCH_1})
# The slips start from the released version (the tree may have raised it
# already): the dump at that version, as a release is before any change.
file(READ "${PUBLISHED}" published)
if(NOT published MATCHES "library\tTQCExplorerSvcs\t[^\t]+\t([0-9]+)\\.([0-9]+)\t")
    message(FATAL_ERROR "${PUBLISHED}: no library record")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
math(EXPR raised "${minor} + 1")
string(REPLACE "\t${built_version}\t" "\t${major}.${minor}\t" dump "${dump}")

# The dump's records that a change of the IDL would add or alter.
set(added_member "member\tITQCExplorerServices\t45\tAddedMember\t0x60020149\tmethod\tHRESULT\tAdded\nparam\tpWorkspace\tIDispatch*\tin\n")
set(derived "interface\tITQCExplorerServices2\t{0D8C5E17-3F6A-4B21-9C4E-7A2B1D6F8E30}\tITQCExplorerServices\tdual, oleautomation\t44\t1\tITQCExplorerServices2 Interface\nmember\tITQCExplorerServices2\t45\tAddedMember\t0x60020149\tmethod\tHRESULT\tAdded\nparam\tpWorkspace\tIDispatch*\tin\n")
set(implements_derived "implements\tTQCExplorerServices\tITQCExplorerServices2\t\n")
set(failures 0)

# slip(<name> <dump text> <expected text, or PASS>)
function(slip name text expected)
    set(file "${WORK}/${name}.members.txt")
    file(WRITE "${file}" "${text}")
    if(text STREQUAL dump)
        message(NOTICE "${name}: the slip changed nothing in the dump")
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DDUMP=${file} -DPUBLISHED=${PUBLISHED} -P ${check}
        RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(all "${output}${errors}")
    if(expected STREQUAL "PASS")
        if(rc EQUAL 0)
            message(STATUS "${name}: accepted")
            return()
        endif()
        message(NOTICE "${name}: refused, but it is allowed:\n${all}")
    elseif(rc EQUAL 0)
        message(NOTICE "${name}: accepted, but it must be refused:\n${all}")
    else()
        string(FIND "${all}" "${expected}" at)
        if(NOT at EQUAL -1)
            message(STATUS "${name}: refused: ${expected}")
            return()
        endif()
        message(NOTICE "${name}: refused without \"${expected}\":\n${all}")
    endif()
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
endfunction()

set(never "A published interface never changes under its identifier")
# A member added to the released interface, its table one longer.
string(REGEX REPLACE "(interface\tITQCExplorerServices\t[^\t]*\t[^\t]*\t[^\t]*\t[0-9]+\t)44\t" "\\145\t" text "${dump}")
string(REPLACE "\nenum\t" "\n${added_member}enum\t" text "${text}")
slip(member_added "${text}" "ITQCExplorerServices is published (tests/members/published.txt), and the built type library changes it:\n    released: interface")
# The same with the minor version raised: still refused.
string(REPLACE "\t${major}.${minor}\t" "\t${major}.${raised}\t" raised_text "${text}")
slip(member_added_minor_raised "${raised_text}" "${never}")
# A parameter's type, a DISPID, a kind, a direction, a member's name.
string(REGEX REPLACE "\nparam\tpWorkspace\tIDispatch\\*\tin\n" "\nparam\tpWorkspace\tIUnknown*\tin\n" text "${dump}")
slip(parameter_type "${text}" "built:    param  pWorkspace  IUnknown*  in")
string(REPLACE "\t0x60020120\t" "\t0x60020150\t" text "${dump}")
slip(dispid "${text}" "built:    member  ITQCExplorerServices  15  GetUnitSets  0x60020150")
string(REPLACE "\tDoSubProjectsExist\t0x60020001\tpropget\t" "\tDoSubProjectsExist\t0x60020001\tmethod\t" text "${dump}")
slip(kind "${text}" "built:    member  ITQCExplorerServices  28  DoSubProjectsExist  0x60020001  method")
string(REGEX REPLACE "\nparam\tbstrXML\tBSTR\\*\tout, retval\n" "\nparam\tbstrXML\tBSTR*\tout\n" text "${dump}")
slip(direction "${text}" "built:    param  bstrXML  BSTR*  out\n")
string(REPLACE "\tGetModifyViewAttrPriviledge\t" "\tGetModifyViewAttrPrivilege\t" text "${dump}")
slip(spelling "${text}" "built:    member  ITQCExplorerServices  41  GetModifyViewAttrPrivilege")
# Two members swapped in the table.
string(REGEX REPLACE "(member\tITQCExplorerServices\t)42(\tGetObjectHierarchy\t)" "\\143\\2" text "${dump}")
string(REGEX REPLACE "(member\tITQCExplorerServices\t)43(\tGetDocumentHierarchy\t)" "\\142\\2" text "${text}")
slip(order "${text}" "released: member  ITQCExplorerServices  42  GetObjectHierarchy")
# An enumeration value, the default interface.
string(REPLACE "\tPASTETYPE_MOVE\t3" "\tPASTETYPE_MOVE\t4" text "${dump}")
slip(enumeration "${text}" "the released \"value  EXPLORERSVCS_PASTETYPE  PASTETYPE_MOVE  3\"")
# A derived interface at the released version, and with the minor one raised.
string(REPLACE "\tITQCExplorerServices\tdefault\n" "\tITQCExplorerServices\tdefault\n${implements_derived}" text "${dump}")
string(REPLACE "\nenum\t" "\n${derived}enum\t" text "${text}")
slip(derived_at_released_version "${text}"
     "ITQCExplorerServices2: not among the published interfaces (tests/members/published.txt), but the type library's version is ${major}.${minor}, the release's: a release that adds an interface raises the minor version: write version(${major}.${raised})")
string(REPLACE "\t${major}.${minor}\t" "\t${major}.${raised}\t" text "${text}")
slip(derived_minor_raised "${text}" PASS)
# The major version raised while the interface stays.
math(EXPR next_major "${major} + 1")
string(REPLACE "\t${major}.${minor}\t" "\t${next_major}.0\t" text "${dump}")
slip(major_raised "${text}" "the major version stays while every published interface stays")
# Help strings bind no client: a corrected one passes.
string(REPLACE "\tGet Modify View Attributes Priviledge\n" "\tGet Modify View Attributes Privilege\n" text "${dump}")
slip(help_string "${text}" PASS)

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} slip(s) not handled as they must be")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "every slip refused with its message, the allowed changes accepted")
