# One way for the CMake scripts to carry any text through CMake's lists:
# semicolons would split it, square brackets and backslashes change how a
# list element is read. tq_text_encode replaces the four with control
# characters that no text of ours holds (ASCII 1 to 4); tq_text_decode
# gives the text back as written. Encode a text as soon as it is read, split
# it into lines or fields afterwards, and decode what is shown or written.
# ASCII 5 to 8 are left to the scripts for their own markers.
string(ASCII 1 TQ_TEXT_SEMICOLON)
string(ASCII 2 TQ_TEXT_OPEN)
string(ASCII 3 TQ_TEXT_CLOSE)
string(ASCII 4 TQ_TEXT_BACKSLASH)

function(tq_text_encode out text)
    string(REPLACE "\\" "${TQ_TEXT_BACKSLASH}" text "${text}")
    string(REPLACE ";" "${TQ_TEXT_SEMICOLON}" text "${text}")
    string(REPLACE "[" "${TQ_TEXT_OPEN}" text "${text}")
    string(REPLACE "]" "${TQ_TEXT_CLOSE}" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(tq_text_decode out text)
    string(REPLACE "${TQ_TEXT_SEMICOLON}" ";" text "${text}")
    string(REPLACE "${TQ_TEXT_OPEN}" "[" text "${text}")
    string(REPLACE "${TQ_TEXT_CLOSE}" "]" text "${text}")
    string(REPLACE "${TQ_TEXT_BACKSLASH}" "\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# tq_text_lines(<out> <encoded text>): the text's lines as a list (a last
# line end adds no empty line).
function(tq_text_lines out text)
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()
