# The reference of a class with a derived interface, written from a member
# dump fixture (fixtures/derived.members.txt) without any change to the
# generator: both interfaces and the class are listed, the derived
# interface's own member has its signature, its place in that interface's
# table and its script form, help strings keep their tabs, semicolons and
# brackets, check.cmake accepts the hand-written part, and check-header.cmake
# the places against the fixture's header.
#   cmake -DOUT=<scratch file> -P check-derived.cmake
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
execute_process(
    COMMAND ${CMAKE_COMMAND} -DDUMP=${here}/fixtures/derived.members.txt -DMEMBERS=${here}/fixtures/derived-members.md
            -DSOURCE_DIR=${here} -DOUT=${OUT} -P ${here}/generate.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT rc EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "generate.cmake on the fixture: exit ${rc}\n${output}${errors}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -DDUMP=${here}/fixtures/derived.members.txt -DMEMBERS=${here}/fixtures/derived-members.md
            -P ${here}/check.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check.cmake refuses the fixture: exit ${rc}\n${output}${errors}")
endif()

# Each member's place in its table as a header widl would write for it lays it out.
execute_process(
    COMMAND ${CMAKE_COMMAND} -DREFERENCE=${OUT} -DHEADER=${here}/fixtures/probe_h.h -P ${here}/check-header.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check-header.cmake refuses the fixture's reference: exit ${rc}\n${output}${errors}")
endif()

file(READ ${OUT} reference)
set(expected
    "# Probe member reference\n"
    "- Interface `IProbe` {33333333-2222-3333-4444-555555555555}, dual, derived from `IDispatch`, with 2 members.\n"
    "- Interface `IProbe2` {44444444-2222-3333-4444-555555555555}, dual, derived from `IProbe`, with 1 member of its own after the 2 of `IProbe` (3 in its table).\n"
    "- Class `Probe` {22222222-2222-3333-4444-555555555555}, implementing `IProbe`, `IProbe2`; `IProbe` is its default interface.\n"
    "| 2 | [Flag](#flag) | `IProbe` | 0x60020002 | property get (C++: `get_Flag`) |\n"
    "| 3 | [Third](#third) | `IProbe2` | 0x60020003 | method |\n"
    "## Third\n\n```idl\n[id(0x60020003)]\nHRESULT Third(\n    [in] IDispatch* pWorkspace,\n    [in] SAFEARRAY(long)* Ids);\n```\n"
    "- Entry 3 of 3 in the table of `IProbe2`, DISPID `0x60020003`, method.\n"
    "- Scripts: not from a script: a script host cannot pass or receive `Ids`; call it from C++ or .NET.\n"
    "- Entry 2 of 2 in the table of `IProbe`, DISPID `0x60020002`, property get (C++: `get_Flag`).\n"
    "- Scripts: `pbFlag = svc.Flag`.\n")
# A text with a semicolon cannot be a list item: this one is looked for on its own.
set(help_line "- Help string in the type library: `A flag\\twith a tab; and [brackets]` (`\\t` stands for a tab character).\n")
set(problems "")
string(FIND "${reference}" "${help_line}" at)
if(at EQUAL -1)
    string(APPEND problems "the reference lacks:\n${help_line}\n")
endif()
foreach(text IN LISTS expected)
    string(FIND "${reference}" "${text}" at)
    if(at EQUAL -1)
        string(APPEND problems "the reference lacks:\n${text}\n")
    endif()
endforeach()
if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${problems}\nThe reference written:\n${reference}")
endif()
message(STATUS "the derived interface's member is in the reference with its signature and place")
