// The alarm list as bytes: a collection marker, the number of items, then per item its name
// (UTF-16LE units behind their count), time (IEEE double), kind, active flag and indicator, all
// little-endian.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <string>
#include <vector>

#include "base/in_out_error.h"
#include "platform/file_save.h"
#include "tasks/tavo_alarms.h"
#include "platform/files.h"

namespace vx::tasks {

namespace {

constexpr char kCollectionMarker[4] = {'T', 'A', 'V', 'C'};
constexpr quint8 kFormat = 1;
// A longer name is no alarm of ours; it also keeps a damaged count from asking for gigabytes.
constexpr quint32 kMaxNameUnits = 32767;

struct Item {
    QString name;
    double time;
    quint8 kind, active;
    qint32 indicator;
};

template <typename T>
void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

class Reader {
public:
    explicit Reader(QIODevice& Stream) : stream_(Stream) {}
    void bytes(void* into, qint64 size) {
        if (size == 0) return;
        if (stream_.read(static_cast<char*>(into), size) != size)
            throw EReadError("Lesefehler: Die Alarmliste endet vorzeitig");
    }
    template <typename T>
    T get() {
        char raw[sizeof(T)];
        bytes(raw, sizeof(T));
        return qFromLittleEndian<T>(raw);
    }

private:
    QIODevice& stream_;
};

}  // namespace

void TTavoAlarms::SaveCollectionToStream(QIODevice& Stream) const {
    QByteArray out(kCollectionMarker, sizeof kCollectionMarker);
    put<quint8>(out, kFormat);
    put<quint32>(out, quint32(FAlarms.Count()));
    for (int i = 0; i < FAlarms.Count(); ++i) {
        const TTavoAlarmItem* item = FAlarms.Items(i);
        const QString name = item->Name.left(int(kMaxNameUnits));
        put<quint32>(out, quint32(name.size()));
        for (QChar c : name) put<quint16>(out, c.unicode());
        put<double>(out, item->Time);
        put<quint8>(out, item->Kind);
        put<quint8>(out, item->Active ? 1 : 0);
        put<qint32>(out, item->Indicator);
    }
    if (Stream.write(out) != out.size())
        throw vx::base::EInOutError("Die Alarmliste lässt sich nicht schreiben: " +
                                    Stream.errorString().toStdString());
}

void TTavoAlarms::LoadCollectionFromStream(QIODevice& Stream) {
    Reader in(Stream);
    char marker[sizeof kCollectionMarker];
    in.bytes(marker, sizeof marker);
    if (std::memcmp(marker, kCollectionMarker, sizeof marker) != 0 || in.get<quint8>() != kFormat)
        throw EReadError("Ungültiges Format: keine Alarmliste");
    const quint32 count = in.get<quint32>();
    // Everything is read and checked before the list changes.
    std::vector<Item> items;
    for (quint32 n = 0; n < count; ++n) {
        const quint32 units = in.get<quint32>();
        if (units > kMaxNameUnits) throw EReadError("Ungültiges Format: Alarmname zu lang");
        std::vector<char16_t> name(units);
        for (char16_t& unit : name) unit = in.get<quint16>();
        Item item;
        item.name = QString::fromUtf16(name.data(), qsizetype(units));
        item.time = in.get<double>();
        item.kind = in.get<quint8>();
        item.active = in.get<quint8>();
        item.indicator = in.get<qint32>();
        if (item.kind > tkEachYear || item.active > 1)
            throw EReadError("Ungültiges Format: unbekannte Alarmart oder Kennung");
        items.push_back(std::move(item));
    }
    FAlarms.Clear();
    for (const Item& read : items) {
        TTavoAlarmItem* item = FAlarms.Add();
        item->Name = read.name;
        item->Time = read.time;
        item->Kind = TTavoTriggerKind(read.kind);
        item->Active = read.active != 0;
        item->Indicator = read.indicator;
    }
    restoreTimer();
}

void TTavoAlarms::SaveCollectionToFile(const QString& FileName) const {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveCollectionToStream(buffer);
    }
    const int error =
        vx::platform::saveFile(QFile::encodeName(FileName).toStdString(), bytes.constData(),
                               size_t(bytes.size()));
    if (error != 0)
        throw vx::base::EInOutError(QFile::encodeName(FileName).toStdString() +
                                    ": lässt sich nicht schreiben: " + vx::platform::errorText(error));
}

void TTavoAlarms::LoadCollectionFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(QFile::encodeName(FileName).toStdString() +
                         ": lässt sich nicht öffnen: " + vx::platform::errorText(errno));
    LoadCollectionFromStream(file);
}

}  // namespace vx::tasks
