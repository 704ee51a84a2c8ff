// A real ESE file, read through libesedb. The library is loaded when first needed, so the program
// starts without it; the file is opened for reading only and never changed.
#include <dlfcn.h>
#include <fcntl.h>

#include <QtEndian>

#include <mutex>
#include <vector>

#include "cleaning/jet/jet_store.h"
#include "platform/descriptor_walk.h"

namespace vx::cleaning::jet {

namespace {

QString gLibraryName;

// The functions of libesedb in use (its C interface; opaque handles).
struct TEsedb {
    void* Handle = nullptr;
    int (*file_initialize)(void**, void**) = nullptr;
    int (*file_free)(void**, void**) = nullptr;
    int (*file_open)(void*, const char*, int, void**) = nullptr;
    int (*file_close)(void*, void**) = nullptr;
    int (*file_get_table_by_utf8_name)(void*, const uint8_t*, size_t, void**, void**) = nullptr;
    int (*table_free)(void**, void**) = nullptr;
    int (*table_get_number_of_records)(void*, int*, void**) = nullptr;
    int (*table_get_record)(void*, int, void**, void**) = nullptr;
    int (*table_get_number_of_columns)(void*, int*, uint8_t, void**) = nullptr;
    int (*table_get_column)(void*, int, void**, uint8_t, void**) = nullptr;
    int (*column_free)(void**, void**) = nullptr;
    int (*column_get_type)(void*, uint32_t*, void**) = nullptr;
    int (*column_get_utf8_name_size)(void*, size_t*, void**) = nullptr;
    int (*column_get_utf8_name)(void*, uint8_t*, size_t, void**) = nullptr;
    int (*record_free)(void**, void**) = nullptr;
    int (*record_get_value_data_size)(void*, int, size_t*, void**) = nullptr;
    int (*record_get_value_data)(void*, int, uint8_t*, size_t, void**) = nullptr;
    int (*record_get_value_utf16_string_size)(void*, int, size_t*, void**) = nullptr;
    int (*record_get_value_utf16_string)(void*, int, uint16_t*, size_t, void**) = nullptr;
    int (*record_is_long_value)(void*, int, void**) = nullptr;
    int (*record_get_long_value)(void*, int, void**, void**) = nullptr;
    int (*long_value_free)(void**, void**) = nullptr;
    int (*long_value_get_data_size)(void*, uint64_t*, void**) = nullptr;
    int (*long_value_get_data)(void*, uint8_t*, size_t, void**) = nullptr;
    int (*error_free)(void**) = nullptr;
};

template <typename F>
bool bind(void* handle, F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    return fn != nullptr;
}

const TEsedb* esedb() {
    static std::mutex lock;
    static TEsedb lib;
    static bool tried = false;
    static QString triedName;
    std::lock_guard guard(lock);
    if (tried && triedName == gLibraryName) return lib.Handle ? &lib : nullptr;
    tried = true;
    triedName = gLibraryName;
    lib = TEsedb{};
    const QByteArray name = gLibraryName.isEmpty() ? QByteArray("libesedb.so.1") : gLibraryName.toLocal8Bit();
    void* h = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    bool ok = bind(h, lib.file_initialize, "libesedb_file_initialize") && bind(h, lib.file_free, "libesedb_file_free") &&
              bind(h, lib.file_open, "libesedb_file_open") && bind(h, lib.file_close, "libesedb_file_close") &&
              bind(h, lib.file_get_table_by_utf8_name, "libesedb_file_get_table_by_utf8_name") &&
              bind(h, lib.table_free, "libesedb_table_free") &&
              bind(h, lib.table_get_number_of_records, "libesedb_table_get_number_of_records") &&
              bind(h, lib.table_get_record, "libesedb_table_get_record") &&
              bind(h, lib.table_get_number_of_columns, "libesedb_table_get_number_of_columns") &&
              bind(h, lib.table_get_column, "libesedb_table_get_column") &&
              bind(h, lib.column_free, "libesedb_column_free") && bind(h, lib.column_get_type, "libesedb_column_get_type") &&
              bind(h, lib.column_get_utf8_name_size, "libesedb_column_get_utf8_name_size") &&
              bind(h, lib.column_get_utf8_name, "libesedb_column_get_utf8_name") &&
              bind(h, lib.record_free, "libesedb_record_free") &&
              bind(h, lib.record_get_value_data_size, "libesedb_record_get_value_data_size") &&
              bind(h, lib.record_get_value_data, "libesedb_record_get_value_data") &&
              bind(h, lib.record_get_value_utf16_string_size, "libesedb_record_get_value_utf16_string_size") &&
              bind(h, lib.record_get_value_utf16_string, "libesedb_record_get_value_utf16_string") &&
              bind(h, lib.record_is_long_value, "libesedb_record_is_long_value") &&
              bind(h, lib.record_get_long_value, "libesedb_record_get_long_value") &&
              bind(h, lib.long_value_free, "libesedb_long_value_free") &&
              bind(h, lib.long_value_get_data_size, "libesedb_long_value_get_data_size") &&
              bind(h, lib.long_value_get_data, "libesedb_long_value_get_data") &&
              bind(h, lib.error_free, "libesedb_error_free");
    if (!ok) {
        dlclose(h);
        lib = TEsedb{};
        return nullptr;
    }
    lib.Handle = h;
    return &lib;
}

// libesedb's error objects are freed at once: the engine reports its own codes.
struct TErr {
    const TEsedb& L;
    void* E = nullptr;
    ~TErr() {
        if (E) L.error_free(&E);
    }
    void** operator&() { return &E; }
};

constexpr int kLibOpenRead = 1;
constexpr uint32_t kTypeText = 10;
constexpr uint32_t kTypeLargeText = 12;

class TEseCursor;

class TEseFile {
public:
    TEseFile(const TEsedb& L, void* File) : L_(L), file_(File) {}
    ~TEseFile() {
        TErr e{L_};
        L_.file_close(file_, &e);
        TErr f{L_};
        L_.file_free(&file_, &f);
    }
    const TEsedb& L_;
    void* file_;
};

class TEseCursor : public detail::TJetCursor {
public:
    TEseCursor(std::shared_ptr<TEseFile> File, void* Table) : file_(std::move(File)), table_(Table) {
        const TEsedb& L = file_->L_;
        TErr e{L};
        int n = 0;
        if (L.table_get_number_of_records(table_, &n, &e) == 1) records_ = n;
        int columns = 0;
        TErr e2{L};
        if (L.table_get_number_of_columns(table_, &columns, 0, &e2) != 1) columns = 0;
        for (int i = 0; i < columns; ++i) {
            void* column = nullptr;
            TErr e3{L};
            if (L.table_get_column(table_, i, &column, 0, &e3) != 1) continue;
            size_t size = 0;
            uint32_t type = 0;
            QString name;
            TErr e4{L}, e5{L}, e6{L};
            if (L.column_get_utf8_name_size(column, &size, &e4) == 1 && size > 0) {
                std::vector<uint8_t> buf(size);
                if (L.column_get_utf8_name(column, buf.data(), size, &e5) == 1)
                    name = QString::fromUtf8(reinterpret_cast<const char*>(buf.data()));
            }
            L.column_get_type(column, &type, &e6);
            TErr e7{L};
            L.column_free(&column, &e7);
            names_.push_back(name);
            types_.push_back(type);
        }
    }
    ~TEseCursor() override {
        freeRecord();
        TErr e{file_->L_};
        file_->L_.table_free(&table_, &e);
    }

