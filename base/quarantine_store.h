#pragma once
// The duplicate finder's quarantine: before duplicates are removed, copies of them go into a
// session folder below the quarantine root, named by the local time of the session
// ("dd-mm-yyyy  hh_mm_ss"), as "<i>.bin" with i the file's position in the list, together with
// the index "Overview.xml" that the quarantine viewer reads:
//   <VellumtrexShredder><ELEMENT ORIGINAL_NAME="<Base64 of the UTF-8 path>" NEW_NAME="<i>"/>...
// Everything is reached with no link followed; the session folder is private to its user (0700),
// a copy counts only once it is complete and synced, and the index is written whole or not at all.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vx::base {

// The session folder could not be made or its index not saved: nothing may be removed.
class EQuarantineError : public std::runtime_error {
  public:
    explicit EQuarantineError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// What the writer reports to the window; every member may stay empty.
struct QuarantineHooks {
    std::function<void(const QString& Text)> SetCurrentActionInfo;
    // A logbook entry with its image (13 saved, 12 error) and whether it carries a time stamp.
    std::function<void(const QString& Text, int Image, bool TimeStamp)> AddLogEntryEx;
    std::function<void()> ProcessPendingMessages;
    std::function<QDateTime()> Now;                        // default: the local time
    std::function<void(const QDateTime& Until)> WaitUntil;  // default: sleeps until then
};

// "dd-mm-yyyy  hh_mm_ss" (exactly 20 characters).
QString QuarantineSessionName(const QDateTime& Time);

// Base64 of the UTF-8 bytes, with a CR LF after every complete line of 76 characters.
QByteArray EncodeQuarantineName(const QString& Path);
// The reverse; every character outside the Base64 alphabet is skipped.
QString DecodeQuarantineName(const QString& Value);

// Copies Files into a new session below Root, from the last position to the first. On return
// Files holds the paths copied, plus those not reached when FbCancelDoQuarantine stopped the
// loop (it is cleared at the start). A second session within one second waits for the next
// second rather than writing into the first. Raises EQuarantineError, before any copy, when the
// session folder cannot be made (a missing root is not made here), and after the copies when the
// index cannot be saved; the session's copies are then overwritten and removed with their folder,
// and Files is as it was for a failed copy of each. Returns the session folder with its trailing "/".
QString WriteQuarantineSession(QStringList& Files, const QString& Root,
                               std::atomic<bool>& FbCancelDoQuarantine,
                               const QuarantineHooks& Hooks = {});

// One entry of a session's index, for the viewer.
struct QuarantineEntry {
    QString OriginalName;  // decoded full former path
    QString NewName;       // the number of the copy
    QString CopyPath;      // session folder, NEW_NAME, ".bin"
};

// Every child of the index's document element in document order (its name is not checked).
// False when the index is missing or not readable XML.
bool ReadQuarantineIndex(const QString& SessionFolder, std::vector<QuarantineEntry>& Entries);

}  // namespace vx::base
