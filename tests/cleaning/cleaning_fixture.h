#pragma once
// What the cleaning tests share: an engine with every channel recorded, plug-in files written
// into the sandbox and registry values of the test's own store.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/registry.h"
#include "cleaning/magic_cleaner.h"
#include "tests/support/sandbox.h"

namespace vxtest {

struct RecordedEngine {
    std::unique_ptr<vx::cleaning::TMagicCleaner> engine = std::make_unique<vx::cleaning::TMagicCleaner>();
    QStringList logs, errors, traces, protectedItems;
    QList<std::pair<QString, bool>> indicatorEvents;

    RecordedEngine() {
        auto& e = *engine;
        e.OnLog = [this](const QString& t) { logs << t; };
        e.OnError = [this](const QString& t) {
            errors << t;
            return true;
        };
        e.OnTrace = [this](const QString& t) { traces << t; };
        e.OnIsProtectedItem = [this](const QString& t) { protectedItems << t; };
        e.OnIndicatorChecked = [this](const QString& n, bool f) { indicatorEvents.append({n, f}); };
    }
    vx::cleaning::TMagicCleaner* operator->() { return engine.get(); }
    vx::cleaning::TMagicCleaner& operator*() { return *engine; }
    bool anyError(const QString& part) const {
        for (const QString& e : errors)
            if (e.contains(part)) return true;
        return false;
    }
    bool anyTrace(const QString& part) const {
        for (const QString& t : traces)
            if (t.contains(part)) return true;
        return false;
    }
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// A plug-in file in the sandbox's temp folder; its path.
inline QString writePlugin(const std::string& name, const std::string& text) {
    return q(Sandbox::current().writeFile("plugins/" + name, text));
}

inline void setUserString(const QString& key, const QString& name, const QString& value) {
    vx::base::TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
}

inline void setUserDword(const QString& key, const QString& name, int value) {
    vx::base::TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger(name, value);
}

// The plug-ins the program ships, in the source tree.
inline std::string shippedPluginFolder() {
    const char* source = std::getenv("VX_SOURCE_DIR");
    return std::string(source ? source : ".") + "/resources/Plugins";
}

}  // namespace vxtest