    JET_ERR Move(int32_t cRow) override {
        int64_t pos = cRow == JET_MoveFirst ? 0 : cRow == JET_MoveLast ? int64_t(records_) - 1 : pos_ + cRow;
        freeRecord();
        pos_ = pos < -1 ? -1 : (pos > records_ ? records_ : pos);
        if (pos < 0 || pos >= records_) return JET_errNoCurrentRecord;
        TErr e{file_->L_};
        if (file_->L_.table_get_record(table_, int(pos_), &record_, &e) != 1) {
            record_ = nullptr;
            return JET_errDatabaseCorrupted;
        }
        return JET_errSuccess;
    }

    JET_ERR Delete() override { return JET_errDatabaseFileReadOnly; }

    JET_ERR Column(const QString& Name, JET_COLUMNID& Id, uint32_t& ColType) override {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i].compare(Name, Qt::CaseInsensitive) == 0) {
                Id = JET_COLUMNID(i + 1);
                ColType = types_[i];
                return JET_errSuccess;
            }
        return JET_errColumnNotFound;
    }

    JET_ERR Read(JET_COLUMNID Id, QByteArray& Data, bool& IsNull) override {
        if (Id == 0 || Id > names_.size()) return JET_errColumnNotFound;
        if (!record_) return JET_errNoCurrentRecord;
        const TEsedb& L = file_->L_;
        const int entry = int(Id - 1);
        Data.clear();
        IsNull = false;
        if (types_[Id - 1] == kTypeText || types_[Id - 1] == kTypeLargeText) {
            size_t size = 0;
            TErr e{L};
            const int rc = L.record_get_value_utf16_string_size(record_, entry, &size, &e);
            if (rc == 0) {
                IsNull = true;
                return JET_errSuccess;
            }
            if (rc == 1) {
                std::vector<uint16_t> buf(size + 1, 0);
                TErr e2{L};
                if (size == 0 || L.record_get_value_utf16_string(record_, entry, buf.data(), size, &e2) == 1) {
                    size_t n = size;
                    while (n > 0 && buf[n - 1] == 0) --n;  // without the terminator
                    QByteArray out(int(n * 2), Qt::Uninitialized);
                    for (size_t i = 0; i < n; ++i) qToLittleEndian<quint16>(buf[i], out.data() + i * 2);
                    Data = out;
                    return JET_errSuccess;
                }
            }
            // Fall back to the raw bytes for text the library cannot convert.
        }
        TErr el{L};
        if (L.record_is_long_value(record_, entry, &el) == 1) {
            void* lv = nullptr;
            TErr e{L};
            const int rc = L.record_get_long_value(record_, entry, &lv, &e);
            if (rc != 1) {
                IsNull = rc == 0;
                return rc == 0 ? JET_errSuccess : JET_errDatabaseCorrupted;
            }
            uint64_t size = 0;
            TErr e2{L}, e3{L}, e4{L};
            JET_ERR err = JET_errDatabaseCorrupted;
            if (L.long_value_get_data_size(lv, &size, &e2) == 1 && size < (1u << 30)) {
                Data.resize(qsizetype(size));
                if (size == 0 || L.long_value_get_data(lv, reinterpret_cast<uint8_t*>(Data.data()), size, &e3) == 1)
                    err = JET_errSuccess;
            }
            L.long_value_free(&lv, &e4);
            return err;
        }
        size_t size = 0;
        TErr e{L};
        if (L.record_get_value_data_size(record_, entry, &size, &e) != 1) return JET_errDatabaseCorrupted;
        if (size == 0) {
            IsNull = true;
            return JET_errSuccess;
        }
        Data.resize(qsizetype(size));
        TErr e2{L};
        if (L.record_get_value_data(record_, entry, reinterpret_cast<uint8_t*>(Data.data()), size, &e2) != 1)
            return JET_errDatabaseCorrupted;
        return JET_errSuccess;
    }

private:
    void freeRecord() {
        if (!record_) return;
        TErr e{file_->L_};
        file_->L_.record_free(&record_, &e);
        record_ = nullptr;
    }

