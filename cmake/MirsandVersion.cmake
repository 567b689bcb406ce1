# The program's version, written only here. The top-level project takes it, and the FTP library
# (the lowest layer that says it) hands it to the code packed as a<<24 | b<<16 | c<<8 in
# MIRSAND_VERSION_PACKED: the CLNT command, the project file's program attribute, the update
# check and the About box all read it from there. Included by the top-level CMakeLists.txt and
# by src/ftp (which the fuzzers also build as a project of their own).
set(MIRSAND_VERSION 1.6.0)

string(REPLACE "." ";" MIRSAND_VERSION_PARTS "${MIRSAND_VERSION}")
list(GET MIRSAND_VERSION_PARTS 0 MIRSAND_VERSION_MAJOR)
list(GET MIRSAND_VERSION_PARTS 1 MIRSAND_VERSION_MINOR)
list(GET MIRSAND_VERSION_PARTS 2 MIRSAND_VERSION_BUILD)
math(EXPR MIRSAND_VERSION_PACKED
     "(${MIRSAND_VERSION_MAJOR} << 24) | (${MIRSAND_VERSION_MINOR} << 16) | (${MIRSAND_VERSION_BUILD} << 8)"
     OUTPUT_FORMAT HEXADECIMAL)
