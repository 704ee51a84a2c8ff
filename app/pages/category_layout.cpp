#include "app/pages/category_layout.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::app {

namespace {

// Value kinds of the form-file format.
enum : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaSet = 11,
    vaCollection = 14,
    vaWString = 18,
    vaUTF8String = 20,
};

const char kOwnerPrefix[] = "fmMain.";

// ---- writing ----

class Writer {
  public:
    QByteArray data;
    void byte(quint8 b) { data.append(char(b)); }
    void shortString(const QByteArray& s) {
        byte(quint8(s.size()));
        data.append(s);
    }
    void name(const char* n) { shortString(QByteArray(n)); }
    void int32(qint32 v) {
        byte(vaInt32);
        for (int i = 0; i < 4; ++i) byte(quint8(quint32(v) >> (8 * i)));
    }
    void integer(qint32 v) {
        if (v >= -128 && v <= 127) {
            byte(vaInt8);
            byte(quint8(qint8(v)));
        } else if (v >= -32768 && v <= 32767) {
            byte(vaInt16);
            byte(quint8(quint16(v)));
            byte(quint8(quint16(v) >> 8));
        } else {
            int32(v);
        }
    }
    void ident(const QByteArray& v) {
        byte(vaIdent);
        shortString(v);
    }
    void boolean(bool v) { byte(v ? vaTrue : vaFalse); }
    void string(const QString& v) {
        bool ascii = v.size() <= 255;
        for (QChar c : v)
            if (c.unicode() > 0x7F) ascii = false;
        if (ascii) {
            byte(vaString);
            shortString(v.toLatin1());
            return;
        }
        const QByteArray utf8 = v.toUtf8();
        byte(vaUTF8String);
        const quint32 n = quint32(utf8.size());
        for (int i = 0; i < 4; ++i) byte(quint8(n >> (8 * i)));
        data.append(utf8);
    }
};

// ---- reading ----

struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
  public:
    explicit Reader(const QByteArray& d) : d_(d) {}
    bool atEnd() const { return pos_ >= d_.size(); }
    quint8 byte() {
        if (pos_ >= d_.size()) throw Damaged("Datei endet vorzeitig");
        return quint8(d_[pos_++]);
    }
    QByteArray bytes(quint32 n) {
        if (n > quint32(d_.size() - pos_)) throw Damaged("Länge über das Dateiende hinaus");
        QByteArray out = d_.mid(pos_, int(n));
        pos_ += int(n);
        return out;
    }
    quint32 uint32() {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) v |= quint32(byte()) << (8 * i);
        return v;
    }
    QByteArray shortString() { return bytes(byte()); }
    quint8 peek() const {
        if (pos_ >= d_.size()) throw Damaged("Datei endet vorzeitig");
        return quint8(d_[pos_]);
    }

    // One value of any kind the control writes; nested kinds other than sets and collections
    // are not part of the subset.
    void skipValue() {
        switch (byte()) {
        case vaInt8: bytes(1); return;
        case vaInt16: bytes(2); return;
        case vaInt32: bytes(4); return;
        case vaString:
        case vaIdent: shortString(); return;
        case vaFalse:
        case vaTrue: return;
        case vaUTF8String: bytes(uint32()); return;
        case vaWString: {
            const quint32 units = uint32();
            if (units > 0x7FFFFFFF / 2) throw Damaged("Länge über das Dateiende hinaus");
            bytes(units * 2);
            return;
        }
        case vaSet:
            for (int i = 0; i < 64; ++i)
                if (shortString().isEmpty()) return;
            throw Damaged("Menge zu groß");
        default: throw Damaged("unbekannte Wertart");
        }
    }
    qint32 integer() {
        switch (byte()) {
        case vaInt8: return qint8(byte());
        case vaInt16: {
            const quint16 lo = byte();
            return qint16(quint16(lo | (quint16(byte()) << 8)));
        }
        case vaInt32: return qint32(uint32());
        default: throw Damaged("Zahl erwartet");
        }
    }
    QString string() {
        switch (byte()) {
        case vaString: return QString::fromLatin1(shortString());
        case vaUTF8String: {
            const QByteArray b = bytes(uint32());
            return QString::fromUtf8(b);
        }
        case vaWString: {
            const quint32 units = uint32();
            if (units > 0x7FFFFFFF / 2) throw Damaged("Länge über das Dateiende hinaus");
            const QByteArray b = bytes(units * 2);
            QString s(int(units), Qt::Uninitialized);
            for (quint32 i = 0; i < units; ++i)
                s[int(i)] = QChar(quint16(quint8(b[int(2 * i)]) | (quint8(b[int(2 * i + 1)]) << 8)));
            return s;
        }
        default: throw Damaged("Text erwartet");
        }
    }
    bool boolean() {
        const quint8 kind = byte();
        if (kind == vaTrue) return true;
        if (kind == vaFalse) return false;
        throw Damaged("Wahrheitswert erwartet");
    }
    QByteArray ident() {
        if (byte() != vaIdent) throw Damaged("Bezeichner erwartet");
        return shortString();
    }

  private:
    const QByteArray& d_;
    int pos_ = 0;
};

