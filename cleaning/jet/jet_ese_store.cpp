// A real ESE file, read through libesedb in a child process. The library is loaded when first
// needed, so the program starts without it; the file is opened for reading only and never changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtEndian>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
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
// A child that sends nothing for this long is stuck in a damaged file: it is ended.
constexpr int kChildSilenceMs = 30000;

// ---- what a child sends: numbers little-endian, texts and values with their length ----

void put32(std::string& Out, uint32_t Value) {
    for (int i = 0; i < 4; ++i) Out.push_back(char((Value >> (8 * i)) & 0xff));
}
void putBytes(std::string& Out, const void* Data, size_t Size) {
    put32(Out, uint32_t(Size));
    Out.append(static_cast<const char*>(Data), Size);
}

struct TWireReader {
    const std::string& In;
    size_t At = 0;
    bool Ok = true;
    uint32_t u32() {
        if (In.size() - At < 4) {
            Ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(In[At + i])) << (8 * i);
        At += 4;
        return v;
    }
    QByteArray bytes() {
        const uint32_t size = u32();
        if (!Ok || In.size() - At < size) {
            Ok = false;
            return {};
        }
        QByteArray out(In.data() + At, qsizetype(size));
        At += size;
        return out;
    }
};

// libesedb keeps what it allocated for a damaged record when reading it fails, and nothing it
// returns would free it: a damaged file read in this process would leave memory behind with every
// bad record, and a crash or a loop in the library would take the program along. So the library
// reads in a child, which hands over plain bytes and ends; whatever it leaked ends with it.
// Work writes the answer; false when the child did not end normally or sent nothing whole.
bool readInChild(const std::function<void(std::string&)>& Work, std::string& Answer) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string out;
        Work(out);
        std::string framed;
        put32(framed, uint32_t(out.size()));
        framed += out;
        size_t sent = 0;
        while (sent < framed.size()) {
            const ssize_t n = ::write(pipeFds[1], framed.data() + sent, framed.size() - sent);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(1);
            sent += size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string received;
    char buffer[65536];
    bool stuck = false;
    for (;;) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, kChildSilenceMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            stuck = true;
            break;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    if (stuck) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stuck || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    TWireReader frame{received};
    const uint32_t size = frame.u32();
    if (!frame.Ok || received.size() - 4 != size) return false;
    Answer = received.substr(4);
    return true;
}

// ---- in the child: the library's calls ----

// The file opened for reading; null when the library refuses it.
void* openFile(const TEsedb& L, const std::string& Path) {
    void* file = nullptr;
    TErr e{L};
    if (L.file_initialize(&file, &e) != 1) return nullptr;
    TErr e2{L};
    if (L.file_open(file, Path.c_str(), kLibOpenRead, &e2) != 1) {
        TErr e3{L};
        L.file_free(&file, &e3);
        return nullptr;
    }
    return file;
}

void closeFile(const TEsedb& L, void* File) {
    TErr e{L};
    L.file_close(File, &e);
    TErr f{L};
    L.file_free(&File, &f);
}

// One value as the cursor hands it out: result, null flag and bytes.
void readValue(const TEsedb& L, void* Record, int Entry, uint32_t Type, std::string& Out) {
    const auto answer = [&Out](JET_ERR Err, bool IsNull, const void* Data, size_t Size) {
        put32(Out, uint32_t(Err));
        put32(Out, IsNull ? 1 : 0);
        putBytes(Out, Data, Size);
    };
    if (Type == kTypeText || Type == kTypeLargeText) {
        size_t size = 0;
        TErr e{L};
        const int rc = L.record_get_value_utf16_string_size(Record, Entry, &size, &e);
        if (rc == 0) return answer(JET_errSuccess, true, nullptr, 0);
        if (rc == 1 && size < (1u << 29)) {
            std::vector<uint16_t> buf(size + 1, 0);
            TErr e2{L};
            if (size == 0 || L.record_get_value_utf16_string(Record, Entry, buf.data(), size, &e2) == 1) {
                size_t n = size;
                while (n > 0 && buf[n - 1] == 0) --n;  // without the terminator
                std::string text(n * 2, '\0');
                for (size_t i = 0; i < n; ++i) qToLittleEndian<quint16>(buf[i], text.data() + i * 2);
                return answer(JET_errSuccess, false, text.data(), text.size());
            }
        }
        // Text the library cannot convert: the raw bytes below.
    }
    TErr el{L};
    if (L.record_is_long_value(Record, Entry, &el) == 1) {
        void* lv = nullptr;
        TErr e{L};
        const int rc = L.record_get_long_value(Record, Entry, &lv, &e);
        if (rc != 1) return answer(rc == 0 ? JET_errSuccess : JET_errDatabaseCorrupted, rc == 0, nullptr, 0);
        uint64_t size = 0;
        TErr e2{L}, e3{L}, e4{L};
        std::string data;
        JET_ERR err = JET_errDatabaseCorrupted;
        if (L.long_value_get_data_size(lv, &size, &e2) == 1 && size < (1u << 30)) {
            data.resize(size_t(size));
            if (size == 0 ||
                L.long_value_get_data(lv, reinterpret_cast<uint8_t*>(data.data()), size_t(size), &e3) == 1)
                err = JET_errSuccess;
        }
        L.long_value_free(&lv, &e4);
        return err == JET_errSuccess ? answer(err, false, data.data(), data.size()) : answer(err, false, nullptr, 0);
    }
    size_t size = 0;
    TErr e{L};
    if (L.record_get_value_data_size(Record, Entry, &size, &e) != 1 || size >= (1u << 30))
        return answer(JET_errDatabaseCorrupted, false, nullptr, 0);
    if (size == 0) return answer(JET_errSuccess, true, nullptr, 0);
    std::string data(size, '\0');
    TErr e2{L};
    if (L.record_get_value_data(Record, Entry, reinterpret_cast<uint8_t*>(data.data()), size, &e2) != 1)
        return answer(JET_errDatabaseCorrupted, false, nullptr, 0);
    answer(JET_errSuccess, false, data.data(), data.size());
}

