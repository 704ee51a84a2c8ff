// The manual (README.md and docs/) names files, commands, task commands, options and start switches
// in backticks. Each such name must be one the code still has: a name that stayed in the manual
// after the code lost it sends the reader to something that is not there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string_view>
#include <utility>
#include <vector>

namespace {

QString sourceRoot() { return qEnvironmentVariable("VX_SOURCE_DIR"); }

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ---- the code the names are looked up in ----

// Every text file of the checkout that is code, build or data of the programs (the manual itself,
// other Markdown and the build trees are not), and the paths of all files, so that a program or
// file named after its source file counts. Tests count only where they make something a reader
// runs: the fuzz harnesses and the build files.
class TSourceText {
public:
    explicit TSourceText(const QString& root) : root_(root) {
        addFolder(QString());
        lower_ = text_.toLower();
    }

    const QString& root() const { return root_; }
    // The literal where it stands whole: not the front or the tail of a longer name
    // ("wipezone.mask" is not in "wipezone.masks").
    bool contains(const QString& literal) const { return containsWhole(text_, literal); }
    bool matches(const QRegularExpression& pattern) const { return pattern.match(text_).hasMatch(); }
    // A switch as the code spells it in a string, in any case: "-HIDE", "--clear-swap", "/s";
    // a switch with a value also by the bare name the command-line reader is given ("elev" of
    // "-elev=").
    // Program: only in the sources of that program when it is one of ours.
    bool hasSwitch(const QString& name, bool withValue, const QString& Program = QString()) const {
        const QString n = name.toLower();
        QString program = programFolder(Program);
        QString text;
        if (program.isEmpty()) {
            text = lower_;
        } else {
            for (const auto& [rel, content] : files_)
                if (rel.startsWith(program)) text += content.toLower() + QLatin1Char('\n');
        }
        for (const char* lead : {"\"-", "\"--", "\"/", "\""}) {
            if (!withValue && lead == std::string_view("\"")) continue;
            for (const char* tail : {"\"", "="})
                if (text.contains(QLatin1String(lead) + n + QLatin1String(tail))) return true;
        }
        return false;
    }

    // The folder (with a trailing "/") of the main source file of a program the build makes;
    // empty for any other name.
    QString programFolder(const QString& Program) const {
        if (Program.isEmpty()) return {};
        const QRegularExpression target(
            QStringLiteral("add_executable\\(%1\\s+(\\S+)").arg(QRegularExpression::escape(Program)));
        for (const auto& [rel, content] : files_) {
            if (!rel.endsWith(QLatin1String("CMakeLists.txt"))) continue;
            const auto m = target.match(content);
            if (!m.hasMatch()) continue;
            const QString main = QFileInfo(rel).path() + QLatin1Char('/') + m.captured(1);
            return QFileInfo(main).path() + QLatin1Char('/');
        }
        return {};
    }

    static bool containsWhole(const QString& text, const QString& literal) {
        auto word = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
        for (qsizetype at = text.indexOf(literal); at >= 0; at = text.indexOf(literal, at + 1)) {
            const qsizetype end = at + literal.size();
            const bool frontFree = !word(literal.front()) || at == 0 || !word(text[at - 1]);
            const bool tailFree = !word(literal.back()) || end >= text.size() || !word(text[end]);
            if (frontFree && tailFree) return true;
        }
        return false;
    }

private:
    // The build trees are left out as folders, not file by file: they hold many gigabytes.
    void addFolder(const QString& rel) {
        const QDir dir(rel.isEmpty() ? root_ : root_ + QLatin1Char('/') + rel);
        const QString prefix = rel.isEmpty() ? QString() : rel + QLatin1Char('/');
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            const QString path = prefix + entry.fileName();
            text_ += path + QLatin1Char('\n');
            if (!countsAsCode(path) || entry.size() > 2 * 1024 * 1024) continue;
            const QString content = readText(entry.filePath());
            files_.push_back({path, content});
            text_ += content + QLatin1Char('\n');
        }
        for (const QString& sub :
             dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
            const QString path = prefix + sub;
            if (path == QLatin1String(".git") || path == QLatin1String("out") || path == QLatin1String("docs"))
                continue;
            addFolder(path);
        }
    }

    static bool countsAsCode(const QString& rel) {
        if (rel.endsWith(QLatin1String(".md"))) return false;
        if (rel.startsWith(QLatin1String("tests/")))
            return rel.startsWith(QLatin1String("tests/fuzz/")) || rel.endsWith(QLatin1String("CMakeLists.txt"));
        static const QRegularExpression binary(
            QStringLiteral("\\.(png|ico|bin|iso|zip|db|gz|xz|img|svgz)$"));
        return !binary.match(rel).hasMatch();
    }

