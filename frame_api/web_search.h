#pragma once
// The web search the pages offer for what they show (a finding's key, value or value name, an
// alternate stream's name): one address form for all of them.
#include <QString>

namespace vx::app {

class IMainFrame;

// https only, the phrase between encoded double quotes and every other character of Text
// percent-encoded, so no text can add a parameter or change where the address leads.
QString WebSearchAddress(const QString& Text);

// Opens the search for Text (trimmed) with the desktop's browser through the frame; nothing for
// an empty text.
void SearchWebForText(IMainFrame& Frame, const QString& Text);

}  // namespace vx::app
