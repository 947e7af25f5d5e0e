# The failure texts the kit's documents quote are what the library gives:
# - every example block (an indented block with a line "HRESULT 0x...") is,
#   line for line, one of the blocks the failure probe prints from real calls;
# - every <TQError .../> element they quote is a line the probe printed, or,
#   for a text the stand-ins cannot provoke, written with {placeholders}
#   (in its Desc or its HR) and the fixed parts of its Desc the DLL holds as
#   its own text;
# - every text the README's section on the stand-ins' failure codes quotes
#   (backticked, with a blank in it) has its fixed parts, around <placeholders>
#   and "…", in TQStandIns.dll as its own text.
# - every block a script client prints (-DSCRIPTS, JScript files run with
#   the script host) counts as one the calls give.
# Blocks whose title begins with "Registration-free, " are the probe's run
# with its application manifest and the DLLs beside it, nothing registered:
# with -DREGISTRATION_FREE=ON only they are checked, against that run;
# otherwise they are left to that run.
# -DWINE -DPROBE -DDLL -DSTANDINS -DREADME -DDOCUMENTS=<file;file...>
# [-DSCRIPTS=<file;file...>] [-DREGISTRATION_FREE=ON]
cmake_minimum_required(VERSION 3.25)
set(free_prefix "Registration-free, ")

if(REGISTRATION_FREE)
    execute_process(COMMAND ${WINE} ${PROBE} registration-free OUTPUT_VARIABLE probe_output RESULT_VARIABLE rc)
else()
    execute_process(COMMAND ${WINE} ${PROBE} OUTPUT_VARIABLE probe_output RESULT_VARIABLE rc)
endif()
string(REPLACE "\r" "" probe_output "${probe_output}")
if(NOT rc EQUAL 0 OR NOT probe_output MATCHES "\nPROBE END\n")
    message(FATAL_ERROR "the failure probe failed (exit ${rc}):\n${probe_output}")
