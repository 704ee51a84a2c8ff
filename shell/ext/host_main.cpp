// VXShredderShellHost: the program the file managers' actions call with a command offset and the
// selected paths ("--verb N -- paths...", or "--verb N --uris -- file-URIs..."). It runs the
// command through the registered extension and shows its messages in the suite's message dialog.
// "--register" and "--unregister" register the extension (and its actions) for the calling user.
#include <QApplication>
#include <QString>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/yes_no_dlg.h"
#include "shell/ext/shell_host.h"

namespace {

// The message boxes of one run. The application object is made with the first box and ended with
// this object, inside main: left to the destructors of statics it went after the parts of Qt it
// needs, and the host crashed on its way out after every box.
class MessageBoxes {
public:
    MessageBoxes(int argc, char** argv)
        : argc_(argc > 0 ? 1 : 0), argv_{argc > 0 ? argv[0] : nullptr, nullptr} {}
    ~MessageBoxes() = default;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    void show(const char* text, const char* caption) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        // Without a desktop session (a test, a terminal) the message stays on the error output.
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland)) return;
        if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
        vx::ui::TfmYesNoDlg dialog;
        dialog.setWindowTitle(QString::fromUtf8(caption));
        dialog.ShowUserMessage(QString::fromUtf8(caption),
                               vx::ui::EscapeHtmlText(QString::fromUtf8(text))
                                   .replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                               vx::ui::tIconName::inError, vx::ui::dbOK, false);
        dialog.ShowModal();
    }

    // The library's way to show a box: the context is this object.
    static void showFor(void* context, const char* text, const char* caption, uint32_t) {
        static_cast<MessageBoxes*>(context)->show(text, caption);
    }

private:
    // QApplication keeps references to these for its whole life.
    int argc_;
    char* argv_[2];
    std::unique_ptr<QApplication> app_;
};

// "--register" / "--unregister": loads the extension library (the one named, else the one beside
// this program) and calls its DllRegisterServer or DllUnregisterServer, as the main program does.
int registration(bool doRegister, const char* libraryArgument) {
    std::string library;
    if (libraryArgument) {
        library = libraryArgument;
    } else {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            std::fprintf(stderr, "Fehler: der eigene Programmordner ist unbekannt\n");
            return 1;
        }
        self[length] = '\0';
        const std::string program = self;
        library = program.substr(0, program.rfind('/')) + "/libVXShredderShellExt.so";
    }
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "Fehler: %s kann nicht geladen werden: %s\n", library.c_str(),
                     dlerror());
        return 1;
    }
    const char* name = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
    auto call = reinterpret_cast<vx::shell::DllRegisterServerFn>(dlsym(module, name));
    if (!call) {
        std::fprintf(stderr, "Fehler: %s hat kein %s\n", library.c_str(), name);
        return 1;
    }
    const vx::shell::HRESULT hr = call();
    if (vx::shell::FAILED(hr)) {
        std::fprintf(stderr, "Fehler: %s meldet 0x%08X\n", name, static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MessageBoxes boxes(argc, argv);
    if (argc >= 2 && argc <= 3) {
        const std::string first = argv[1];
        if (first == "--register" || first == "--unregister")
            return registration(first == "--register", argc == 3 ? argv[2] : nullptr);
    }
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
                boxes.show(text.c_str(), "Fehler");
                return 1;
            }
            item = path;
        }
    }
    vx::shell::InvokeWindow window;
    window.messageBox = &MessageBoxes::showFor;
    window.context = &boxes;
    if (verb < 0) {
        boxes.show("Aufruf: VXShredderShellHost --verb N [--uris] -- Pfade...\n"
                   "       VXShredderShellHost --register | --unregister [Bibliothek]", "Fehler");
        return 2;
    }
    std::string error;
    const vx::shell::HRESULT hr =
        vx::shell::RunShellCommand(static_cast<uint32_t>(verb), paths, &window, &error);
    if (vx::shell::FAILED(hr)) {
        if (!error.empty()) boxes.show(error.c_str(), "Fehler");
        return 1;
    }
    return 0;
}
