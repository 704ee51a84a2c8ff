// The space maker's folder list Roommaker.lst: whatever a row holds, the rows that can be saved
// come back from the saved file exactly, so a listed folder never returns as another one.
#include <cstdlib>

#include "filetools/space_maker.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vx::filetools;
    TRoomMakerRows rows;
    LoadRoomMakerList(QString::fromStdString(vxfuzz::asFile("Roommaker.lst", data, size)), rows);
    TRoomMakerRows kept;
    for (const TRoomMakerRow& row : rows)
        if (RoomMakerRowFits(row)) kept.push_back(row);
    const QString copy = QString::fromStdString(vxfuzz::scratchFolder()) + QStringLiteral("/copy.lst");
    if (!SaveRoomMakerList(copy, rows)) return 0;
    TRoomMakerRows again;
    LoadRoomMakerList(copy, again);
    if (again != kept) abort();
    return 0;
}