// The whole table: its result, the columns (type and UTF-8 name), then every record, a damaged
// one as its error alone.
void readTable(const TEsedb& L, const std::string& Path, const std::string& Name, std::string& Out) {
    void* file = openFile(L, Path);
    if (!file) return put32(Out, uint32_t(JET_errDatabaseCorrupted));
    void* table = nullptr;
    TErr e{L};
    const int rc = L.file_get_table_by_utf8_name(file, reinterpret_cast<const uint8_t*>(Name.data()),
                                                 Name.size(), &table, &e);
    if (rc != 1) {
        put32(Out, uint32_t(rc == 0 ? JET_errObjectNotFound : JET_errDatabaseCorrupted));
        return closeFile(L, file);
    }
    put32(Out, uint32_t(JET_errSuccess));
    int columns = 0;
    TErr e2{L};
    if (L.table_get_number_of_columns(table, &columns, 0, &e2) != 1 || columns < 0) columns = 0;
    std::vector<uint32_t> types;
    std::vector<int> entries;  // each column's number in the library's records
    std::string columnPart;
    for (int i = 0; i < columns; ++i) {
        void* column = nullptr;
        TErr e3{L};
        if (L.table_get_column(table, i, &column, 0, &e3) != 1) continue;
        size_t size = 0;
        uint32_t type = 0;
        std::string name;
        TErr e4{L}, e5{L}, e6{L};
        if (L.column_get_utf8_name_size(column, &size, &e4) == 1 && size > 0 && size < 65536) {
            std::vector<uint8_t> buf(size + 1, 0);
            if (L.column_get_utf8_name(column, buf.data(), size, &e5) == 1)
                name = reinterpret_cast<const char*>(buf.data());
        }
        L.column_get_type(column, &type, &e6);
        TErr e7{L};
        L.column_free(&column, &e7);
        types.push_back(type);
        entries.push_back(i);
        put32(columnPart, type);
        putBytes(columnPart, name.data(), name.size());
    }
    put32(Out, uint32_t(types.size()));
    Out += columnPart;
    int records = 0;
    TErr e8{L};
    if (L.table_get_number_of_records(table, &records, &e8) != 1 || records < 0) records = 0;
    put32(Out, uint32_t(records));
    for (int r = 0; r < records; ++r) {
        void* record = nullptr;
        TErr e9{L};
        if (L.table_get_record(table, r, &record, &e9) != 1) {
            put32(Out, uint32_t(JET_errDatabaseCorrupted));
            continue;
        }
        put32(Out, uint32_t(JET_errSuccess));
        for (size_t c = 0; c < types.size(); ++c) readValue(L, record, entries[c], types[c], Out);
        TErr e10{L};
        L.record_free(&record, &e10);
    }
    TErr e11{L};
    L.table_free(&table, &e11);
    closeFile(L, file);
}

// ---- in this process: the table as the child read it ----

struct TEseValue {
    JET_ERR Err = JET_errSuccess;
    bool IsNull = true;
    QByteArray Data;
};

struct TEseRow {
    JET_ERR Err = JET_errSuccess;  // of reading the record itself
    std::vector<TEseValue> Values;
};

