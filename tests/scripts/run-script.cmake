# Runs one client script with cscript and fails unless it printed "END OK".
# The script is named relative to its folder: cscript takes an argument that
# starts with "/" (a Unix path) for one of its own options.
get_filename_component(script_dir ${SCRIPT} DIRECTORY)
get_filename_component(script_name ${SCRIPT} NAME)
execute_process(COMMAND ${WINE} ${CSCRIPT} //nologo ${script_name}
    WORKING_DIRECTORY ${script_dir}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
message("${output}")
if(NOT rc EQUAL 0 OR NOT output MATCHES "END OK")
    message(FATAL_ERROR "script ${SCRIPT} failed (exit ${rc}) ${errors}")
endif()
