/*
 * Turns the command line into an error, a help or version text, a headless run or the main window
 * with its event loop. One defaults object feeds the settings, tile, network, flight-data,
 * location and AR steps, so it is created before them. The location and AR steps then adjust the
 * map options that both the headless run and the window receive. Warnings travel through one
 * `message` string, printed to the error stream without stopping the start.
 */
#include "NetworkManager.h"
#include "Platform/ARSetting.h"
#include "Platform/CommandLine.h"
#include "Platform/FlightDataEndpoint.h"
#include "Platform/FrameReport.h"
#include "Platform/GPU/ShaderDiskCache.h"
#include "Platform/HeadlessSession.h"
#include "Platform/HeapPolicy.h"
#include "Platform/LaunchServices.h"
#include "Platform/LocationSetting.h"
#include "Platform/MainWindow.h"
#include "Platform/MapWidget.h"
#include "Platform/TileEndpoints.h"
#include "Platform/UserDefaults.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QSurfaceFormat>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {
// The engine draws with OpenGL ES 3.1; every context of the program shares that format.
void setDefaultSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(3, 1);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}
} // namespace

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

    // Timed from here, first thing.
    std::unique_ptr<quorza::FrameReport> frameReport;
    // Declared ahead of the window whose map it attaches to, so it is destroyed after that window.
    if (commandLine->frameReport)
        frameReport = std::make_unique<quorza::FrameReport>(*commandLine->frameReport, std::cout);

    std::string message;
    qz::disableShaderDiskCacheWhenDiskIsFull(message);
    if (!message.empty())
        std::cerr << "quorza3d: " << message << "\n";
    // Cleared so that a disk cache warning is not printed a second time by the check after the
    // tile endpoints are set up.
    message.clear();
    auto defaults = std::make_shared<qz::UserDefaults>(
        qz::UserDefaults::standardFilePath(quorza::TileEndpoints::APPLICATION_NAME));
    const auto crashReports = quorza::LaunchServices::start(*defaults, std::cerr);
    if (commandLine->skipTutorial)
        // For this run only: the settings file keeps it unshown.
        defaults->setVolatileValue(true, quorza::SettingsManager::HAS_SHOWN_USER_TUTORIAL_KEY);
    quorza::SettingsManager::configureShared(defaults);
    const auto endpoints = quorza::TileEndpoints::configure(*commandLine, defaults, message);
    if (!message.empty())
        std::cerr << "quorza3d: " << message << "\n";

    // The flight-data client writes the service's blocked flag where the engine's tile loading reads it.
    quorza::NetworkManager::configureShared(defaults, QZ_VERSION);
    message.clear();
    const auto feed =
        quorza::FlightDataEndpoint::configure(*commandLine, *defaults, endpoints.standin(), message);
    if (!message.empty())
        std::cerr << "quorza3d: " << message << "\n";

    qz::MapOptions mapOptions = endpoints.mapOptions();
    quorza::LocationSetting::apply(*commandLine, *defaults, mapOptions);
    quorza::ARSetting::apply(*commandLine, *defaults, mapOptions);

    // The headless run ends here, before any QApplication or window exists, and its result becomes
    // the exit status.
    if (commandLine->headless)
        return quorza::HeadlessSession(commandLine->frames, commandLine->output, mapOptions)
            .run(std::cout, std::cerr);

    // A context takes the default format when it is created, so this has to precede the window.
    setDefaultSurfaceFormat();
    // Qt needs the application object before the first widget; declared first, it also outlives
    // the window.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorza 3D"));
    QApplication::setApplicationVersion(QStringLiteral(QZ_VERSION));
    const quorza::HeapPolicy heapPolicy;
    // Without a feed base URL the window gets two empty strings, which stand for no feed and no
    // logos.
    quorza::MainWindow window(mapOptions, feed.baseURL().empty() ? std::string() : feed.apiURL(),
                              feed.baseURL());
    quorza::LaunchServices::announceCrashes(window, crashReports);
    if (frameReport && window.mapWidget())
        frameReport->attach(*window.mapWidget());
    if (quorza::LocationSetting::requested(*commandLine) && window.mapWidget())
        window.mapWidget()->setShowsUserLocationAtStart(true);
    window.show();
    return application.exec();
}
