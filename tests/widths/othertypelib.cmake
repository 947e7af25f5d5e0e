# Unregistering one width re-registers the other width's type library only
# when the file the other width's entry names holds this type library
# (identifier, version as the IDL has it, locale 0x409, the other width's system kind).
# A planted entry naming anything else registers nothing (each planted
# library differs from ours in exactly one of those), and neither a planted
# entry nor a missing file of the other width makes unregistration fail;
# what the other width's entry names is left as it is. A file of the other
# width that is there but locked by another program fails unregistration
# before anything is removed; once it is let go, unregistering completes.
# Checked for each width against the other one in the one 64-bit prefix;
# every build is registered again at the end, whatever failed.
# -DWINE (32-bit loader) -DWINE64 -DBIN -DBIN64 -DIDL -DWIDL -DWIDL_INCLUDE
# -DWIDL_IMPORTS -DWORK (a scratch folder of its own) -DHOLDOPEN32
# -DHOLDOPEN64 (each width's program that holds a file locked while a
# program runs)

set(side_by_side_dll TQCExplorerSvcs.dll)
include(${CMAKE_CURRENT_LIST_DIR}/widths.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Registration.cmake)
tq_idl_uuid(CLSID ${IDL} coclass TQCExplorerServices)
tq_idl_uuid(library_id ${IDL} library TQCExplorerSvcs)
tq_idl_uuid(interface_id ${IDL} interface ITQCExplorerServices)
# Our version, an older major one and a later minor one, and their keys
# (hexadecimal, as the platform writes them: 380.0 gives 17c.0).
tq_idl_version(major minor ${IDL} TQCExplorerSvcs)
math(EXPR older_major "${major} - 1")
math(EXPR later_minor "${minor} + 1")
function(version_key_of out major minor)
    math(EXPR major_hex "${major}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR minor_hex "${minor}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" major_hex ${major_hex})
    string(REGEX REPLACE "^0x" "" minor_hex ${minor_hex})
    string(TOLOWER "${major_hex}.${minor_hex}" key)
    set(${out} ${key} PARENT_SCOPE)
endfunction()
version_key_of(own_key ${major} ${minor})
version_key_of(older_key ${older_major} ${minor})
version_key_of(later_key ${major} ${later_minor})
set(platform_32 win32)
set(platform_64 win64)
set(widl_target_32 -m32 --win32)
set(widl_target_64 -m64 --win64)
set(other_of_32 64)
set(other_of_64 32)
set(version_key "HKLM\\Software\\Classes\\TypeLib\\${library_id}\\${own_key}")
set(server_key "HKLM\\Software\\Classes\\CLSID\\${CLSID}\\InprocServer32")
# A library of another maker at our version and locale, and ones with this
# library's identifier in an older major version, a later minor version and
# another locale, each with an interface of its own.
set(foreign_library "{5E1D0A34-7C2B-4B7E-9F3A-2D6C8B1E4A01}")
set(foreign_interface "{5E1D0A34-7C2B-4B7E-9F3A-2D6C8B1E4A02}")
set(older_interface "{5E1D0A34-7C2B-4B7E-9F3A-2D6C8B1E4A03}")
set(minor_interface "{5E1D0A34-7C2B-4B7E-9F3A-2D6C8B1E4A04}")
set(locale_interface "{5E1D0A34-7C2B-4B7E-9F3A-2D6C8B1E4A05}")
string(REGEX REPLACE "[{}]" "" foreign_library_bare ${foreign_library})
foreach(name foreign older minor locale)
    string(REGEX REPLACE "[{}]" "" ${name}_interface_bare ${${name}_interface})
endforeach()
string(REGEX REPLACE "[{}]" "" library_id_bare ${library_id})

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# windows_path(<out> <path>): the path as the prefix's programs see it.
function(windows_path out path)
    string(REPLACE "/" "\\" path "${path}")
    set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

# type_library(<width> <file> <name> <library id> <version> <locale>
# <interface id>): a type library of that width's system kind,
# WORK/<file>-<width>.tlb.
function(type_library width file name library version locale interface)
    file(WRITE ${WORK}/${file}.idl
        "import \"oaidl.idl\";\n"
        "[object, uuid(${interface}), dual, oleautomation]\n"
        "interface I${file} : IDispatch { HRESULT Ping(); }\n"
        "[uuid(${library}), version(${version}), lcid(${locale})]\n"
        "library ${name} { importlib(\"stdole2.tlb\"); interface I${file}; }\n")
    execute_process(COMMAND ${WIDL} ${widl_target_${width}} -I ${WIDL_INCLUDE} -L ${WIDL_IMPORTS}
                            -t -o ${file}-${width}.tlb ${file}.idl
        WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "widl could not build ${file}-${width}.tlb: ${rc}")
    endif()
endfunction()

function(reg width)
    execute_process(COMMAND ${loader_${width}} ${system_${width}}/reg.exe ${ARGN}
        RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    set(reg_rc ${rc} PARENT_SCOPE)
endfunction()

# exists(<out> <width> <key> [<value query>]): 1 when the key (or value) is
# there in that width's registry view.
function(exists out width key)
    reg(${width} query ${key} ${ARGN})
    if(reg_rc EQUAL 0)
        set(${out} 1 PARENT_SCOPE)
    else()
        set(${out} 0 PARENT_SCOPE)
    endif()
endfunction()

# snapshot(<out>): everything of ours in both registry views, as reg lists it.
function(snapshot out)
    set(text "")
    foreach(view 32 64)
        foreach(key "HKCR\\TQCExplorerSvcs.TQCExplorerServices" "HKCR\\TQCExplorerSvcs.TQCExplorerServices.380"
                    "HKLM\\Software\\Classes\\CLSID\\${CLSID}" "HKLM\\Software\\Classes\\TypeLib\\${library_id}"
                    "HKLM\\Software\\Classes\\Interface\\${interface_id}")
            registry_listing(listed ${view} ${key})
            string(APPEND text "[${view}-bit view] ${key}:\n${listed}")
        endforeach()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(fail text)
    message(SEND_ERROR "${text}")
    set(failures "${failures}${text}\n" PARENT_SCOPE)
endfunction()

# unregister(<width> <dll>): regsvr32 /u with that width's regsvr32; its exit code.
function(unregister width dll out)
    execute_process(COMMAND ${loader_${width}} ${system_${width}}/regsvr32.exe /s /u ${dll} RESULT_VARIABLE rc)
    set(${out} ${rc} PARENT_SCOPE)
endfunction()

# What unregistering a width must have removed: its class in its own view
# and its type library's platform key.
function(expect_unregistered width label)
    exists(class ${width} ${server_key} /ve)
    exists(entry ${width} "${version_key}\\409\\${platform_${width}}" /ve)
    if(class OR entry)
        fail("${label}: the ${width}-bit build's class (${class}) or type-library entry (${entry}) is left")
    endif()
endfunction()

# What unregistering one width must leave of the other: each key
# given after <path> still names <path> (compared without regard to case)
# in the other width's view, and its ProgID is there.
function(expect_other_width_kept other label path)
    string(TOLOWER "${path}" expected)
    foreach(key ${ARGN})
        execute_process(COMMAND ${loader_${other}} ${system_${other}}/reg.exe query ${key} /ve
            OUTPUT_VARIABLE output RESULT_VARIABLE query_rc ERROR_QUIET)
        string(TOLOWER "${output}" output)
        string(FIND "${output}" "${expected}" at)
        if(NOT query_rc EQUAL 0 OR at EQUAL -1)
            fail("${label}: ${key} in the ${other}-bit view does not name ${path}:\n${output}")
        endif()
    endforeach()
    exists(progid ${other} "HKCR\\TQCExplorerSvcs.TQCExplorerServices\\CLSID" /ve)
    if(NOT progid)
        fail("${label}: the ProgID the ${other}-bit build registered is gone")
    endif()
endfunction()

# Removes what a planted entry may have got registered, in both views.
function(clean_planted)
    foreach(width 32 64)
        foreach(key "HKLM\\Software\\Classes\\TypeLib\\${foreign_library}" "HKLM\\Software\\Classes\\TypeLib\\${library_id}"
                    "HKLM\\Software\\Classes\\Interface\\${foreign_interface}"
                    "HKLM\\Software\\Classes\\Interface\\${older_interface}"
                    "HKLM\\Software\\Classes\\Interface\\${minor_interface}"
                    "HKLM\\Software\\Classes\\Interface\\${locale_interface}")
            reg(${width} delete ${key} /f)
        endforeach()
    endforeach()
endfunction()

foreach(width 32 64)
    set(other ${other_of_${width}})
    # Each differs from the other width's build of this library in exactly
    # one of identifier, major version, minor version, locale, system kind.
    type_library(${other} Planted Planted ${foreign_library_bare} ${major}.${minor} 0x409 ${foreign_interface_bare})
    type_library(${other} Older TQCExplorerSvcs ${library_id_bare} ${older_major}.${minor} 0x409 ${older_interface_bare})
    type_library(${other} Minor TQCExplorerSvcs ${library_id_bare} ${major}.${later_minor} 0x409 ${minor_interface_bare})
    type_library(${other} Locale TQCExplorerSvcs ${library_id_bare} ${major}.${minor} 0x407 ${locale_interface_bare})
    windows_path(same_width_path ${folder_${width}}/TQCExplorerSvcs.dll)
    # Each planted file, and what registering it would write.
    set(plant_names foreign older minor locale same_width)
    windows_path(plant_foreign ${WORK}/Planted-${other}.tlb)
    windows_path(plant_older ${WORK}/Older-${other}.tlb)
    windows_path(plant_minor ${WORK}/Minor-${other}.tlb)
    windows_path(plant_locale ${WORK}/Locale-${other}.tlb)
    set(plant_same_width ${same_width_path})
    set(written_foreign "HKLM\\Software\\Classes\\TypeLib\\${foreign_library}"
                        "HKLM\\Software\\Classes\\Interface\\${foreign_interface}")
    set(written_older "HKLM\\Software\\Classes\\TypeLib\\${library_id}\\${older_key}"
                      "HKLM\\Software\\Classes\\Interface\\${older_interface}")
    set(written_minor "HKLM\\Software\\Classes\\TypeLib\\${library_id}\\${later_key}"
                      "HKLM\\Software\\Classes\\Interface\\${minor_interface}")
    set(written_locale "${version_key}\\407"
                       "HKLM\\Software\\Classes\\Interface\\${locale_interface}")
    set(written_same_width "${version_key}\\409\\${platform_${width}}")

    # With only this width registered, the other width's entry names a file
    # that is not the other width's build of this library.
    regsvr(${other} /u)
    foreach(name IN LISTS plant_names)
        set(label "${width}-bit build unregistered, the ${other}-bit entry naming the ${name} file")
        regsvr(${width})
        reg(${other} add "${version_key}\\409\\${platform_${other}}" /ve /d "${plant_${name}}" /f)
        if(NOT reg_rc EQUAL 0)
            message(FATAL_ERROR "${label}: the entry could not be planted")
        endif()
        unregister(${width} ${folder_${width}}/TQCExplorerSvcs.dll rc)
        if(NOT rc EQUAL 0)
            fail("${label}: regsvr32 /u exited ${rc}")
        endif()
        expect_unregistered(${width} "${label}")
        foreach(view 32 64)
            foreach(key IN LISTS written_${name})
                exists(found ${view} ${key})
                if(found)
                    fail("${label}: ${key} is registered in the ${view}-bit view")
                endif()
            endforeach()
        endforeach()
        reg(${other} query "${version_key}\\409\\${platform_${other}}" /ve)
        if(NOT reg_rc EQUAL 0)
            fail("${label}: the planted entry was removed")
        endif()
        message("${label}: exit ${rc}")
        clean_planted()
    endforeach()

    # Both registered, then the other width's file is gone.
    set(label "${width}-bit build unregistered, the ${other}-bit build's file gone")
    file(MAKE_DIRECTORY ${WORK}/gone${other})
    file(COPY ${folder_${other}}/TQCExplorerSvcs.dll DESTINATION ${WORK}/gone${other})
    windows_path(gone_path ${WORK}/gone${other}/TQCExplorerSvcs.dll)
    regsvr(${width})
    execute_process(COMMAND ${loader_${other}} ${system_${other}}/regsvr32.exe /s ${WORK}/gone${other}/TQCExplorerSvcs.dll
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${label}: the copy could not be registered: ${rc}")
    endif()
    file(REMOVE ${WORK}/gone${other}/TQCExplorerSvcs.dll)
    unregister(${width} ${folder_${width}}/TQCExplorerSvcs.dll rc)
    if(NOT rc EQUAL 0)
        fail("${label}: regsvr32 /u exited ${rc}")
    endif()
    expect_unregistered(${width} "${label}")
    # The other width's entries stay as they were, naming the file it registered.
    expect_other_width_kept(${other} "${label}" "${gone_path}" "${server_key}" "${version_key}\\409\\${platform_${other}}")
    message("${label}: exit ${rc}")
    # The other width's real build takes its entries back.
    regsvr(${other})
    regsvr(${width})

    # Both registered, and the other width's library held open without
    # sharing (an upgrade, a virus scanner) while this width is unregistered:
    # it fails and removes nothing; once the file is let go, it completes and
    # leaves the other width registered.
    set(label "${width}-bit build unregistered while the ${other}-bit build's file is locked")
    windows_path(other_dll ${folder_${other}}/TQCExplorerSvcs.dll)
    windows_path(this_dll ${folder_${width}}/TQCExplorerSvcs.dll)
    string(REPLACE "/" "\\" regsvr32 "${system_${width}}/regsvr32.exe")
    snapshot(before)
    execute_process(COMMAND ${loader_${width}} ${HOLDOPEN${width}} ${other_dll} ${regsvr32} /s /u ${this_dll}
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 5)
        fail("${label}: regsvr32 /u exited ${rc}, not 5 (the export failed)")
    endif()
    snapshot(after)
    if(NOT before STREQUAL after)
        fail("${label}: the registration changed.\nbefore:\n${before}\nafter:\n${after}")
    endif()
    message("${label}: exit ${rc}")
    set(label "${label}, then let go")
    unregister(${width} ${folder_${width}}/TQCExplorerSvcs.dll rc)
    if(NOT rc EQUAL 0)
        fail("${label}: regsvr32 /u exited ${rc}")
    endif()
    expect_unregistered(${width} "${label}")
    windows_path(other_folder ${folder_${other}})
    expect_other_width_kept(${other} "${label}" "${other_folder}"
        "${server_key}" "${version_key}\\409\\${platform_${other}}" "${version_key}\\HELPDIR")
    foreach(view 32 64)
        exists(found ${view} "HKLM\\Software\\Classes\\Interface\\${interface_id}")
        if(NOT found)
            fail("${label}: the interface entry is gone from the ${view}-bit view")
        endif()
    endforeach()
    message("${label}: exit ${rc}")
    regsvr(${width})
endforeach()

regsvr(32)
regsvr(64)
if(failures)
    message(FATAL_ERROR "failed:\n${failures}")
endif()
