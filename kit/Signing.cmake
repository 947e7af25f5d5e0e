# Authenticode signing of the delivered files with osslsigncode, when
# SIGN_PKCS12 names a PKCS#12 file (certificate, its chain and its key) and
# SIGN_PASSWORD_FILE a file whose first line is that file's password;
# SIGN_TIMESTAMP_URL, when given, names an RFC 3161 time-stamping service.
# The password goes to osslsigncode as the name of its file (-readpass),
# never as text on a command line, and no message shows it. Signatures are
# dated with the commit's time (SOURCE_DATE_EPOCH), so signing the same
# files with the same certificate gives the same bytes. Only options that
# osslsigncode 2.5 (Debian 12) knows are used.

# tq_signing(<out>): TRUE when signing is asked for, after checking that the
# settings name files that exist and that osslsigncode is there.
function(tq_signing out)
    if("${SIGN_PKCS12}" STREQUAL "" AND "${SIGN_PASSWORD_FILE}" STREQUAL "")
        if(NOT "${SIGN_TIMESTAMP_URL}" STREQUAL "")
            message(FATAL_ERROR "SIGN_TIMESTAMP_URL needs SIGN_PKCS12 and SIGN_PASSWORD_FILE")
        endif()
        set(${out} FALSE PARENT_SCOPE)
        return()
    endif()
    if("${SIGN_PKCS12}" STREQUAL "")
        message(FATAL_ERROR "SIGN_PASSWORD_FILE is given without SIGN_PKCS12, the certificate to sign with")
    endif()
    if("${SIGN_PASSWORD_FILE}" STREQUAL "")
        message(FATAL_ERROR "SIGN_PKCS12 is given without SIGN_PASSWORD_FILE, the file holding its password")
    endif()
    if(NOT EXISTS "${SIGN_PKCS12}" OR IS_DIRECTORY "${SIGN_PKCS12}")
        message(FATAL_ERROR "SIGN_PKCS12: no certificate file ${SIGN_PKCS12}")
    endif()
    if(NOT EXISTS "${SIGN_PASSWORD_FILE}" OR IS_DIRECTORY "${SIGN_PASSWORD_FILE}")
        message(FATAL_ERROR "SIGN_PASSWORD_FILE: no password file ${SIGN_PASSWORD_FILE}")
    endif()
    find_program(OSSLSIGNCODE osslsigncode)
    if(NOT OSSLSIGNCODE)
        message(FATAL_ERROR "osslsigncode is missing (make setup installs it)")
    endif()
    set(${out} TRUE PARENT_SCOPE)
endfunction()

# tq_sign(<in> <out> [<file>...]): <out> is <in> signed. Stops with a
# message naming the file when osslsigncode refuses; <out> and the files
# given are not left behind then.
function(tq_sign in out)
    set(timestamp "")
    if(NOT "${SIGN_TIMESTAMP_URL}" STREQUAL "")
        set(timestamp -ts "${SIGN_TIMESTAMP_URL}")
    endif()
    file(REMOVE "${out}")
    execute_process(COMMAND ${OSSLSIGNCODE} sign -pkcs12 "${SIGN_PKCS12}" -readpass "${SIGN_PASSWORD_FILE}"
                            -h sha256 -n TQCExplorerSvcs -time $ENV{SOURCE_DATE_EPOCH} ${timestamp}
                            -in "${in}" -out "${out}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT rc EQUAL 0 OR NOT EXISTS "${out}")
        file(REMOVE_RECURSE "${out}" ${ARGN})
        # What osslsigncode says names the cause (a wrong password shows as
        # a failed check of the PKCS#12 file); the password itself is never
        # in it, and would be blanked out if it were.
        file(STRINGS "${SIGN_PASSWORD_FILE}" password LIMIT_COUNT 1)
        if(NOT "${password}" STREQUAL "")
            string(REPLACE "${password}" "(password)" output "${output}")
        endif()
        get_filename_component(name "${out}" NAME)
        string(REGEX REPLACE "\\.signed$" "" name "${name}")
        message(FATAL_ERROR "signing ${name} failed: check that SIGN_PKCS12 is a PKCS#12 certificate with its "
                            "key and that SIGN_PASSWORD_FILE holds its password. osslsigncode said:\n${output}")
    endif()
endfunction()
