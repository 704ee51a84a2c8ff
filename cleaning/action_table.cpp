#include "cleaning/magic_cleaner.h"

namespace vx::cleaning {

// The handler of each line kind, by TActionTyp. A kind whose handler is not here yet fails its
// lines with an error row ("Aktion: Aktionstyp noch nicht verfügbar").
std::array<TActionHandler, atUnknown> DefaultActionHandlers() {
    std::array<TActionHandler, atUnknown> handlers{};
    return handlers;
}

}  // namespace vx::cleaning
