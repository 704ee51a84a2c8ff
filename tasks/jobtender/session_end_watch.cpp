#include "tasks/jobtender/session_end_watch.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vx::tasks {

namespace {

// The handler may only write a byte; the main thread reads it.
int signalPair[2] = {-1, -1};

void onTerminationSignal(int Signo) {
    const char byte = char(Signo);
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(signalPair[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

}  // namespace

TSessionEndWatch::TSessionEndWatch(QObject* Parent) : QObject(Parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { emit sessionEnding(false); });
    if (signalPair[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0)
        return;
    ::fcntl(signalPair[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPair[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TSessionEndWatch::onSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kSignals) ::sigaction(signo, &action, nullptr);
}

TSessionEndWatch::~TSessionEndWatch() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signo : kSignals) ::sigaction(signo, &action, nullptr);
}

void TSessionEndWatch::onSignal() {
    char byte = 0;
    if (::read(signalPair[0], &byte, 1) == 1) emit sessionEnding(true);
}

}  // namespace vx::tasks
