#pragma once
// Translating a form from its language document (base/language.h): every object of the form whose
// object name has an entry gets that entry's Caption, Hint (as tool tip) and List (combo-box
// items, radio-group items, column titles).
#include <QString>

#include <functional>

class QWidget;

namespace vx::base {

class LanguageDocument;

// Shows a problem of the translation to the user (a plain message box unless replaced).
using LanguageMessageHandler = std::function<void(const QString& text)>;
// Replaces the handler (an empty one restores the message box); returns the previous one.
LanguageMessageHandler SetLanguageMessageHandler(LanguageMessageHandler handler);

// Loads the language document at languagePath (the language folder followed by the document's
// file name) into document and translates form from it. Nothing happens when the file does not
// exist or no document is given. A document that cannot be loaded is reported with its own error
// text and leaves the form on its built-in texts. A component that cannot be translated is
// reported as "Language ERROR: <name> <class>" and the others are still translated.
void TranslateForm(const QString& languagePath, LanguageDocument* document, QWidget* form);

}  // namespace vx::base
