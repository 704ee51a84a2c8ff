#include "cleaning/magic_cleaner.h"

#include "cleaning/file_actions.h"
#include "cleaning/registry_actions.h"

namespace vx::cleaning {

// The handler of each line kind, by TActionTyp. A kind whose handler is not here yet fails its
// lines with an error row ("Aktion: Aktionstyp noch nicht verfügbar").
std::array<TActionHandler, atUnknown> DefaultActionHandlers() {
    std::array<TActionHandler, atUnknown> handlers{};
    // Files, folders and the registry.
    handlers[atFile] = &FileAction;
    handlers[atPath] = &PathAction;
    handlers[atReg] = &RegAction;
    handlers[atRegExport] = [](TMagicCleaner& Engine, const QString& Line, const QStringList*) {
        return RegExportAction(Engine, Line);
    };
    return handlers;
}

}  // namespace vx::cleaning
