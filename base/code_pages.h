#pragma once
// The two single-byte code pages the suite's files and disk names use: Windows-1252 ("ANSI": log,
// INI and registry text files written by the original programs) and code page 850 ("OEM": short
// names in FAT directory entries). Qt 6 brings neither, so the tables live here.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vx::base {

enum class CodePage { Ansi1252, Oem850 };

// Bytes to text; every byte has a character (the five holes of 1252 map to the C1 controls of
// the same value, so they survive a round trip).
QString decodeCodePage(CodePage page, QByteArrayView bytes);

// Text to bytes; a character (or a surrogate pair) the page cannot hold becomes one '?'.
QByteArray encodeCodePage(CodePage page, QStringView text);

// Whether every character of text has a byte in the page (no '?' would be substituted).
bool canEncodeCodePage(CodePage page, QStringView text);

inline QString fromAnsi(QByteArrayView bytes) { return decodeCodePage(CodePage::Ansi1252, bytes); }
inline QByteArray toAnsi(QStringView text) { return encodeCodePage(CodePage::Ansi1252, text); }
inline QString fromOem(QByteArrayView bytes) { return decodeCodePage(CodePage::Oem850, bytes); }
inline QByteArray toOem(QStringView text) { return encodeCodePage(CodePage::Oem850, text); }

}  // namespace vx::base
