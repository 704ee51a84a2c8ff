#include "cleaning/magic_cleaner.h"

#include "cleaning/file_actions.h"
#include "cleaning/ini_com_actions.h"
#include "cleaning/intern_actions.h"
#include "cleaning/line_entries.h"
#include "cleaning/process_actions.h"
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
    // Running software, INI files, libraries, pauses and the engine's own functions.
    auto plain = [](bool (*handler)(TMagicCleaner&, const QString&)) {
        return [handler](TMagicCleaner& Engine, const QString& Line, const QStringList*) {
            return handler(Engine, Line);
        };
    };
    handlers[atProc] = plain(&ProcAction);
    handlers[atServ] = plain(&ServAction);
    handlers[atLSP] = plain(&LSPAction);
    // "ini|dellines|..." takes lines out of a program's own file byte for byte; the other INI
    // sub-kinds go through the INI reader.
    handlers[atIni] = [](TMagicCleaner& Engine, const QString& Line, const QStringList*) {
        return IsDelLinesLine(Line) ? DelLinesAction(Engine, Line) : IniAction(Engine, Line);
    };
    handlers[atCom] = plain(&ComAction);
    handlers[atWait] = plain(&WaitAction);
    handlers[atRas] = plain(&RasAction);
    handlers[atInternal] = plain(&InternAction);
    return handlers;
}

}  // namespace vx::cleaning
