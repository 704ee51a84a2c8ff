#include "filetools/scan_masks.h"

#include <QChar>

namespace vx::filetools {

namespace {

char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

bool inSet(const TMultiMask::Token& set, char32_t c) {
    const char32_t lower = QChar::toLower(c), upper = QChar::toUpper(c);
    for (const auto& [low, high] : set.ranges) {
        if ((c >= low && c <= high) ||
            (lower >= QChar::toLower(low) && lower <= QChar::toLower(high)) ||
            (upper >= QChar::toUpper(low) && upper <= QChar::toUpper(high)))
            return !set.negate;
    }
    return set.negate;
}

bool matchOne(const TMultiMask::Token& token, char32_t c) {
    switch (token.kind) {
        case TMultiMask::Token::AnyChar:
            return true;
        case TMultiMask::Token::Set:
            return inSet(token, c);
        default:
            return token.ch == fold(c);
    }
}

QString trimBlanksRight(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

}  // namespace

TMultiMask::TMultiMask(const QString& Mask) : FText(Mask) {
    FEverything = Mask == QLatin1String("*.*");
    const std::u32string text = Mask.toStdU32String();
    for (size_t i = 0; i < text.size(); ++i) {
        Token token;
        const char32_t c = text[i];
        if (c == U'*') {
            // A run of stars is one star; it keeps the matching below linear in its backtracking.
            if (!FMask.empty() && FMask.back().kind == Token::AnyRun) continue;
            token.kind = Token::AnyRun;
        } else if (c == U'?') {
            token.kind = Token::AnyChar;
        } else if (c == U'[') {
            const size_t open = i;
            token.kind = Token::Set;
            ++i;
            if (i < text.size() && text[i] == U'!') {
                token.negate = true;
                ++i;
            }
            while (i < text.size() && text[i] != U']') {
                if (i + 2 < text.size() && text[i + 1] == U'-' && text[i + 2] != U']') {
                    token.ranges.emplace_back(text[i], text[i + 2]);
                    i += 3;
                } else {
                    token.ranges.emplace_back(text[i], text[i]);
                    ++i;
                }
            }
            if (i >= text.size())
                throw EMaskException(QStringLiteral("„%1“ ist keine gültige Maske: die Klammer an "
                                                    "Stelle %2 wird nicht geschlossen")
                                         .arg(Mask)
                                         .arg(open + 1)
                                         .toStdString());
        } else {
            token.ch = fold(c);
        }
        FMask.push_back(std::move(token));
    }
}

bool TMultiMask::Matches(const QString& Name) const {
    if (FEverything) return true;
    const std::u32string name = Name.toStdU32String();
    // Wildcard matching with one backtrack point: the last star and where it began to swallow.
    size_t n = 0, m = 0, starMask = std::u32string::npos, starName = 0;
    while (n < name.size()) {
        if (m < FMask.size() && FMask[m].kind == Token::AnyRun) {
            starMask = m++;
            starName = n;
        } else if (m < FMask.size() && matchOne(FMask[m], name[n])) {
            ++m;
            ++n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < FMask.size() && FMask[m].kind == Token::AnyRun) ++m;
    return m == FMask.size();
}

void SplitMasks(TMultiMasks& Masks, const QString& Text) {
    QString current;
    auto finish = [&] {
        current = trimBlanksRight(current);
        if (!current.isEmpty()) Masks.emplace_back(current);
        current.clear();
    };
    for (const QChar c : Text) {
        if (c == QLatin1Char(';')) {
            finish();
        } else if (c == QLatin1Char(' ') && current.isEmpty()) {
            continue;  // blanks before a mask
        } else {
            current.append(c);
        }
    }
    finish();
}

bool MatchesMasks(const TMultiMasks& Masks, const QString& Name) {
    for (const TMultiMask& mask : Masks)
        if (mask.Matches(Name)) return true;
    return false;
}

QString JoinPath(const QString& Folder, const QString& Name) {
    if (Folder.isEmpty()) return Name;
    if (Folder.endsWith(QLatin1Char('/'))) return Folder + Name;
    return Folder + QLatin1Char('/') + Name;
}

}  // namespace vx::filetools
