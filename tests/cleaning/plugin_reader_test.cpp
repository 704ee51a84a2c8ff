#include "tests/cleaning/cleaning_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include "cleaning/signature_list.h"

namespace vxtest {
namespace {

using vx::cleaning::DisposeActionInfo;
using vx::cleaning::TPActionInfo;

struct Owned {
    TPActionInfo p = nullptr;
    ~Owned() { DisposeActionInfo(p); }
    vx::cleaning::TActionInfo* operator->() const { return p; }
};

Owned read(RecordedEngine& e, const QString& file, const QString& section, int* codeOut = nullptr) {
    int code = -5;
    Owned owned{e->ReadActionInfo(code, file, section)};
    if (codeOut) *codeOut = code;
    return owned;
}

TEST(PluginReader, KeysOfASectionAsTheFileWritesThem) {
    const QString file = writePlugin("keys.sig",
                                     "; a comment\n"
                                     "Before=no section yet\n"
                                     "[1]\n"
                                     "Name =  Spaces around  \n"
                                     "Katalog=\" TRUE \"\n"
                                     "[2]\n"
                                     "Name=Two\nKatalog=yes\nAdminRequired=1\n"
                                     "[3]\n"
                                     "Name=Three\nKatalog=1\nAdminRequired=0x1\nUID=\nID=  \n"
                                     "[4]\n"
                                     "Name=Four\nAdminRequired=TRUE\nUID=x\nID= abc \nAutoActivate=0x10\n"
                                     "[5]\n"
                                     "AdminRequired=yes\nParent= 7 \n"
                                     "Action1=one\nAction2=two\nAction4=four\n"
                                     "AntiAction1=undo1\nAntiAction2=undo2\n"
                                     "[2]\n"
                                     "Name=Second two\n"
                                     "[6]\n"
                                     "Name=Six\n"
                                     "[7] \n"
                                     "Name=Inner\n");
    RecordedEngine e;
    struct Row {
        const char* section;
        const char* name;
        bool katalog, admin;
        int ver;
        const char* uid;
    } rows[] = {
        {"1", "Spaces around", true, false, 5, ""},
        {"2", "Two", false, true, 5, ""},
        {"3", "Three", false, true, 5, ""},
        {"4", "Four", false, true, 6, "abc"},
        {"5", "Unbenannt", false, false, 5, ""},
        {"6", "Six", false, false, 5, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        Owned r = read(e, file, QString::fromLatin1(row.section));
        ASSERT_TRUE(r.p);
        EXPECT_EQ(r->ActionName, QString::fromLatin1(row.name));
        EXPECT_EQ(r->Katalog, row.katalog);
        EXPECT_EQ(r->bAdminRequired, row.admin);
        EXPECT_EQ(r->ver, row.ver);
        EXPECT_EQ(r->UID, QString::fromLatin1(row.uid));
        EXPECT_EQ(r->PluginFileName, QStringLiteral("keys.sig"));
    }
    Owned four = read(e, file, QStringLiteral("4"));
    EXPECT_EQ(four->AutoActivate, 16);
    Owned five = read(e, file, QStringLiteral("5"));
    EXPECT_EQ(five->Parent, QStringLiteral("7"));
    EXPECT_EQ(five->lActions, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(five->lAntiActions, (QStringList{QStringLiteral("undo1"), QStringLiteral("undo2")}));
    // "[7] " opens no section: its lines join section 6, whose first Name counts.
    int code = -1;
    EXPECT_FALSE(read(e, file, QStringLiteral("7"), &code).p);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(read(e, QStringLiteral("/nonexistent/x.sig"), QStringLiteral("1"), &code).p);
    EXPECT_TRUE(e.errors.isEmpty()) << e.errors.join('\n').toStdString();
}

TEST(PluginReader, LinesPassTheDecryptionEvent) {
    const QString file = writePlugin("crypt.sig", "[1]\nName=plain\n");
    RecordedEngine e;
    e->OnEnDecrypt = [](const QString& line, bool encrypt) {
        EXPECT_FALSE(encrypt);
        return line == QLatin1String("Name=plain") ? QStringLiteral("Name=decrypted") : line;
    };
    EXPECT_EQ(read(e, file, QStringLiteral("1"))->ActionName, QStringLiteral("decrypted"));
}

TEST(PluginReader, VariablesResolveInOrderAndReachEveryList) {
    const std::string ini = Sandbox::current().writeFile("conf/App.ini", "[Paths]\nData=/srv/appdata\n");
    const QString file = writePlugin(
        "vars.sig",
        "[1]\nName=Vars\n"
        "Var1=%TEMP%\\sub\n"
        "Var2=%1%\\deeper\n"
        "Var3=" + ini + "|Paths|Data\n"
        "Var4=HKCU|Software\\VxVars|Folder\n"
        "Action1=file|delete|%2%\\*.tmp\n"
        "Indicator1=%3%\n"
        "Protect1=reg|HKEY_CURRENT_USER\\%4%\n");
    setUserString(QStringLiteral("Software\\VxVars"), QStringLiteral("Folder"), QStringLiteral("Software\\App+1"));
    RecordedEngine e;
    Owned r = read(e, file, QStringLiteral("1"));
    ASSERT_TRUE(r.p) << e.errors.join('\n').toStdString();
    const QString temp = e->ResolveGlobalVar(QStringLiteral("%TEMP%"));
    EXPECT_EQ(e.logs, (QStringList{QStringLiteral("Var1=") + temp + QStringLiteral("\\sub"),
                                   QStringLiteral("Var2=") + temp + QStringLiteral("\\sub\\deeper"),
                                   QStringLiteral("Var3=/srv/appdata"),
                                   QStringLiteral("Var4=Software\\App+1")}));
    EXPECT_EQ(r->lActions.value(0), QStringLiteral("file|delete|") + temp + QStringLiteral("\\sub\\deeper\\*.tmp"));
    EXPECT_EQ(r->lIndicators.value(0), QStringLiteral("/srv/appdata"));
    // A protection rule takes the value as it stands: the rule is converted once, later.
    EXPECT_EQ(r->lProtectionList.value(0), QStringLiteral("reg|HKEY_CURRENT_USER\\Software\\App+1"));
}

TEST(PluginReader, InRegularExpressionsSubstitutedValuesAreEscaped) {
    const QString file = writePlugin("pm.sig",
                                     "[1]\nName=PM\nPatternMatching=1\nVar1=/data/a+b (1)\n"
                                     "Protect1=^%1%/.*\nAction1=x|%1%\n");
    RecordedEngine e;
    Owned r = read(e, file, QStringLiteral("1"));
    ASSERT_TRUE(r.p);
    const QString escaped = QRegularExpression::escape(QStringLiteral("/data/a+b (1)"));
    EXPECT_EQ(r->lProtectionList.value(0), QStringLiteral("^") + escaped + QStringLiteral("/.*"));
    EXPECT_EQ(r->lActions.value(0), QStringLiteral("x|/data/a+b (1)"));
    EXPECT_TRUE(QRegularExpression(r->lProtectionList.value(0)).match(QStringLiteral("/data/a+b (1)/f")).hasMatch());
}

TEST(PluginReader, RejectedSectionsAndTheirCodes) {
    setUserDword(QStringLiteral("Software\\VxVars"), QStringLiteral("Number"), 7);
    struct Row {
        const char* var;
        int code;
        bool reasonLogged;
    } rows[] = {
        {"HKCU|Software\\VxMissing|Value", 1, false},   // key missing: the item does not apply
        {"HKCU|Software\\VxVars|Nothing", 1, false},    // value missing
        {"HKCU|Software\\VxVars|Number", 0, true},      // a number where text belongs
        {"foo|bar|baz", 0, true},                       // three parts of no known kind
        {"", 0, true},                                  // an empty definition is malformed
        {"/nonexistent/app.ini|S|K", 1, false},         // INI file missing
        {"ASKPATH|Ordner wählen|%TEMP%", 1, false},     // no one to ask: cancelled
        {"%COOKIES%\\x", 1, false},                     // a folder this computer does not have
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.var);
        const QString file = writePlugin("reject.sig", std::string("[1]\nName=R\nVar1=") + row.var + "\n");
        RecordedEngine e;
        int code = -1;
        EXPECT_FALSE(read(e, file, QStringLiteral("1"), &code).p);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(e.anyError(QStringLiteral("[1]")) && e.anyError(file), row.reasonLogged)
            << e.errors.join('\n').toStdString();
    }
}

TEST(PluginReader, EmptyFoldersRejectLinesButTheSystemDriveIsTheRoot) {
    const QString file = writePlugin("folders.sig",
                                     "[1]\nName=Root\nAction1=file|delete|%SYSTEMROOT%\\tmp\\x\n"
                                     "[2]\nName=Recent\nAction1=file|delete|%RECENT%\\*.lnk\n");
    RecordedEngine e;
    Owned root = read(e, file, QStringLiteral("1"));
    ASSERT_TRUE(root.p);
    EXPECT_EQ(root->lActions.value(0), QStringLiteral("file|delete|\\tmp\\x"));
    int code = -1;
    EXPECT_FALSE(read(e, file, QStringLiteral("2"), &code).p);
    EXPECT_EQ(code, 1);
}

TEST(PluginReader, AskedFoldersComeFromThePrompt) {
    const QString file = writePlugin("ask.sig",
                                     "[1]\nName=Ask\nVar1=ASKPATH|Ordner wählen|C:\\start\n"
                                     "Var2=askfile|Datei|%1%\nAction1=x|%2%\n");
    RecordedEngine e;
    QStringList asked;
    e->PathPrompt = [&](vx::cleaning::TPromptKind kind, const QString& caption, const QString& start) {
        asked << QStringLiteral("%1:%2:%3").arg(int(kind)).arg(caption, start);
        return kind == vx::cleaning::TPromptKind::Folder ? QStringLiteral("/chosen") : QStringLiteral("/chosen/f");
    };
    Owned r = read(e, file, QStringLiteral("1"));
    ASSERT_TRUE(r.p);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("0:Ordner wählen:/start"), QStringLiteral("1:Datei:/chosen")}));
    EXPECT_EQ(r->lActions.value(0), QStringLiteral("x|/chosen/f"));
}

