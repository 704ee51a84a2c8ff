#pragma once
// What the scanner's tests share: registry text imported into the sandbox's store, a probe that
// answers from a table of paths instead of the disk, and a display that shows nothing.
#include <QSet>
#include <QString>

#include "base/ex_registry.h"
#include "base/string_list.h"
#include "regscan/path_probe.h"
#include "regscan/scan_session.h"

namespace regscantest {

inline void importRegistry(const QString& text) {
    vx::base::TExRegistry r;
    vx::base::TStringList l;
    l.SetText(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + text);
    r.RegistryImportFromStringlist(l);
}

// Native paths that exist (files; a folder ends with "/"), compared ignoring case; the Windows
// folder is "/win/" and the system folder "/win/system32/".
class TableProbe : public vx::regscan::TPathProbe {
public:
    TableProbe() {
        windowsDir_ = QStringLiteral("/win/");
        systemDir_ = QStringLiteral("/win/system32/");
    }
    QSet<QString> files, folders;
    QString ExpandEnv(const QString& Text) override {
        QString t = Text;
        t.replace(QStringLiteral("%SystemRoot%"), QStringLiteral("/win"), Qt::CaseInsensitive);
        return t;
    }

protected:
    int Kind(const QString& Native) override {
        QString n = Native.toLower();
        while (n.size() > 1 && n.endsWith(QLatin1Char('/'))) n.chop(1);
        if (files.contains(n)) return 1;
        if (folders.contains(n)) return 2;
        return 0;
    }
    QStringList DefaultSearchFolders() const override {
        return {QStringLiteral("/win/system32"), QStringLiteral("/win"), QStringLiteral("/bin")};
    }
};

// A scan's display that shows nothing, for runs whose findings alone are looked at.
class NullDisplay : public vx::regscan::IScanDisplay {
public:
    void Log(const QString&, int, const QString&, bool, bool, int) override {}
    void PumpEvents() override {}
    void SetProgressPositions(double, double) override {}
    double OverallPosition() const override { return 0; }
    void ShowProgressTexts(const QString&, const QString&, const QString&) override {}
    QString RemainingTimeText(double) override { return {}; }
    void ShowScanInfoTexts(const QString&, const QString&, const QString&) override {}
    void OverallErrorsChanged(int) override {}
    void SelectCategoryRow(int) override {}
};

}  // namespace regscantest
