#pragma once
// The general error handling of the main program: an exception that leaves a handler of an event
// (a click, a timer, a key) is caught where the application delivers the event, reported through
// the handler the main window installs, and the program runs on.
#include <QApplication>
#include <QString>

#include <functional>
#include <stdexcept>

namespace vx::app {

// The exception the logbook's test command raises.
class ECoMyException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TExceptionHandler = std::function<void(const QString& Text)>;
// Who hears of an exception that left a handler (the main window: logbook and error box).
void SetExceptionHandler(TExceptionHandler Handler);
// Reports a caught exception's text to the installed handler (stderr while none is installed).
void ReportHandlerException(const QString& Text);

// The application object of the main program.
class TQuillmarkApplication : public QApplication {
public:
    TQuillmarkApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vx::app
