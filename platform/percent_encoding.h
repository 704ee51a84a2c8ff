#pragma once
// Percent-encoding of byte strings (upper-case hex), as used for file names made from free text
// and for the paths of Trash index files.
#include <string>
#include <string_view>

namespace vx::platform {

// Letters and digits stay; so does every byte listed in `alsoPlain`; the rest becomes %XX.
std::string percentEncode(std::string_view text, std::string_view alsoPlain);
// 0 to 15 for a hexadecimal digit (either case), else -1.
int hexDigitValue(char c);
// Every well-formed %XX (either case) becomes its byte; anything else stays as it stands.
std::string percentDecode(std::string_view text);

}  // namespace vx::platform
