# Turns a PEM bundle of root certificates (Debian's ca-certificates, the Mozilla set) into a C++
# source that embeds each certificate as one string. Run at build time:
#   cmake -DINPUT=<bundle.crt> -DOUTPUT=<file.cpp> -P embed_ca_bundle.cmake
file(READ "${INPUT}" bundle)
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" certificates
       "${bundle}")
list(LENGTH certificates count)
if(count EQUAL 0)
  message(FATAL_ERROR "no certificates found in ${INPUT}")
endif()

set(source "// Generated at build time from ${INPUT}; do not edit.\n")
string(APPEND source "#include \"tide_link/connection/builtin_root_certificates.h\"\n\n")
string(APPEND source "namespace tide_link {\nnamespace {\n\n")
string(APPEND source "constexpr std::string_view kRootCertificates[] = {\n")
foreach(certificate IN LISTS certificates)
  string(APPEND source "    R\"PEM(${certificate}\n)PEM\",\n")
endforeach()
string(APPEND source "};\n\n}  // namespace\n\n")
string(APPEND source "std::span<const std::string_view> builtin_root_certificates() {\n")
string(APPEND source "  return kRootCertificates;\n}\n\n}  // namespace tide_link\n")

file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
