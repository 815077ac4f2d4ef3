#include "Platform/CommandLine.h"
#include "Platform/HeadlessSession.h"
#include "Platform/MainWindow.h"

#include <QApplication>
#include <cstdlib>
#include <iostream>

int main(int argc, char **argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto commandLine = quorza::CommandLine::parse(arguments, error);
    if (!commandLine) {
        std::cerr << "quorza3d: " << error << "\n";
        return 2;
    }
    if (commandLine->showHelp) {
        std::cout << quorza::CommandLine::usage();
        return 0;
    }
    if (commandLine->showVersion) {
        std::cout << "quorza3d " << QZ_VERSION << "\n";
        return 0;
    }
    if (commandLine->headless)
        return quorza::HeadlessSession(commandLine->frames).run(std::cout);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorza 3D"));
    QApplication::setApplicationVersion(QStringLiteral(QZ_VERSION));
    quorza::MainWindow window;
    window.show();
    return application.exec();
}
