#pragma once
// The question before a protected file of the Top-100 list is shredded: "JA", "Ja alle", "NEIN",
// "Nein alle" (results 100 to 103), with the instruction and the expanded text of the file's kind.
#include <QString>

#include <cstdint>

class QWidget;

namespace vx::filetools {

enum : int { tdrYes = 100, tdrYesAll = 101, tdrNo = 102, tdrNoAll = 103 };

struct TProtectedFileQuestion {
    uint8_t Kind = 0;  // of ClassifyProtectedFile: 1 system file, 2 driver, 3 drive root, 4 important folder
    QString FileName;
    QString Instruction;   // "Möchten Sie %s %s wirklich löschen?"
    QString ExpandedText;  // shown under "Weitere Informationen..."
};

TProtectedFileQuestion ProtectedFileQuestion(uint8_t Kind, const QString& FileName);

// The task dialog, modal; tdrNo when it is closed without a choice.
int AskProtectedFileDialog(QWidget* Parent, const TProtectedFileQuestion& Question);

}  // namespace vx::filetools
