# Runs one end-to-end client with cscript. cscript exits 0 even when a script
# dies of an error, so the client must print its end marker "END OK" and no
# line starting with "FAIL". The script is named relative to its folder:
# Wine's cscript does not take a Unix path.
get_filename_component(folder ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME)
execute_process(COMMAND ${WINE} ${CSCRIPT} //nologo ${name}
    WORKING_DIRECTORY ${folder}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
message("${output}")
if(NOT rc EQUAL 0 OR NOT output MATCHES "END OK" OR output MATCHES "(^|\n)FAIL")
    message(FATAL_ERROR "end-to-end client ${SCRIPT} failed (exit ${rc}) ${errors}")
endif()
