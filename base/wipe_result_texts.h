#pragma once
// German texts of the wiping library's result codes, for the log and for messages.
#include <QString>

namespace vx::base {

// Text := the text of Code, or empty for a code without one. True for every known error code;
// False for success (0, which still gets its text) and for codes without a text.
bool WipeResultToText(int Code, QString& Text);

}  // namespace vx::base