endif()
foreach(script IN LISTS SCRIPTS)
    # The script host reads a leading "/" as a switch: the file by its drive path.
    string(REPLACE "/" "\\" windows_path "Z:${script}")
    execute_process(COMMAND ${WINE} cscript.exe //nologo ${windows_path} OUTPUT_VARIABLE script_output RESULT_VARIABLE rc)
    string(REPLACE "\r" "" script_output "${script_output}")
    # cscript ends with 0 also when the script dies: its end marker tells.
    if(NOT rc EQUAL 0 OR NOT script_output MATCHES "\nSCRIPT END\n$")
        message(FATAL_ERROR "${script} failed (exit ${rc}):\n${script_output}")
    endif()
    string(REPLACE "\nSCRIPT END\n" "\n" script_output "${script_output}")
    string(REGEX REPLACE "^\n+" "" script_output "${script_output}")
    string(APPEND probe_output "\n${script_output}")
endforeach()
# Lists cannot hold ";", brackets or backslashes as they are: the texts are
# compared encoded.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/TextCodec.cmake)
tq_text_encode(probe_text "${probe_output}")
string(REPLACE "\n\n" "\n<block>\n" probe_text "${probe_text}")
string(REPLACE "\n" ";" probe_lines "${probe_text}")
# The probe's blocks, each as its lines joined by "|".
string(REPLACE "\n" "|" joined "${probe_text}")
string(REPLACE "|<block>|" ";" probe_blocks "${joined}")

# UTF-16LE bytes of an ASCII text in hexadecimal, as file(READ HEX) gives them.
function(utf16_hex out text)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()
file(READ ${DLL} dll_hex HEX)
file(READ ${STANDINS} standins_hex HEX)

set(problems "")
set(block_count 0)
set(element_count 0)
foreach(document IN LISTS DOCUMENTS)
    get_filename_component(shown ${document} NAME)
    file(READ ${document} text)
    tq_text_encode(text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    # Indented blocks: runs of non-empty lines indented by four or more blanks.
    set(block "")
    set(indent "")
    list(APPEND lines "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(    +)[^ ]")
            if(block STREQUAL "")
                set(indent "${CMAKE_MATCH_1}")
            endif()
            string(LENGTH "${indent}" width)
            string(SUBSTRING "${line}" ${width} -1 dedented)
            list(APPEND block "${dedented}")
            continue()
        endif()
        set(title "")
        if(NOT block STREQUAL "")
            list(GET block 0 title)
        endif()
        string(FIND "${title}" "${free_prefix}" at)
        if(REGISTRATION_FREE)
            set(checked_here FALSE)
            if(at EQUAL 0)
                set(checked_here TRUE)
            endif()
        else()
            set(checked_here TRUE)
            if(at EQUAL 0)
                set(checked_here FALSE)
            endif()
        endif()
        if(checked_here AND block MATCHES "(^|;)HRESULT 0x")
            math(EXPR block_count "${block_count} + 1")
            list(JOIN block "|" joined_block)
            if(NOT joined_block IN_LIST probe_blocks)
                string(REPLACE ";" "\n    " shown_block "${block}")
                tq_text_decode(shown_block "${shown_block}")
                string(APPEND problems "${shown}: this block is not what the calls give:\n    ${shown_block}\n")
            endif()
        endif()
        set(block "")
    endforeach()

    if(REGISTRATION_FREE)
        continue()
    endif()
    # Every quoted TQError element.
    string(REGEX MATCHALL "<TQError [A-Z][a-z]+=\"([^/\n]|/[^>\n])*/>" elements "${text}")
    foreach(element IN LISTS elements)
        math(EXPR element_count "${element_count} + 1")
        if(element IN_LIST probe_lines)
            continue()
        endif()
        # A text no stand-in provokes: {placeholders} in it (in Desc or HR).
        if(element MATCHES "\\{[a-z ]+\\}" AND element MATCHES "Desc=\"([^\"]*)\"")
            string(REGEX REPLACE "\\{[a-z ]+\\}" ";" parts "${CMAKE_MATCH_1}")
            set(missing "")
            foreach(part IN LISTS parts)
                tq_text_decode(part "${part}")
                utf16_hex(hex "${part}")
                string(FIND "${dll_hex}" "${hex}" at)
                if(at EQUAL -1)
                    list(APPEND missing "\"${part}\"")
                endif()
            endforeach()
            if(missing STREQUAL "")
                continue()
            endif()
            tq_text_decode(element "${element}")
            string(APPEND problems "${shown}: ${element}: the DLL has no text ${missing}\n")
        else()
            tq_text_decode(element "${element}")
            string(APPEND problems "${shown}: ${element} is not a line the calls give\n")
        endif()
    endforeach()
endforeach()

if(REGISTRATION_FREE)
    if(NOT problems STREQUAL "")
        message(FATAL_ERROR "${problems}\nWhat the calls give:\n${probe_output}")
    endif()
    if(block_count EQUAL 0)
        message(FATAL_ERROR "the documents quote no registration-free example block: nothing was checked")
    endif()
    message("${block_count} registration-free example blocks match the calls")
    return()
endif()

# The stand-ins' texts in the README.
file(READ ${README} readme)
string(FIND "${readme}" "### The stand-ins' failure codes" start)
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
tq_text_encode(section "${section}")
string(REGEX MATCHALL "`[^`]+`" quoted "${section}")
set(standin_count 0)
foreach(text IN LISTS quoted)
    if(NOT text MATCHES " ")
        continue()
    endif()
    math(EXPR standin_count "${standin_count} + 1")
    string(REGEX REPLACE "^`|`$" "" text "${text}")
    tq_text_decode(text "${text}")
    # What the stand-ins gave in the probe's calls, <placeholders> and "…"
    # standing for anything.
    string(REGEX REPLACE "([][.*+?^$(){}|\\])" "\\\\\\1" pattern "${text}")
    string(REGEX REPLACE "<[a-z]+>|…" ".*" pattern "${pattern}")
    if(probe_output MATCHES "${pattern}")
        continue()
    endif()
    # Otherwise a text the probe does not provoke: its fixed parts are
    # texts of TQStandIns.dll.
    string(REGEX REPLACE "\"?<[a-z]+>\"?|…" ";" parts "${text}")
    foreach(part IN LISTS parts)
        string(LENGTH "${part}" length)
        if(length LESS 3)
            continue()
        endif()
        utf16_hex(hex "${part}")
        string(FIND "${standins_hex}" "${hex}" at)
        if(at EQUAL -1)
            string(APPEND problems "README.md: the stand-ins' text `${text}` is not what the calls give, "
                   "and TQStandIns.dll has no text \"${part}\"\n")
        endif()
    endforeach()
endforeach()

if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${problems}\nWhat the calls give:\n${probe_output}")
endif()
if(block_count EQUAL 0 OR element_count EQUAL 0 OR standin_count EQUAL 0)
    message(FATAL_ERROR "the documents quote no example block, TQError element or stand-in text: nothing was checked")
endif()
message("${block_count} example blocks and ${element_count} TQError elements match the calls; "
        "TQStandIns.dll holds the ${standin_count} stand-in texts")
