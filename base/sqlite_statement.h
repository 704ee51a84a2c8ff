#pragma once
// One prepared SQLite statement, finalised with the object, and its parameters bound by type:
// values reach a statement only as bound parameters, never inside its text.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

namespace vx::base {

class TSqliteStatement {
public:
    TSqliteStatement(sqlite3* Db, const QString& Sql) {
        const QByteArray utf8 = Sql.toUtf8();
        Code = sqlite3_prepare_v2(Db, utf8.constData(), static_cast<int>(utf8.size()), &Stmt, nullptr);
    }
    ~TSqliteStatement() { sqlite3_finalize(Stmt); }
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    int Bind(const QVariantList& Params) {
        for (int i = 0; i < Params.size(); ++i) {
            const QVariant& v = Params[i];
            const int n = i + 1;
            int rc = SQLITE_OK;
            switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                rc = sqlite3_bind_null(Stmt, n);
                break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(Stmt, n, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(Stmt, n, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(Stmt, n, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(Stmt, n, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

    int BindText(int n, const QString& v) {
        const QByteArray t = v.toUtf8();
        return sqlite3_bind_text64(Stmt, n, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    sqlite3_stmt* Stmt = nullptr;
    int Code = SQLITE_OK;
};

}  // namespace vx::base
