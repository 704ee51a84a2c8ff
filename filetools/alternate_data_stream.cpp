#include "filetools/alternate_data_stream.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace vx::filetools {

namespace vp = vx::platform;

namespace {

[[noreturn]] void raise(int error) {
    throw std::runtime_error(std::to_string(error) + ": " + vp::errorText(error));
}

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string streamName(const QString& name) {
    return name.toUtf8().toStdString();
}

// Failures that mean "there is nothing to open", not "it is there but cannot be read".
bool nothingToOpen(int error) {
    switch (error) {
        case ENODATA:
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case ELOOP:
        case ENOTSUP:
        case ENAMETOOLONG:
            return true;
        default:
            return false;
    }
}

}  // namespace

TADSObjectArray TMpuADS::DataStreamNames() const {
    const std::string path = nativePath(FFilename);
    std::vector<vp::NamedStream> streams;
    int error = 0;
    if (!vp::listNamedStreams(path, streams, &error)) raise(error);
    TADSObjectArray result;
    for (const vp::NamedStream& stream : streams) {
        if (stream.size == 0) continue;
        TADSObject object;
        object.StreamName =
            QLatin1Char(':') +
            QString::fromUtf8(stream.name.data(), static_cast<qsizetype>(stream.name.size()));
        object.StreamSize = static_cast<int64_t>(stream.size);
        std::string value;
        // A stream removed or changed meanwhile keeps its listed size and what could be read.
        if (vp::readNamedStream(path, stream.name, value))
            std::memcpy(object.StreamContents.data(), value.data(),
                        std::min(value.size(), object.StreamContents.size()));
        result.push_back(std::move(object));
    }
    return result;
}

QString TMpuADS::ReadDataStream(const QString& StreamName, int64_t StreamSize) const {
    // The listed name carries the ":" that joins it to the file's path.
    if (!StreamName.startsWith(QLatin1Char(':')) || StreamName.size() < 2) return QString();
    std::string value;
    int error = 0;
    if (!vp::readNamedStream(nativePath(FFilename), streamName(StreamName.mid(1)), value, &error)) {
        if (nothingToOpen(error)) return QString();
        raise(error);
    }
    const size_t bytes =
        std::min<size_t>(value.size(), static_cast<size_t>(std::max<int64_t>(StreamSize, 0)));
    QString text;
    text.reserve(static_cast<qsizetype>(bytes / 2));
    for (size_t i = 0; i + 1 < bytes; i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<uint8_t>(value[i]) |
                                                (static_cast<uint8_t>(value[i + 1]) << 8))));
    return text;
}

void TMpuADS::WriteDataStream(const QString& StreamName, const QString& Text) const {
    QByteArray value;
    value.reserve(Text.size() * 2);
    for (const QChar c : Text) {
        value.append(static_cast<char>(c.unicode() & 0xFF));
        value.append(static_cast<char>(c.unicode() >> 8));
    }
    WriteValue(StreamName, value);
}

void TMpuADS::WriteBinaryStream(const QString& StreamName, const QString& Source) const {
    vp::UniqueFd fd(::open(QFile::encodeName(Source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0) raise(errno);
    if (S_ISDIR(st.st_mode)) raise(EISDIR);
    if (!S_ISREG(st.st_mode)) raise(EINVAL);
    // Larger than any stream can be: refused before a byte is read.
    if (st.st_size > XATTR_SIZE_MAX) raise(E2BIG);
    // Read to the end, whatever the size said: the file may change meanwhile.
    QByteArray value(XATTR_SIZE_MAX + 1, '\0');
    qsizetype done = 0;
    while (done < value.size()) {
        const ssize_t n =
            ::read(fd.get(), value.data() + done, static_cast<size_t>(value.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raise(errno);
        if (n == 0) break;
        done += n;
    }
    if (done > XATTR_SIZE_MAX) raise(E2BIG);
    value.resize(done);
    WriteValue(StreamName, value);
}

void TMpuADS::DeleteDataStream(const QString& StreamName) const {
    if (StreamName.isEmpty()) raise(EINVAL);
    int error = 0;
    if (!vp::removeNamedStream(nativePath(FFilename), streamName(StreamName), &error)) raise(error);
}

void TMpuADS::WriteValue(const QString& StreamName, const QByteArray& Value) const {
    if (StreamName.isEmpty()) raise(EINVAL);
    if (Value.size() > XATTR_SIZE_MAX) raise(E2BIG);
    int error = 0;
    if (!vp::writeNamedStream(nativePath(FFilename), streamName(StreamName), Value.constData(),
                              static_cast<size_t>(Value.size()), &error))
        raise(error);
}

}  // namespace vx::filetools