// The control's own stored properties, read over as the control writes them.
const char* const kVisualProperties[] = {
    "AlignWithMargins", "Left", "Top", "Width", "Height", "Margins.Left", "Align",
    "BackgroundGradientColor", "ButtonFlow", "ButtonHeight", "ButtonOptions", "DoubleBuffered",
    "Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Style", "Images",
    "ParentDoubleBuffered", "RegularButtonColor", "SelectedButtonColor", "TabOrder",
};

bool isVisualProperty(const QByteArray& name) {
    for (const char* p : kVisualProperties)
        if (name == p) return true;
    return false;
}

bool isIdentifier(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (int i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '.'));
        if (!ok) return false;
    }
    return true;
}

QStringList readItems(Reader& r, int& total) {
    if (r.byte() != vaCollection) throw Damaged("Sammlung erwartet");
    QStringList items;
    while (r.peek() != vaNull) {
        if (r.byte() != vaList) throw Damaged("Eintrag erwartet");
        QString action;
        bool haveAction = false;
        for (QByteArray prop = r.shortString(); !prop.isEmpty(); prop = r.shortString()) {
            if (prop != "Action" || haveAction) throw Damaged("unbekannte Eigenschaft");
            QByteArray id = r.ident();
            if (id.startsWith(kOwnerPrefix)) id = id.mid(int(sizeof kOwnerPrefix) - 1);
            if (!isIdentifier(id)) throw Damaged("ungültiger Aktionsname");
            action = QString::fromLatin1(id);
            haveAction = true;
        }
        if (++total > kMaxCategoryItems) throw Damaged("zu viele Schaltflächen");
        if (haveAction) items << action;
    }
    r.byte();
    return items;
}

TCategoryLayout readCategories(Reader& r) {
    if (r.byte() != vaCollection) throw Damaged("Sammlung erwartet");
    TCategoryLayout layout;
    int total = 0;
    while (r.peek() != vaNull) {
        if (r.byte() != vaList) throw Damaged("Eintrag erwartet");
        if (layout.size() >= kMaxCategories) throw Damaged("zu viele Kategorien");
        TCategory category;
        unsigned seen = 0;
        for (QByteArray prop = r.shortString(); !prop.isEmpty(); prop = r.shortString()) {
            unsigned bit;
            if (prop == "Caption") {
                bit = 1;
                category.Caption = r.string();
            } else if (prop == "Color") {
                bit = 2;
                category.Color = quint32(r.integer()) & 0x00FFFFFF;
            } else if (prop == "Collapsed") {
                bit = 4;
                category.Collapsed = r.boolean();
            } else if (prop == "Items") {
                bit = 8;
                category.Items = readItems(r, total);
            } else {
                throw Damaged("unbekannte Eigenschaft");
            }
            if (seen & bit) throw Damaged("Eigenschaft doppelt");
            seen |= bit;
        }
        layout << category;
    }
    r.byte();
    return layout;
}

}  // namespace

quint32 ColorRefFromRgb(quint32 Rgb) {
    return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}
quint32 RgbFromColorRef(quint32 ColorRef) { return ColorRefFromRgb(ColorRef); }

TCategoryLayout DefaultCategoryLayout() {
    return {
        {QStringLiteral("Favoriten"), ColorRefFromRgb(0xEAEAFF), false,
         {"acGotoOnlineTraces", "acGotoPlugins", "acGotoSystemError", "acStartForensicTool"}},
        {QStringLiteral("Rirozere Funktionen"), ColorRefFromRgb(0xEAFFFF), true,
         {"acGotoDirectories", "acGotoDriveAnalyse", "acGotoDrives", "acGotoADSStream",
          "acGotoDuplicateFinder", "acGotoExplorer", "acGotoSecureDeletionZone"}},
        {QStringLiteral("System Werkzeuge"), ColorRefFromRgb(0xFFEAFF), true,
         {"acDatentraegerbereinigung", "acEingabeaufforderung", "acComputerSchutz",
          "acComputerVerwaltung", "acDatentraegerverwaltung", "acDienste", "acEnergieoptionen",
          "acFirewall", "acGeraetemanager", "acNotepad", "acProgrammeEntfernen", "acRegistryEditor",
          "acRemotehilfe", "acSchrittaufzeichnung", "acSnippingTool", "acSpeicherdiagnose",
          "acSysteminformation", "acSystemwiederherstellung"}},
    };
}

