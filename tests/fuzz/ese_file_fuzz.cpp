// A web cache in the Extensible Storage Engine format (WebCacheV01.dat), as the cleaning of the
// web cache walks it: the containers, then each container's addresses.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <memory>

#include "cleaning/jet/jet_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace vx::cleaning::jet;

// Every value of the named columns in every row; the ContainerId values when asked.
void walk(detail::TJetStore& store, const QString& table, const QStringList& columns,
          QList<qint64>* ids) {
    std::unique_ptr<detail::TJetCursor> cursor;
    if (store.OpenTable(table, JET_bitTableReadOnly, cursor) != JET_errSuccess || !cursor) return;
    int rows = 0;
    for (JET_ERR e = cursor->Move(JET_MoveFirst); e == JET_errSuccess && rows < 10000;
         e = cursor->Move(JET_MoveNext), ++rows)
        for (const QString& name : columns) {
            JET_COLUMNID id = 0;
            uint32_t type = 0;
            if (cursor->Column(name, id, type) != JET_errSuccess) continue;
            QByteArray value;
            bool isNull = true;
            if (cursor->Read(id, value, isNull) != JET_errSuccess || isNull) continue;
            if (ids && name == QLatin1String("ContainerId") && value.size() == 8 && ids->size() < 8) {
                qint64 number = 0;
                std::memcpy(&number, value.constData(), 8);
                ids->append(number);
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool available = JetEseAvailable();
    if (!available) return 0;
    const QString file = QString::fromStdString(vxfuzz::asFile("WebCacheV01.dat", data, size));
    uint32_t pageSize = 0;
    detail::EsePageSize(file, pageSize);
    std::unique_ptr<detail::TJetStore> store;
    if (detail::OpenEseStore(file, store) != JET_errSuccess || !store) return 0;
    QList<qint64> ids;
    walk(*store, QStringLiteral("Containers"),
         {QStringLiteral("ContainerId"), QStringLiteral("Name"), QStringLiteral("Directory")}, &ids);
    for (const qint64 id : ids)
        walk(*store, QStringLiteral("Container_%1").arg(id), {QStringLiteral("EntryId"), QStringLiteral("Url")},
             nullptr);
    return 0;
}
