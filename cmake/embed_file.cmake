# Writes a C++ header that holds a file's bytes as a constant array.
#   cmake -DINPUT=file -DOUTPUT=header.h -DSYMBOL=kName -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " body "${body}")
string(STRIP "${body}" body)
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "#pragma once
// ${name}, generated at build time; do not edit.

inline constexpr unsigned char ${SYMBOL}[] = {
    ${body}
};
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
