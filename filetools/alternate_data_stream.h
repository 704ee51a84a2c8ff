#pragma once
// The named data streams of one file: listed with their sizes and first bytes, read as text,
// written from a text or a whole file, deleted. Streams are the "user." extended attributes of
// platform/streams (on an ntfs-3g volume the real NTFS named streams); a stream is named as the
// wiping library and WipeFileOfSize name it: "file:stream" (see SplitStreamPath), its name in
// UTF-8. A value beyond what the volume takes (64 KiB at most, about one block on ext4 for all
// of a file's streams together) is refused whole, never cut short.
//
// Every failure raises std::runtime_error with the text "%d: %s": the errno and the system's text.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vx::filetools {

struct TADSObject {
    QString StreamName;                        // ":" and the stream's name
    std::array<uint8_t, 12> StreamContents{};  // its first bytes; zero behind a shorter stream
    int64_t StreamSize = 0;
};
using TADSObjectArray = std::vector<TADSObject>;

class TMpuADS {
  public:
    explicit TMpuADS(const QString& Filename) : FFilename(Filename) {}

    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { FFilename = Value; }

    // The file's streams of one byte or more, in the order the file system lists them, each under
    // its real name; listed afresh on every call. Empty on a volume without named streams. Raises
    // when the file cannot be examined (missing, no access).
    TADSObjectArray DataStreamNames() const;
    // At most StreamSize bytes of the stream StreamName (given with its leading ":" as listed) as
    // UTF-16LE text. A stream or file that is not there gives the empty text and is not created;
    // raises when the stream exists but cannot be read.
    QString ReadDataStream(const QString& StreamName, int64_t StreamSize) const;
    // Sets the stream StreamName (without ":") to Text as UTF-16LE: the whole value is replaced,
    // so nothing of an older, longer value stays behind.
    void WriteDataStream(const QString& StreamName, const QString& Text) const;
    // Sets the stream StreamName to the contents of the file Source, replacing an existing one.
    void WriteBinaryStream(const QString& StreamName, const QString& Source) const;
    // Removes the stream StreamName (without ":"); raises when there is none.
    void DeleteDataStream(const QString& StreamName) const;

  private:
    void WriteValue(const QString& StreamName, const QByteArray& Value) const;

    QString FFilename;
};

}  // namespace vx::filetools
