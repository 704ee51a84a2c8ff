#pragma once
// File masks as the zones, the file white list and the injection's exclusion mask write them:
// "*" any run of characters (also none), "?" one character, "[a-f]" one character of a set ("!"
// after "[" negates it), every other character itself; the letters A to Z match either case.
// Text and mask are UTF-8; a character is a whole UTF-8 sequence. No allocation: the hook library
// matches program names with it.
#include <string_view>

namespace vx::zones {

bool maskMatches(std::string_view mask, std::string_view text);

// Whether any of the "|"-separated masks matches the text (empty masks are skipped).
bool anyMaskMatches(std::string_view masks, std::string_view text);

}  // namespace vx::zones
