# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -P embed_bytes.cmake: the file's bytes as
#   extern const unsigned char k_clip_fixture[]; extern const unsigned long k_clip_fixture_size;
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Made from ${INPUT} by embed_bytes.cmake.\nextern const unsigned char k_clip_fixture[] = {${bytes}};\nextern const unsigned long k_clip_fixture_size = ${size};\n")