class TEseCursor : public detail::TJetCursor {
public:
    TEseCursor(std::vector<QString> Names, std::vector<uint32_t> Types, std::vector<TEseRow> Rows)
        : names_(std::move(Names)), types_(std::move(Types)), rows_(std::move(Rows)) {}

    JET_ERR Move(int32_t cRow) override {
        const int64_t records = int64_t(rows_.size());
        int64_t pos = cRow == JET_MoveFirst ? 0 : cRow == JET_MoveLast ? records - 1 : pos_ + cRow;
        current_ = nullptr;
        pos_ = pos < -1 ? -1 : (pos > records ? records : pos);
        if (pos < 0 || pos >= records) return JET_errNoCurrentRecord;
        const TEseRow& row = rows_[size_t(pos_)];
        if (row.Err != JET_errSuccess) return row.Err;
        current_ = &row;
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
        if (!current_) return JET_errNoCurrentRecord;
        Data.clear();
        IsNull = false;
        if (Id > current_->Values.size()) return JET_errDatabaseCorrupted;
        const TEseValue& value = current_->Values[Id - 1];
        if (value.Err != JET_errSuccess) return value.Err;
        IsNull = value.IsNull;
        Data = value.Data;
        return JET_errSuccess;
    }

private:
    std::vector<QString> names_;
    std::vector<uint32_t> types_;
    std::vector<TEseRow> rows_;
    const TEseRow* current_ = nullptr;
    int64_t pos_ = -1;
};

class TEseStore : public detail::TJetStore {
public:
    TEseStore(const TEsedb& L, vx::platform::UniqueFd File) : L_(L), file_(std::move(File)) {}

    JET_ERR OpenTable(const QString& Name, JET_GRBIT, std::unique_ptr<detail::TJetCursor>& Out) override {
        // The child reaches the file through the descriptor it inherits.
        const std::string path = vx::platform::descriptorPath(file_.get());
        const std::string name = Name.toStdString();
        std::string answer;
        if (!readInChild([&](std::string& out) { readTable(L_, path, name, out); }, answer))
            return JET_errDatabaseCorrupted;
        TWireReader in{answer};
        const JET_ERR opened = JET_ERR(in.u32());
        if (!in.Ok) return JET_errDatabaseCorrupted;
        if (opened != JET_errSuccess) return opened;
        const uint32_t columns = in.u32();
        std::vector<QString> names;
        std::vector<uint32_t> types;
        for (uint32_t c = 0; in.Ok && c < columns; ++c) {
            types.push_back(in.u32());
            names.push_back(QString::fromUtf8(in.bytes()));
        }
        const uint32_t records = in.u32();
        std::vector<TEseRow> rows;
        for (uint32_t r = 0; in.Ok && r < records; ++r) {
            TEseRow row;
            row.Err = JET_ERR(in.u32());
            if (row.Err == JET_errSuccess)
                for (uint32_t c = 0; in.Ok && c < columns; ++c) {
                    TEseValue value;
                    value.Err = JET_ERR(in.u32());
                    value.IsNull = in.u32() != 0;
                    value.Data = in.bytes();
                    row.Values.push_back(std::move(value));
                }
            rows.push_back(std::move(row));
        }
        if (!in.Ok || in.At != answer.size()) return JET_errDatabaseCorrupted;
        Out = std::make_unique<TEseCursor>(std::move(names), std::move(types), std::move(rows));
        return JET_errSuccess;
    }
    bool ReadOnly() const override { return true; }

private:
    const TEsedb& L_;
    vx::platform::UniqueFd file_;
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
    // The library takes a path: it gets the descriptor's, opened below the folder held with no
    // link on the way, for reading only. The store keeps the descriptor for its tables.
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(FileName.toStdString(), entry)) return JET_errFileNotFound;
    vx::platform::UniqueFd file(vx::platform::openEntry(entry.folder.get(), entry.name, O_RDONLY));
    if (!file.ok()) return errno == ENOENT ? JET_errFileNotFound : JET_errFileAccessDenied;
    const std::string path = vx::platform::descriptorPath(file.get());
    std::string answer;
    const bool read = readInChild(
        [&](std::string& out) {
            void* opened = openFile(*L, path);
            put32(out, opened ? 1 : 0);
            if (opened) closeFile(*L, opened);
        },
        answer);
    if (!read || answer != std::string("\x01\x00\x00\x00", 4)) return JET_errDatabaseCorrupted;
    Out = std::make_unique<TEseStore>(*L, std::move(file));
    return JET_errSuccess;
}

}  // namespace detail

}  // namespace vx::cleaning::jet
