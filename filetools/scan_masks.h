#pragma once
// File-name masks of the scanner and of the pages that filter by masks: a ";"-separated list of
// wildcard masks ("*" any run, "?" one character, "[a-c]" / "[!x]" a set), compared without
// regard to case; a name matches the list when it matches any mask in it. Also the path join of
// the walks.
#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::filetools {

// A mask that cannot be compiled (a "[" that is never closed).
class EMaskException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One mask of a mask list, compiled when it is made (raises EMaskException).
class TMultiMask {
  public:
    explicit TMultiMask(const QString& Mask);
    const QString& Mask() const { return FText; }
    bool Matches(const QString& Name) const;

    struct Token {
        enum Kind { Literal, AnyChar, AnyRun, Set } kind = Literal;
        char32_t ch = 0;
        bool negate = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };

  private:
    QString FText;
    bool FEverything = false;  // "*.*": every name, also one without a dot
    std::vector<Token> FMask;
};

// The mask collection, in list order.
using TMultiMasks = std::vector<TMultiMask>;

// Appends one mask per mask of Text: ";" separates, blanks before and after a mask are dropped,
// empty segments add nothing. Raises EMaskException for a mask that cannot be compiled.
void SplitMasks(TMultiMasks& Masks, const QString& Text);
// Whether Name matches any mask of the list (an empty list matches nothing).
bool MatchesMasks(const TMultiMasks& Masks, const QString& Name);

// Name alone for an empty folder; joined directly when Folder ends with "/"; else with "/".
QString JoinPath(const QString& Folder, const QString& Name);

}  // namespace vx::filetools