    std::shared_ptr<TEseFile> file_;
    void* table_;
    void* record_ = nullptr;
    int records_ = 0;
    int64_t pos_ = -1;
    std::vector<QString> names_;
    std::vector<uint32_t> types_;
};

class TEseStore : public detail::TJetStore {
public:
    explicit TEseStore(std::shared_ptr<TEseFile> File) : file_(std::move(File)) {}
    JET_ERR OpenTable(const QString& Name, JET_GRBIT, std::unique_ptr<detail::TJetCursor>& Out) override {
        const QByteArray utf8 = Name.toUtf8();
        void* table = nullptr;
        TErr e{file_->L_};
        const int rc = file_->L_.file_get_table_by_utf8_name(
            file_->file_, reinterpret_cast<const uint8_t*>(utf8.constData()), size_t(utf8.size()), &table, &e);
        if (rc == 0) return JET_errObjectNotFound;
        if (rc != 1) return JET_errDatabaseCorrupted;
        Out = std::make_unique<TEseCursor>(file_, table);
        return JET_errSuccess;
    }
    bool ReadOnly() const override { return true; }

private:
    std::shared_ptr<TEseFile> file_;
};

}  // namespace

bool JetEseAvailable() { return esedb() != nullptr; }

void SetEseLibraryForTesting(const QString& Name) { gLibraryName = Name; }

namespace detail {

JET_ERR EsePageSize(const QString& FileName, uint32_t& PageSize) {
    // The header keeps the page size at offset 236; old files leave it 0 and use 4096.
    QByteArray head;
    if (!ReadFileHead(FileName, head, 240)) return JET_errFileNotFound;
    if (head.size() < 240) return JET_errDatabaseCorrupted;
    PageSize = qFromLittleEndian<quint32>(head.constData() + 236);
    if (PageSize == 0) PageSize = 4096;
    return JET_errSuccess;
}

JET_ERR OpenEseStore(const QString& FileName, std::unique_ptr<TJetStore>& Out) {
    const TEsedb* L = esedb();
    if (!L) return JET_errFeatureNotAvailable;
    // The library takes a path: it gets one below the folder held with no link on the way, and
    // opens it for reading only.
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(FileName.toStdString(), entry)) return JET_errFileNotFound;
    vx::platform::UniqueFd probe(vx::platform::openEntry(entry.folder.get(), entry.name, O_RDONLY));
    if (!probe.ok()) return errno == ENOENT ? JET_errFileNotFound : JET_errFileAccessDenied;
    const std::string path = vx::platform::descriptorPath(probe.get());
    void* file = nullptr;
    TErr e{*L};
    if (L->file_initialize(&file, &e) != 1) return JET_errOutOfMemory;
    TErr e2{*L};
    if (L->file_open(file, path.c_str(), kLibOpenRead, &e2) != 1) {
        TErr e3{*L};
        L->file_free(&file, &e3);
        return JET_errDatabaseCorrupted;
    }
    Out = std::make_unique<TEseStore>(std::make_shared<TEseFile>(*L, file));
    return JET_errSuccess;
}

}  // namespace detail

}  // namespace vx::cleaning::jet