    QString root_;
    QString text_;
    QString lower_;
    std::vector<std::pair<QString, QString>> files_;  // path in the checkout, text
};

// ---- the names the manual gives ----

struct TSpan {
    QString file;
    int line;
    QString text;
};

// The inline code spans of a Markdown text. Code blocks (fenced or indented by four blanks) are
// command lines to copy, not names, and are left out; a span may run over a line break.
QList<TSpan> CodeSpans(const QString& file, const QString& text) {
    QList<TSpan> spans;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString paragraph;
    int paragraphLine = 0;
    QList<int> lineStarts;  // offset in paragraph of each of its lines
    bool fenced = false;
    auto flush = [&] {
        for (qsizetype pos = 0;;) {
            const qsizetype open = paragraph.indexOf(QLatin1Char('`'), pos);
            if (open < 0) break;
            qsizetype ticks = 1;
            while (open + ticks < paragraph.size() && paragraph[open + ticks] == QLatin1Char('`')) ++ticks;
            const QString fence(ticks, QLatin1Char('`'));
            const qsizetype close = paragraph.indexOf(fence, open + ticks);
            if (close < 0) break;
            int line = paragraphLine;
            for (int i = 0; i < lineStarts.size() && lineStarts[i] <= open; ++i) line = paragraphLine + i;
            spans.push_back({file, line, paragraph.mid(open + ticks, close - open - ticks).simplified()});
            pos = close + ticks;
        }
        paragraph.clear();
        lineStarts.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            flush();
            fenced = !fenced;
            continue;
        }
        if (fenced || line.startsWith(QLatin1String("    ")) || line.trimmed().isEmpty()) {
            flush();
            continue;
        }
        if (paragraph.isEmpty()) paragraphLine = i + 1;
        lineStarts << int(paragraph.size());
        paragraph += line + QLatin1Char('\n');
    }
    flush();
    return spans;
}

// ---- one name against the code ----

constexpr QChar kHole(0x1);  // a placeholder of the manual: "<name>", "*"

bool hasHole(const QString& s) { return s.contains(kHole); }

// A text with holes as a pattern: each hole stands for any run of characters within one string.
QRegularExpression holePattern(const QString& s) {
    QString pattern;
    for (const QString& piece : s.split(kHole)) {
        if (!pattern.isEmpty() || s.startsWith(kHole)) pattern += QStringLiteral("[^\\s\"]*");
        pattern += QRegularExpression::escape(piece);
    }
    return QRegularExpression(pattern);
}

bool named(const TSourceText& src, const QString& s) {
    if (s.isEmpty() || s == QString(kHole)) return true;
    return hasHole(s) ? src.matches(holePattern(s)) : src.contains(s);
}

QString trimPunctuation(QString word) {
    static const QString around = QStringLiteral("[](),;\"'");
    while (!word.isEmpty() && around.contains(word.front())) word.remove(0, 1);
    while (!word.isEmpty() && around.contains(word.back())) word.chop(1);
    return word;
}

// The folders the checkout holds at its top: a path starting with one names a file of the
// checkout, or a build product of that folder.
bool isCheckoutPath(const TSourceText& src, const QString& path) {
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    return !first.isEmpty() && !hasHole(first) && QFileInfo(src.root() + QLatin1Char('/') + first).isDir();
}

bool existsInCheckout(const QString& folder, const QStringList& parts) {
    if (parts.isEmpty()) return true;
    const QString part = parts.first();
    const QStringList rest = parts.mid(1);
    if (!hasHole(part)) {
        const QString path = folder + QLatin1Char('/') + part;
        return QFileInfo::exists(path) && (rest.isEmpty() || existsInCheckout(path, rest));
    }
    QString wildcard = part;
    wildcard.replace(kHole, QLatin1Char('*'));
    for (const QString& entry : QDir(folder).entryList({wildcard}, QDir::AllEntries | QDir::NoDotAndDotDot))
        if (rest.isEmpty() || existsInCheckout(folder + QLatin1Char('/') + entry, rest)) return true;
    return false;
}

