// The baseline of the start-up benchmark: a Qt program that shows one empty main window of the
// main program's size and waits to be ended.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
