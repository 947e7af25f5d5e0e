# tq_source_date(<source folder> <out>): the time the delivered files are
# dated with, as "YYYY-MM-DD HH:MM:SS" in UTC: SOURCE_DATE_EPOCH when set,
# else the time of the last commit (0 for a tree without its history). Sets
# SOURCE_DATE_EPOCH for the tools run afterwards.
function(tq_source_date source out)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
        execute_process(COMMAND git -C ${source} log -1 --format=%ct OUTPUT_VARIABLE epoch
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT epoch MATCHES "^[0-9]+$")
            set(epoch 0)
        endif()
        set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    endif()
    # string(TIMESTAMP) answers SOURCE_DATE_EPOCH when it is set.
    string(TIMESTAMP date "%Y-%m-%d %H:%M:%S" UTC)
    set(${out} "${date}" PARENT_SCOPE)
endfunction()