QString checkPath(const TSourceText& src, QString path) {
    if (path.startsWith(QLatin1String("out/"))) path = path.section(QLatin1Char('/'), 2);  // out/<preset>/
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (isCheckoutPath(src, path)) {
        if (existsInCheckout(src.root(), parts)) return {};
        // A program or library the folder's build makes.
        const QStringList folder = parts.mid(0, parts.size() - 1);
        if (existsInCheckout(src.root(), folder) && named(src, parts.last())) return {};
        return QStringLiteral("no such file in the checkout");
    }
    // A place of the system or the user: the variables it is built on, and its own name.
    for (const QString& part : std::as_const(parts))
        if (part.startsWith(QLatin1Char('$')) && !named(src, part.mid(1)))
            return QStringLiteral("the code reads no variable %1").arg(part.mid(1));
    while (!parts.isEmpty() && (parts.last() == QString(kHole) || parts.last() == QLatin1String("...") ||
                                parts.last().startsWith(QLatin1Char('$')) || parts.last() == QLatin1String("~")))
        parts.removeLast();
    if (parts.isEmpty()) return {};
    const QString name = parts.last();
    if (named(src, name)) return {};
    // A file name the code puts together from two strings, its stem and its extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && !hasHole(name) && src.contains(QLatin1Char('"') + name.left(dot) + QLatin1Char('"')) &&
        src.contains(QLatin1Char('"') + name.mid(dot) + QLatin1Char('"')))
        return {};
    return QStringLiteral("the code names no %1").arg(QString(name).replace(kHole, QLatin1Char('*')));
}

QString checkSwitch(const TSourceText& src, const QString& word, const QString& program) {
    // A definition given to cmake: -DNAME=value.
    static const QRegularExpression define(QStringLiteral("^-D([A-Z][A-Z0-9_]*)="));
    if (const auto m = define.match(word); m.hasMatch())
        return named(src, m.captured(1)) ? QString() : QStringLiteral("no build option %1").arg(m.captured(1));
    QString name = word;
    while (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    const bool withValue = name.contains(QLatin1Char('='));
    name = name.section(QLatin1Char('='), 0, 0);
    if (name.isEmpty() || hasHole(name)) return {};
    if (src.hasSwitch(name, withValue, program)) return {};
    return program.isEmpty() || src.programFolder(program).isEmpty()
               ? QStringLiteral("no program reads the switch %1").arg(word)
               : QStringLiteral("%1 reads no switch %2").arg(program, word);
}

// Program: the program of the command line the word stands in, if any.
QString checkWord(const TSourceText& src, const QString& raw, const QString& program = QString()) {
    const QString word = trimPunctuation(raw);
    if (word.isEmpty() || word == QString(kHole) || word == QLatin1String("...")) return {};
    static const QRegularExpression shortSlashSwitch(QStringLiteral("^/[A-Za-z]{1,8}$"));
    if (word.startsWith(QLatin1Char('-')) || (shortSlashSwitch.match(word).hasMatch() && word.size() <= 3))
        return checkSwitch(src, word, program);
    static const QRegularExpression fileName(QStringLiteral("\\.[A-Za-z][A-Za-z0-9]*$"));
    if (word.contains(QLatin1Char('/')) || word.startsWith(QLatin1Char('$')) || word.startsWith(QLatin1Char('~')) ||
        (word.startsWith(QLatin1Char('.')) && word.size() > 1) || fileName.match(word).hasMatch())
        return checkPath(src, word);
    if (word.contains(QLatin1Char('='))) {
        for (const QString& side : word.split(QLatin1Char('='), Qt::SkipEmptyParts))
            if (QString why = checkWord(src, side); !why.isEmpty()) return why;
        return {};
    }
    return named(src, word) ? QString() : QStringLiteral("the code names no %1").arg(QString(word).replace(kHole, QLatin1Char('*')));
}

// "./test", "./run --headless", "./build install [<prefix>]": a program of the checkout's top,
// and every word after it one that program knows.
QString checkRootCommand(const TSourceText& src, const QStringList& words) {
    const QString program = src.root() + QLatin1Char('/') + words.first().mid(2);
    if (!QFileInfo(program).isFile() || !QFileInfo(program).isExecutable())
        return QStringLiteral("no command %1 in the checkout").arg(words.first());
    const QString script = readText(program);
    for (const QString& raw : words.mid(1)) {
        const QString word = trimPunctuation(raw);
        if (word.isEmpty() || hasHole(word)) continue;
        const QRegularExpression whole(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(word)));
        if (!whole.match(script).hasMatch()) return QStringLiteral("%1 knows no %2").arg(words.first(), word);
    }
    return {};
}

// Empty when the code has what the span names; otherwise why not.
QString CheckName(const TSourceText& src, const QString& span) {
    QString text = span;
    text.replace(QLatin1String("\\|"), QLatin1String("|"));
    static const QRegularExpression placeholder(QStringLiteral("<[^<>]*>"));
    text.replace(placeholder, QString(kHole));
    text.replace(QLatin1Char('*'), kHole);
    text = text.simplified();
    if (text.isEmpty()) return {};
    // The name as the code writes it, whole.
    if (!hasHole(text) && !text.startsWith(QLatin1String("./")) && src.contains(text)) return {};
    const QStringList words = text.split(QRegularExpression(QStringLiteral("[\\s|]+")), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        if (words[i].startsWith(QLatin1String("./"))) return checkRootCommand(src, words.mid(i));
        if (QString why = checkWord(src, words[i], i > 0 ? words[0] : QString()); !why.isEmpty()) return why;
    }
    return {};
}

