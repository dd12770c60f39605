# Turns a font file (Debian's fonts-dejavu-core) into a C++ source that embeds its bytes, so that
# the window needs no font file at run time. Run at build time:
#   cmake -DINPUT=<font.ttf> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embed_font.cmake
# The source defines kestrune_client_gui::<name>(), returning the bytes.
file(SIZE "${INPUT}" size)
if(size EQUAL 0)
  message(FATAL_ERROR "the font file ${INPUT} is empty")
endif()
file(READ "${INPUT}" hex HEX)
# Sixteen bytes to a line.
string(REGEX REPLACE "(................................)" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${lines}")

set(source "// Generated at build time from ${INPUT}; do not edit.\n")
string(APPEND source "#include \"embedded_fonts.h\"\n\n")
string(APPEND source "namespace kestrune_client_gui {\nnamespace {\n\n")
string(APPEND source "constexpr unsigned char kBytes[${size}] = {\n${bytes}\n};\n\n}  // namespace\n\n")
string(APPEND source "std::span<const unsigned char> ${FUNCTION}() { return kBytes; }\n\n")
string(APPEND source "}  // namespace kestrune_client_gui\n")

file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
