#pragma once
// The stores behind the Jet interface: one open database and its table cursors. Internal to
// cleaning/jet.
#include <QByteArray>
#include <QString>

#include <memory>

#include "cleaning/jet/jet.h"

namespace vx::cleaning::jet::detail {

// A table walked row by row. A deleted row leaves no current record until the next move.
class TJetCursor {
public:
    virtual ~TJetCursor() = default;
    // JET_MoveFirst, JET_MoveNext, JET_MovePrevious, JET_MoveLast; -1603 past either end.
    virtual JET_ERR Move(int32_t cRow) = 0;
    virtual JET_ERR Delete() = 0;
    // A column by name; -1507 when the table has none.
    virtual JET_ERR Column(const QString& Name, JET_COLUMNID& Id, uint32_t& ColType) = 0;
    // The current row's value; IsNull for a null column. -1603 without a current row.
    virtual JET_ERR Read(JET_COLUMNID Id, QByteArray& Data, bool& IsNull) = 0;
};

class TJetStore {
public:
    virtual ~TJetStore() = default;
    // -1305 when the table does not exist.
    virtual JET_ERR OpenTable(const QString& Name, JET_GRBIT Grbit, std::unique_ptr<TJetCursor>& Out) = 0;
    virtual bool ReadOnly() const = 0;
};

// Our own store; ReadOnly opens it for reading only.
JET_ERR OpenOwnStore(const QString& FileName, bool ReadOnly, std::unique_ptr<TJetStore>& Out);
// The page size in the SQLite header (bytes 16-17; 1 means 65536).
JET_ERR OwnStorePageSize(const QString& FileName, uint32_t& PageSize);
// A real ESE file through libesedb, read only.
JET_ERR OpenEseStore(const QString& FileName, std::unique_ptr<TJetStore>& Out);
JET_ERR EsePageSize(const QString& FileName, uint32_t& PageSize);

// Reads the first bytes of a file with no link followed; false when it cannot be read.
bool ReadFileHead(const QString& FileName, QByteArray& Head, int Size);

}  // namespace vx::cleaning::jet::detail
