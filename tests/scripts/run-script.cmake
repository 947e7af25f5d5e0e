# Runs one client script with cscript and fails unless it printed "END OK".
execute_process(COMMAND ${WINE} cscript //nologo ${SCRIPT}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
message("${output}")
if(NOT rc EQUAL 0 OR NOT output MATCHES "END OK")
    message(FATAL_ERROR "script ${SCRIPT} failed (exit ${rc}) ${errors}")
endif()