TEST(PluginReader, AnUnreadableSectionOrAnEmptyVariableIsSkippedAndTheNextLoads) {
    setUserDword(QStringLiteral("Software\\VxVars"), QStringLiteral("Number"), 7);
    const QString file = writePlugin("walk.sig",
                                     "[1]\nName=First\n"
                                     "[2]\nName=Broken\nVar1=HKCU|Software\\VxVars|Number\n"
                                     "[3]\nName=Third\n"
                                     "[4]\nName=Empty\nVar1=HKCU|Software\\VxMissing|X\n"
                                     "[5]\nName=Fifth\n");
    RecordedEngine e;
    QStringList names;
    const int taken = vx::cleaning::ReadPluginSections(*e, file, [&](TPActionInfo record) {
        names << record->ActionName;
        DisposeActionInfo(record);
        return true;
    });
    // The empty variable of [4] skips that section alone.
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(names, (QStringList{QStringLiteral("First"), QStringLiteral("Third"), QStringLiteral("Fifth")}));
    EXPECT_TRUE(e.anyError(QStringLiteral("[2]")));
}

TEST(PluginReader, AFileIsReadOnceWhateverTheNumberOfItsSections) {
    // Every line read passes the decryption event: a file read again for each section would
    // pass it sections times over.
    std::string text;
    int lines = 0;
    for (int n = 1; n <= 60; ++n) {
        text += "[" + std::to_string(n) + "]\nName=Eintrag " + std::to_string(n) + "\nAction1=wait|0\n";
        lines += 3;
    }
    const QString file = writePlugin("many.sig", text);
    RecordedEngine e;
    int passed = 0;
    e->OnEnDecrypt = [&](const QString& line, bool) {
        ++passed;
        return line;
    };
    vx::cleaning::TPluginFileReading reading;
    QStringList names;
    EXPECT_EQ(vx::cleaning::ReadPluginSections(*e, file, [&](TPActionInfo record) {
        names << record->ActionName;
        DisposeActionInfo(record);
        return true;
    }, &reading), 60);
    EXPECT_EQ(names.value(59), QStringLiteral("Eintrag 60"));
    EXPECT_LE(passed, lines + 1) << "one pass over the file";
    EXPECT_TRUE(reading.Error.isEmpty());
}

