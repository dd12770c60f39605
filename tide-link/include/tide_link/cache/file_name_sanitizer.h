#pragma once
// Makes a text from the server (a game name, a checksum) safe as one file-name component on
// any platform, so that it can never name a file outside its folder.

#include <string>
#include <string_view>

namespace tide_link {

// Replaces with "_" every character Windows forbids in a file name (< > : " / \ | ? *) and
// every control character; replaces ".", ".." and the empty name by "_"; replaces trailing
// dots and spaces by "_"; alters the names Windows reserves (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, also with an extension, in any case) by prefixing "_"; cuts the result to at most
// 255 bytes at a UTF-8 character boundary. Bytes that are not valid UTF-8 are kept as they
// are. The same input always gives the same output. Any thread.
std::string sanitize_file_name(std::string_view name);

}  // namespace tide_link
