#pragma once
// Where the browser counters (cleaning/browser_watch.h) get their windows from.
//  - TX11WindowSource: the X session's managed windows (the root window's _NET_CLIENT_LIST);
//    without a window manager the root window's mapped children. WM_CLASS gives instance and
//    class, _NET_WM_NAME (else WM_NAME) the title.
//  - TProcessWindowSource: where no X session can be listed (no DISPLAY, or a Wayland session,
//    whose own windows X does not see), one window per running process of a browser program of
//    the user, named so that its browser's counter takes it.
#include <memory>
#include <string>

#include "cleaning/browser_watch.h"

namespace vx::app {

using vx::cleaning::IWindowSource;
using vx::cleaning::TTopWindow;

class TX11WindowSource : public IWindowSource {
public:
    // Display ":N"; empty: $DISPLAY. Connects at once and again after the server went away.
    explicit TX11WindowSource(const std::string& Display = {});
    ~TX11WindowSource() override;
    TX11WindowSource(const TX11WindowSource&) = delete;
    TX11WindowSource& operator=(const TX11WindowSource&) = delete;

    bool Connected() const;
    std::vector<TTopWindow> TopLevelWindows() override;

private:
    struct Connection;
    bool connect();
    std::string display_;
    std::unique_ptr<Connection> conn_;
};

class TProcessWindowSource : public IWindowSource {
public:
    std::vector<TTopWindow> TopLevelWindows() override;
};

// X where this session's windows can be listed through it, else the processes.
std::unique_ptr<IWindowSource> DefaultWindowSource();

}  // namespace vx::app