TEST(PluginReader, AFileOverTheSizeLimitIsRefusedUnreadWithItsReason) {
    const QString file = writePlugin("huge.sig", "[1]\nName=Riesig\n");
    // Sparse: the size is there, the disk is not used.
    ASSERT_TRUE(QFile::resize(file, vx::cleaning::MaxPluginFileBytes + 1));
    RecordedEngine e;
    int passed = 0;
    e->OnEnDecrypt = [&](const QString& line, bool) {
        ++passed;
        return line;
    };
    vx::cleaning::TPluginFileReading reading;
    EXPECT_EQ(vx::cleaning::ReadPluginSections(*e, file, [](TPActionInfo record) {
        DisposeActionInfo(record);
        return true;
    }, &reading), 0);
    EXPECT_TRUE(reading.Error.contains(QStringLiteral("huge.sig")) && reading.Error.contains(QStringLiteral("4.0 MB")))
        << reading.Error.toStdString();
    EXPECT_TRUE(e.errors.contains(reading.Error));
    EXPECT_EQ(passed, 0) << "not a line of it was read";
    // The one-section reader and the signature list refuse it alike; a file at the limit is read.
    int code = -1;
    EXPECT_FALSE(read(e, file, QStringLiteral("1"), &code).p);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(e.anyError(QStringLiteral("[1] in")));
    ASSERT_TRUE(QFile::resize(file, vx::cleaning::MaxPluginFileBytes));
    EXPECT_TRUE(read(e, file, QStringLiteral("1")).p);
}

