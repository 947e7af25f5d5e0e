# Reads the two sources of the member reference, for generate.cmake and
# check.cmake (both run with cmake -P):
#
#   tqref_read_idl(<idl file> <interface name>)
#       the interface's members in table order, with their attributes and
#       parameters, the enumerations, and the library and class names.
#   tqref_read_sections(<markdown file>)
#       the hand-written part: the common text, then one section per "## "
#       heading with its "### " subsections and its list of names.
#
# Texts are kept encoded (see tqref_encode) so that CMake's list handling
# cannot take them apart at semicolons or square brackets; tqref_decode gives
# them back as written.

string(ASCII 1 TQREF_SEMI)
string(ASCII 2 TQREF_LBR)
string(ASCII 3 TQREF_RBR)
string(ASCII 4 TQREF_COMMA)

function(tqref_encode out text)
    string(REPLACE ";" "${TQREF_SEMI}" text "${text}")
    string(REPLACE "[" "${TQREF_LBR}" text "${text}")
    string(REPLACE "]" "${TQREF_RBR}" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(tqref_decode out text)
    string(REPLACE "${TQREF_SEMI}" ";" text "${text}")
    string(REPLACE "${TQREF_LBR}" "[" text "${text}")
    string(REPLACE "${TQREF_RBR}" "]" text "${text}")
    string(REPLACE "${TQREF_COMMA}" "," text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# White space runs (line ends included) become one blank; none at the ends.
function(tqref_squeeze out text)
    string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
    string(STRIP "${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Splits `text` at the commas that stand outside brackets and parentheses;
# the pieces are squeezed. The result is a list.
function(tqref_split_top out text)
    # Hide the commas nested in [...] or (...), innermost first.
    set(previous "")
    while(NOT previous STREQUAL text)
        set(previous "${text}")
        string(REGEX REPLACE "(${TQREF_LBR}[^${TQREF_LBR}${TQREF_RBR},]*),([^${TQREF_LBR}]*${TQREF_RBR})"
            "\\1${TQREF_COMMA}\\2" text "${text}")
        string(REGEX REPLACE "(\\([^()${TQREF_LBR},]*),([^(]*\\))" "\\1${TQREF_COMMA}\\2" text "${text}")
    endwhile()
    string(REPLACE "," ";" pieces "${text}")
    set(result "")
    foreach(piece IN LISTS pieces)
        tqref_squeeze(piece "${piece}")
        list(APPEND result "${piece}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# An attribute list ("in, out" or "propget, id(0x1)") written the same way
# every time: items separated by ", ".
function(tqref_attribute_text out text)
    tqref_split_top(items "${text}")
    list(FILTER items EXCLUDE REGEX "^$")
    list(JOIN items ", " joined)
    string(REPLACE "${TQREF_COMMA}" "," joined "${joined}")
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Removes /* */ comments and // comments (a // comment is taken to run to the
# end of its line when no double quote follows it there, so "//" inside a
# help string stays).
function(tqref_strip_comments out text)
    while(TRUE)
        string(FIND "${text}" "/*" start)
        if(start EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${text}" 0 ${start} head)
        math(EXPR after "${start} + 2")
        string(SUBSTRING "${text}" ${after} -1 rest)
        string(FIND "${rest}" "*/" stop)
        if(stop EQUAL -1)
            message(FATAL_ERROR "unterminated /* comment in the IDL")
        endif()
        math(EXPR after "${stop} + 2")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        set(text "${head} ${rest}")
    endwhile()
    string(REGEX REPLACE "//[^\n\"]*\n" "\n" text "${text}\n")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets, in the caller's scope:
#   TQREF_INTERFACE, TQREF_INTERFACE_BASE, TQREF_INTERFACE_UUID,
#   TQREF_INTERFACE_ATTRIBUTES (encoded)
#   TQREF_LIBRARY, TQREF_LIBRARY_VERSION, TQREF_LIBRARY_HELP (encoded),
#   TQREF_COCLASS, TQREF_COCLASS_UUID
#   TQREF_COUNT: number of member declarations; for each i from 1:
#     TQREF_<i>_NAME, TQREF_<i>_KIND (method, propget, propput, propputref),
#     TQREF_<i>_DISPID (as written, e.g. 0x60020101; empty when none),
#     TQREF_<i>_ATTRIBUTES (without the help string), TQREF_<i>_HELP,
#     TQREF_<i>_RETURN, TQREF_<i>_PARAMCOUNT and for each j from 1:
#     TQREF_<i>_<j>_NAME, TQREF_<i>_<j>_DIRECTION ("in", "out, retval", ...),
#     TQREF_<i>_<j>_TYPE
#   TQREF_NAMES: the member names in table order, each once (a property's get
#     and put share one name); TQREF_DECLS_<name>: its declaration numbers;
#     TQREF_PARAMS_<name>: its parameter names, each once, in declared order
#   TQREF_ENUMS: the enumerations; TQREF_ENUM_<enum>_VALUES: their value
#     names in order; TQREF_ENUM_<enum>_<value>: the number
function(tqref_read_idl idl interface)
    file(READ "${idl}" text)
    string(REPLACE "\r" "" text "${text}")
    tqref_encode(text "${text}")
    tqref_strip_comments(text "${text}")
    set(exported "")

    set(id "[A-Za-z_][A-Za-z0-9_]*")
    set(ws "[ \t\n]")
    set(attrs "${TQREF_LBR}([^${TQREF_LBR}${TQREF_RBR}]*)${TQREF_RBR}")

    # The interface: its attribute block, its base and its body.
    if(NOT text MATCHES "${attrs}${ws}*interface${ws}+${interface}${ws}*(:${ws}*(${id}))?${ws}*{([^}]*)}")
        message(FATAL_ERROR "${idl}: no interface ${interface} with an attribute block and a body")
    endif()
    set(TQREF_INTERFACE "${interface}")
    set(TQREF_INTERFACE_ATTRIBUTES "${CMAKE_MATCH_1}")
    set(TQREF_INTERFACE_BASE "${CMAKE_MATCH_3}")
    set(body "${CMAKE_MATCH_4}")
    set(TQREF_INTERFACE_UUID "")
    if(TQREF_INTERFACE_ATTRIBUTES MATCHES "uuid\\(([^)]*)\\)")
        string(TOUPPER "${CMAKE_MATCH_1}" TQREF_INTERFACE_UUID)
    endif()
    list(APPEND exported TQREF_INTERFACE TQREF_INTERFACE_ATTRIBUTES TQREF_INTERFACE_BASE TQREF_INTERFACE_UUID)

    # The library and the class.
    set(TQREF_LIBRARY "")
    set(TQREF_LIBRARY_VERSION "")
    set(TQREF_LIBRARY_HELP "")
    if(text MATCHES "${attrs}${ws}*library${ws}+(${id})")
        set(TQREF_LIBRARY "${CMAKE_MATCH_2}")
        set(library_attributes "${CMAKE_MATCH_1}")
        if(library_attributes MATCHES "version\\(([^)]*)\\)")
            set(TQREF_LIBRARY_VERSION "${CMAKE_MATCH_1}")
        endif()
        if(library_attributes MATCHES "helpstring\\(\"([^\"]*)\"\\)")
            set(TQREF_LIBRARY_HELP "${CMAKE_MATCH_1}")
        endif()
    endif()
    set(TQREF_COCLASS "")
    set(TQREF_COCLASS_UUID "")
    if(text MATCHES "${attrs}${ws}*coclass${ws}+(${id})")
        set(TQREF_COCLASS "${CMAKE_MATCH_2}")
        set(class_attributes "${CMAKE_MATCH_1}")
        if(class_attributes MATCHES "uuid\\(([^)]*)\\)")
            string(TOUPPER "${CMAKE_MATCH_1}" TQREF_COCLASS_UUID)
        endif()
    endif()
    list(APPEND exported TQREF_LIBRARY TQREF_LIBRARY_VERSION TQREF_LIBRARY_HELP TQREF_COCLASS TQREF_COCLASS_UUID)

    # The members: one declaration per semicolon of the body.
    string(REPLACE "${TQREF_SEMI}" ";" declarations "${body}")
    set(count 0)
    set(TQREF_NAMES "")
    foreach(declaration IN LISTS declarations)
        # The help string first, as stored: its tabs and blanks are kept.
        set(help "")
        if(declaration MATCHES "helpstring${ws}*\\(${ws}*\"([^\"]*)\"${ws}*\\)")
            set(help "${CMAKE_MATCH_1}")
            string(REGEX REPLACE "helpstring${ws}*\\(${ws}*\"[^\"]*\"${ws}*\\)" "helpstring" declaration "${declaration}")
        endif()
        tqref_squeeze(declaration "${declaration}")
        if(declaration STREQUAL "")
            continue()
        endif()
        if(NOT declaration MATCHES "^${attrs} *(${id}) +(${id}) *\\((.*)\\)$")
            tqref_decode(shown "${declaration}")
            message(FATAL_ERROR "${idl}: cannot read the member declaration: ${shown}")
        endif()
        math(EXPR count "${count} + 1")
        set(member_attributes "${CMAKE_MATCH_1}")
        set(return_type "${CMAKE_MATCH_2}")
        set(name "${CMAKE_MATCH_3}")
        set(parameters "${CMAKE_MATCH_4}")

        set(kind method)
        if(member_attributes MATCHES "(^|[ ,])(propget|propputref|propput)([ ,]|$)")
            set(kind "${CMAKE_MATCH_2}")
        endif()
        set(dispid "")
        if(member_attributes MATCHES "(^|[ ,])id *\\(([^)]*)\\)")
            string(STRIP "${CMAKE_MATCH_2}" dispid)
        endif()
        string(REGEX REPLACE "(^|, *)helpstring *(,|$)" "\\2" member_attributes "${member_attributes}")
        string(REGEX REPLACE "^ *, *" "" member_attributes "${member_attributes}")
        tqref_attribute_text(member_attributes "${member_attributes}")

        set(TQREF_${count}_NAME "${name}")
        set(TQREF_${count}_KIND "${kind}")
        set(TQREF_${count}_DISPID "${dispid}")
        set(TQREF_${count}_ATTRIBUTES "${member_attributes}")
        set(TQREF_${count}_HELP "${help}")
        set(TQREF_${count}_RETURN "${return_type}")
        list(APPEND exported TQREF_${count}_NAME TQREF_${count}_KIND TQREF_${count}_DISPID TQREF_${count}_ATTRIBUTES
            TQREF_${count}_HELP TQREF_${count}_RETURN TQREF_${count}_PARAMCOUNT)

        if(NOT name IN_LIST TQREF_NAMES)
            list(APPEND TQREF_NAMES "${name}")
            set(TQREF_DECLS_${name} "")
            set(TQREF_PARAMS_${name} "")
            list(APPEND exported TQREF_DECLS_${name} TQREF_PARAMS_${name})
        endif()
        list(APPEND TQREF_DECLS_${name} ${count})

        tqref_squeeze(parameters "${parameters}")
        set(items "")
        if(NOT parameters STREQUAL "" AND NOT parameters STREQUAL "void")
            tqref_split_top(items "${parameters}")
        endif()
        set(index 0)
        foreach(item IN LISTS items)
            math(EXPR index "${index} + 1")
            set(direction "in")
            if(item MATCHES "^${attrs} *(.*)$")
                tqref_attribute_text(direction "${CMAKE_MATCH_1}")
                set(item "${CMAKE_MATCH_2}")
            endif()
            if(NOT item MATCHES "^(.*[^A-Za-z0-9_])(${id})$")
                tqref_decode(shown "${item}")
                message(FATAL_ERROR "${idl}: member ${name}: cannot read the parameter: ${shown}")
            endif()
            set(parameter "${CMAKE_MATCH_2}")
            string(STRIP "${CMAKE_MATCH_1}" type)
            string(REGEX REPLACE " +\\*" "*" type "${type}")
            string(REPLACE "${TQREF_COMMA}" "," type "${type}")
            set(TQREF_${count}_${index}_NAME "${parameter}")
            set(TQREF_${count}_${index}_DIRECTION "${direction}")
            set(TQREF_${count}_${index}_TYPE "${type}")
            list(APPEND exported TQREF_${count}_${index}_NAME TQREF_${count}_${index}_DIRECTION TQREF_${count}_${index}_TYPE)
            if(NOT parameter IN_LIST TQREF_PARAMS_${name})
                list(APPEND TQREF_PARAMS_${name} "${parameter}")
            endif()
        endforeach()
        set(TQREF_${count}_PARAMCOUNT ${index})
    endforeach()
    set(TQREF_COUNT ${count})
    list(APPEND exported TQREF_COUNT TQREF_NAMES)

    # The enumerations, with implicit values counted on from the last one.
    set(TQREF_ENUMS "")
    string(REGEX MATCHALL "enum${ws}+${id}${ws}*{[^}]*}" enums "${text}")
    foreach(enum IN LISTS enums)
        string(REGEX MATCH "^enum${ws}+(${id})${ws}*{([^}]*)}" enum "${enum}")
        set(enum_name "${CMAKE_MATCH_1}")
        tqref_split_top(values "${CMAKE_MATCH_2}")
        list(FILTER values EXCLUDE REGEX "^$")
        list(APPEND TQREF_ENUMS "${enum_name}")
        set(TQREF_ENUM_${enum_name}_VALUES "")
        set(next 0)
        foreach(value IN LISTS values)
            if(NOT value MATCHES "^(${id}) *(= *(.+))?$")
                tqref_decode(shown "${value}")
                message(FATAL_ERROR "${idl}: enumeration ${enum_name}: cannot read the value: ${shown}")
            endif()
            set(value_name "${CMAKE_MATCH_1}")
            if(NOT CMAKE_MATCH_3 STREQUAL "")
                math(EXPR next "${CMAKE_MATCH_3}")
            endif()
            list(APPEND TQREF_ENUM_${enum_name}_VALUES "${value_name}")
            set(TQREF_ENUM_${enum_name}_${value_name} ${next})
            list(APPEND exported TQREF_ENUM_${enum_name}_${value_name})
            math(EXPR next "${next} + 1")
        endforeach()
        list(APPEND exported TQREF_ENUM_${enum_name}_VALUES)
    endforeach()
    list(APPEND exported TQREF_ENUMS)

    foreach(variable IN LISTS exported)
        set(${variable} "${${variable}}" PARENT_SCOPE)
    endforeach()
endfunction()

# Sets, in the caller's scope:
#   TQREF_COMMON: the text between the title and the first section (encoded)
#   TQREF_SECTIONS: the number of "## " sections; for each k from 1:
#     TQREF_SECTION_<k>_NAME, TQREF_SECTION_<k>_LINE (of its heading),
#     TQREF_SECTION_<k>_BODY (encoded, without the heading),
#     TQREF_SECTION_<k>_SUBS and TQREF_SECTION_<k>_SUBLINES: its "### "
#       headings and their lines, in order,
#     TQREF_SECTION_<k>_ITEMS and TQREF_SECTION_<k>_ITEMLINES: the
#       backticked names that start the items of its "### Arguments" or
#       "### Values" list, and their lines,
#     TQREF_SECTION_<k>_BADITEMS: lines of items in that list that do not
#       start with a backticked name.
# Lines inside fenced code blocks are text, never headings or items.
function(tqref_read_sections markdown)
    file(READ "${markdown}" text)
    string(REPLACE "\r" "" text "${text}")
    tqref_encode(text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")

    # Everything before the title line is left out.
    set(has_title FALSE)
    set(fenced FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^ ? ? ?```")
            if(fenced)
                set(fenced FALSE)
            else()
                set(fenced TRUE)
            endif()
        elseif(NOT fenced AND line MATCHES "^# ")
            set(has_title TRUE)
            break()
        endif()
    endforeach()

    set(exported TQREF_COMMON TQREF_SECTIONS)
    set(TQREF_COMMON "")
    set(k 0)
    set(number 0)
    set(fenced FALSE)
    set(in_title_zone ${has_title})
    set(in_list FALSE)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(in_title_zone)
            if(line MATCHES "^# ")
                set(in_title_zone FALSE)
            endif()
            continue()
        endif()
        set(heading FALSE)
        if(line MATCHES "^ ? ? ?```")
            if(fenced)
                set(fenced FALSE)
            else()
                set(fenced TRUE)
            endif()
        elseif(NOT fenced AND line MATCHES "^## +(.*[^ ]) *$")
            set(heading TRUE)
            math(EXPR k "${k} + 1")
            set(TQREF_SECTION_${k}_NAME "${CMAKE_MATCH_1}")
            set(TQREF_SECTION_${k}_LINE ${number})
            set(TQREF_SECTION_${k}_BODY "")
            set(TQREF_SECTION_${k}_SUBS "")
            set(TQREF_SECTION_${k}_SUBLINES "")
            set(TQREF_SECTION_${k}_ITEMS "")
            set(TQREF_SECTION_${k}_ITEMLINES "")
            set(TQREF_SECTION_${k}_BADITEMS "")
            foreach(field NAME LINE BODY SUBS SUBLINES ITEMS ITEMLINES BADITEMS)
                list(APPEND exported TQREF_SECTION_${k}_${field})
            endforeach()
            set(in_list FALSE)
        elseif(NOT fenced AND k GREATER 0 AND line MATCHES "^### +(.*[^ ]) *$")
            set(sub "${CMAKE_MATCH_1}")
            list(APPEND TQREF_SECTION_${k}_SUBS "${sub}")
            list(APPEND TQREF_SECTION_${k}_SUBLINES ${number})
            if(sub STREQUAL "Arguments" OR sub STREQUAL "Values")
                set(in_list TRUE)
            else()
                set(in_list FALSE)
            endif()
        elseif(NOT fenced AND in_list AND line MATCHES "^[-*] ")
            if(line MATCHES "^[-*] +`([^`]+)`")
                list(APPEND TQREF_SECTION_${k}_ITEMS "${CMAKE_MATCH_1}")
                list(APPEND TQREF_SECTION_${k}_ITEMLINES ${number})
            else()
                list(APPEND TQREF_SECTION_${k}_BADITEMS ${number})
            endif()
        endif()
        if(heading)
            continue()
        endif()
        if(k EQUAL 0)
            string(APPEND TQREF_COMMON "${line}\n")
        else()
            string(APPEND TQREF_SECTION_${k}_BODY "${line}\n")
        endif()
    endforeach()
    set(TQREF_SECTIONS ${k})

    foreach(variable IN LISTS exported)
        set(${variable} "${${variable}}" PARENT_SCOPE)
    endforeach()
endfunction()

# The number of the section named `name`, or 0 (the first when repeated).
function(tqref_section_of out name)
    set(found 0)
    if(TQREF_SECTIONS GREATER 0)
        foreach(k RANGE 1 ${TQREF_SECTIONS})
            if(TQREF_SECTION_${k}_NAME STREQUAL name)
                set(found ${k})
                break()
            endif()
        endforeach()
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
