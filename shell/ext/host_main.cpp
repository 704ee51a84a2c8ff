// VXShredderShellHost: the program the file managers' actions call with a command offset and the
// selected paths ("--verb N -- paths...", or "--verb N --uris -- file-URIs..."). It runs the
// command through the registered extension and shows its messages in the suite's message dialog.
#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/yes_no_dlg.h"
#include "shell/ext/shell_host.h"

namespace {

std::unique_ptr<QApplication> g_app;
int g_argc = 1;
char g_name[] = "VXShredderShellHost";
char* g_argv[] = {g_name, nullptr};

void showMessage(void*, const char* text, const char* caption, uint32_t) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    // Without a desktop session (a test, a terminal) the message stays on the error output.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return;
    if (!g_app) g_app = std::make_unique<QApplication>(g_argc, g_argv);
    vx::ui::TfmYesNoDlg dialog;
    dialog.setWindowTitle(QString::fromUtf8(caption));
    dialog.ShowUserMessage(QString::fromUtf8(caption),
                           vx::ui::EscapeHtmlText(QString::fromUtf8(text))
                               .replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                           vx::ui::tIconName::inError, vx::ui::dbOK, false);
    dialog.ShowModal();
}

}  // namespace

int main(int argc, char** argv) {
    long verb = -1;
    std::vector<std::string> paths;
    bool pathsOnly = false;
    bool uris = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!pathsOnly && arg == "--uris") {
            uris = true;
        } else if (!pathsOnly && arg == "--verb" && i + 1 < argc) {
            char* end = nullptr;
            verb = std::strtol(argv[++i], &end, 10);
            if (!end || *end) verb = -1;
        } else if (!pathsOnly && arg == "--") {
            pathsOnly = true;
        } else {
            paths.push_back(arg);
        }
    }
    if (uris) {
        // Only a file of this computer can be wiped; one that is not refuses the whole command.
        for (std::string& item : paths) {
            std::string path;
            if (!vx::shell::PathFromFileUri(item, path)) {
                const std::string text =
                    "Nur Dateien dieses Computers können sicher gelöscht werden:\n" + item;
                showMessage(nullptr, text.c_str(), "Fehler", 0);
                return 1;
            }
            item = path;
        }
    }
    vx::shell::InvokeWindow window;
    window.messageBox = showMessage;
    if (verb < 0) {
        showMessage(nullptr, "Aufruf: VXShredderShellHost --verb N [--uris] -- Pfade...", "Fehler", 0);
        return 2;
    }
    std::string error;
    const vx::shell::HRESULT hr =
        vx::shell::RunShellCommand(static_cast<uint32_t>(verb), paths, &window, &error);
    if (vx::shell::FAILED(hr)) {
        if (!error.empty()) showMessage(nullptr, error.c_str(), "Fehler", 0);
        return 1;
    }
    return 0;
}