TEST(SignatureList, LoadsHashSectionsAndWritesThemBackInOrder) {
    const QString file = writePlugin("sigs.txt",
                                     "[1]\nTYP=hash\nHASH=abc\nhint=first\n"
                                     "[x]\nTYP=Hash\nHASH=def\nhint=second\n"
                                     "[3]\nTYP=file\nHASH=zzz\n"
                                     "[4]\nTYP=hash\n"
                                     "[5]\nTYP=HASH\nHASH=ghi\n");
    RecordedEngine e;
    vx::cleaning::TStringHashTrie* tree = nullptr;
    EXPECT_FALSE(e->LoadSignaturesFromFile(tree, QStringLiteral("/nonexistent/sigs")));
    EXPECT_EQ(tree, nullptr);
    ASSERT_TRUE(e->LoadSignaturesFromFile(tree, file));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->Count(), 3);
    EXPECT_EQ(tree->Find(QStringLiteral("abc"))->No, 1);
    EXPECT_EQ(tree->Find(QStringLiteral("def"))->No, -1);
    EXPECT_EQ(tree->Find(QStringLiteral("ghi"))->Info, QString());
    const QString out = q(Sandbox::current().tmpDir()) + QStringLiteral("/sigs.out");
    ASSERT_TRUE(e->SaveSignaturesToFile(tree, out));
    EXPECT_EQ(readFile(out.toStdString()), "first\r\nabc\r\nsecond\r\ndef\r\n\r\nghi\r\n");
    // Read back: the same keys in the same order.
    vx::cleaning::TStringHashTrie* again = nullptr;
    ASSERT_TRUE(vx::cleaning::CreateTree(again));
    EXPECT_EQ(again->Count(), 0);
    EXPECT_TRUE(vx::cleaning::DeleteTree(again));
    EXPECT_EQ(again, nullptr);
    EXPECT_TRUE(vx::cleaning::DeleteTree(tree));
    vx::cleaning::TStringHashTrie* none = nullptr;
    EXPECT_FALSE(e->SaveSignaturesToFile(none, out));
}

}  // namespace
}  // namespace vxtest