const TSourceText& Source() {
    static const TSourceText source(sourceRoot());
    return source;
}

QStringList ManualFiles() {
    QStringList files{QStringLiteral("README.md")};
    for (const QString& name : QDir(sourceRoot() + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")}, QDir::Files))
        files << QStringLiteral("docs/") + name;
    return files;
}

TEST(Manual, EveryNameInBackticksIsOneTheCodeHas) {
    ASSERT_FALSE(sourceRoot().isEmpty()) << "VX_SOURCE_DIR names the checkout";
    const QStringList files = ManualFiles();
    ASSERT_GT(files.size(), 1) << "docs/ holds the manual";
    int checked = 0;
    for (const QString& file : files) {
        const QString text = readText(sourceRoot() + QLatin1Char('/') + file);
        ASSERT_FALSE(text.isEmpty()) << file.toStdString();
        for (const TSpan& span : CodeSpans(file, text)) {
            ++checked;
            const QString why = CheckName(Source(), span.text);
            EXPECT_TRUE(why.isEmpty()) << span.file.toStdString() << ":" << span.line << ": `"
                                       << span.text.toStdString() << "`: " << why.toStdString();
        }
    }
    EXPECT_GT(checked, 100) << "the spans were found";
}

// The check itself: what it must refuse and what it must let pass, against this checkout.
TEST(Manual, TheCheckRefusesNamesTheCodeDoesNotHave) {
    const struct {
        const char* span;
        bool exists;
    } cases[] = {
        // files and folders
        {"Rirozere.ini", true},
        {"Rirozere.inx", false},
        {"$XDG_DATA_HOME/VXQuillmark/", true},
        {"$XDG_DATA_HOME/VXQuilmark/", false},
        {"$VELLUMTREX_NO_SUCH_DIR/x", false},
        {"Jobtender8.ini", true},  // put together from stem and extension
        {"Jobtender9.ini", false},
        {"VXS<n>.tmp", true},
        {".Trash-<uid>", true},
        {"tests/fuzz/corpus/<name>/", true},
        {"tests/fuzz/corpus/no_such_harness/", false},
        {"out/default/bench/zone_hook/vx_zone_hook_bench", true},
        {"out/default/bench/zone_hook/vx_zone_hook_bench2", false},
        // commands of the checkout
        {"./test", true},
        {"./tset", false},
        {"./run --headless", true},
        {"./run --headles", false},
        {"./build install [<prefix>]", true},
        // start switches and options
        {"-HIDE", true},
        {"-HIDEX", false},
        {"-elev=<action>", true},
        {"Quillmark --clear-swap", true},
        {"Quillmark --clear-swap-now", false},
        {"Quarantine /s", true},
        {"Jobopener8 -r", true},
        {"Jobopener8 -x", false},  // a switch of another program is not this one's
        {"wipezone.masks", true},
        {"wipezone.mask", false},
        {"SecureFileWL.txt", false},
        {"cmake -DVX_UPDATE_PUBLIC_KEY=<64 hex digits>", true},
        {"cmake -DVX_NO_SUCH_OPTION=1", false},
        // task commands and keys
        {"Freispeicher \\| <drive>", true},
        {"Freispeicherr | <drive>", false},
        {"VELLUMTREX_DRIVE_<letter>", true},
        {"VELLUMTREX_DRIVES_<letter>", false},
    };
    for (const auto& c : cases) {
        const QString why = CheckName(Source(), QString::fromUtf8(c.span));
        EXPECT_EQ(why.isEmpty(), c.exists) << c.span << ": " << why.toStdString();
    }
}

TEST(Manual, SpansAreTakenFromTextNotFromCodeBlocks) {
    const QString text = QStringLiteral(
        "Start `./run`, then\n`-HIDE` and a span over a `line\nbreak`.\n\n"
        "    ./not-a-span `inside`\n\n```\n`fenced`\n```\n| table | `A \\| B` |\n");
    QStringList found;
    QList<int> lines;
    for (const TSpan& span : CodeSpans(QStringLiteral("x.md"), text)) {
        found << span.text;
        lines << span.line;
    }
    EXPECT_EQ(found, (QStringList{"./run", "-HIDE", "line break", "A \\| B"}));
    EXPECT_EQ(lines, (QList<int>{1, 2, 2, 10}));
}

}  // namespace