QByteArray WriteCategoryStream(const TCategoryLayout& Layout) {
    Writer w;
    w.data.append("TPF0", 4);
    w.name("TCategoryButtons");
    w.name("CategoryButtons1");
    w.name("AlignWithMargins"), w.boolean(true);
    w.name("Left"), w.integer(3);
    w.name("Top"), w.integer(62);
    w.name("Width"), w.integer(300);
    w.name("Height"), w.integer(560);
    w.name("Margins.Left"), w.integer(8);
    w.name("Align"), w.ident("alLeft");
    w.name("BackgroundGradientColor"), w.ident("clNone");
    w.name("ButtonFlow"), w.ident("cbfVertical");
    w.name("ButtonHeight"), w.integer(54);
    w.name("ButtonOptions");
    w.byte(vaSet);
    for (const char* option : {"boAllowReorder", "boFullSize", "boShowCaptions", "boBoldCaptions"})
        w.name(option);
    w.byte(0);
    w.name("Categories");
    w.byte(vaCollection);
    for (const TCategory& category : Layout) {
        w.byte(vaList);
        w.name("Caption"), w.string(category.Caption);
        w.name("Color"), w.integer(qint32(category.Color & 0x00FFFFFF));
        w.name("Collapsed"), w.boolean(category.Collapsed);
        w.name("Items");
        w.byte(vaCollection);
        for (const QString& action : category.Items) {
            w.byte(vaList);
            w.name("Action");
            w.ident(QByteArray(kOwnerPrefix) + action.toLatin1());
            w.byte(0);
        }
        w.byte(0);
        w.byte(0);
    }
    w.byte(0);
    w.name("DoubleBuffered"), w.boolean(true);
    w.name("Font.Charset"), w.ident("DEFAULT_CHARSET");
    w.name("Font.Color"), w.ident("clWindowText");
    w.name("Font.Height"), w.integer(-12);
    w.name("Font.Name"), w.string(QStringLiteral("Segoe UI"));
    w.name("Font.Style");
    w.byte(vaSet);
    w.name("fsBold");
    w.byte(0);
    w.name("Images"), w.ident("fmMain.ilImages24");
    w.name("ParentDoubleBuffered"), w.boolean(false);
    w.name("RegularButtonColor"), w.ident("clNone");
    w.name("SelectedButtonColor"), w.integer(15132390);
    w.name("TabOrder"), w.integer(0);
    w.byte(0);  // end of the property list
    w.byte(0);  // no children
    return w.data;
}

std::optional<TCategoryLayout> ReadCategoryStream(const QByteArray& Data, QString* Why) {
    try {
        if (Data.size() > kMaxCategoryFileSize) throw Damaged("Datei zu groß");
        Reader r(Data);
        if (r.bytes(4) != "TPF0") throw Damaged("keine Komponentendatei");
        if (r.shortString() != "TCategoryButtons" || r.shortString() != "CategoryButtons1")
            throw Damaged("andere Komponente");
        std::optional<TCategoryLayout> layout;
        for (QByteArray prop = r.shortString(); !prop.isEmpty(); prop = r.shortString()) {
            if (prop == "Categories") {
                if (layout) throw Damaged("Eigenschaft doppelt");
                layout = readCategories(r);
            } else if (isVisualProperty(prop)) {
                r.skipValue();
            } else {
                throw Damaged("unbekannte Eigenschaft");
            }
        }
        if (r.byte() != 0) throw Damaged("unerwartete Unterkomponenten");
        if (!r.atEnd()) throw Damaged("Daten nach dem Ende");
        if (!layout) throw Damaged("keine Kategorien");
        return layout;
    } catch (const Damaged& error) {
        if (Why) *Why = QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

std::optional<TCategoryLayout> LoadCategoryFile(const QString& FileName, QString* Why) {
    vx::platform::UniqueFd fd(
        vx::platform::openNoFollow(QFile::encodeName(FileName).toStdString(), O_RDONLY));
    if (!fd.ok()) {
        if (Why) *Why = QString::fromStdString(vx::platform::errorText(errno));
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCategoryFileSize) {
        if (Why) *Why = QStringLiteral("keine gewöhnliche Datei oder zu groß");
        return std::nullopt;
    }
    QByteArray data;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (Why) *Why = QString::fromStdString(vx::platform::errorText(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, int(n));
        if (data.size() > kMaxCategoryFileSize) {
            if (Why) *Why = QStringLiteral("Datei zu groß");
            return std::nullopt;
        }
    }
    return ReadCategoryStream(data, Why);
}

bool SaveCategoryFile(const QString& FileName, const TCategoryLayout& Layout) {
    const QByteArray data = WriteCategoryStream(Layout);
    return vx::platform::saveFile(QFile::encodeName(FileName).toStdString(), data.constData(),
                                  size_t(data.size())) == 0;
}

}  // namespace vx::app
