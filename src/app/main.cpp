#include <iostream>
#include <sys/stat.h>

#include <QApplication>

#include "app/command_line.h"
#include "app/desktop_conventions.h"
#include "app/licence.h"
#include "app/platform_start.h"
#include "app/retry_loop.h"
#include "app/timing_probe.h"
#include "export/file_store.h"
#include "form/app_icon.h"
#include "memory/heap_pages.h"
#include "plot/painting_thread.h"
#include "settings/diagram_settings.h"

namespace {

// virelle-render beside the program, when it is there.
std::string render_path()
{
    const auto dir = virelle::program_directory();
    if (!dir)
        return {};
    const std::string path = *dir + "virelle-render";
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    virelle::timing::start();
    virelle::exporting::guard_writes_against_signals();
    virelle::memory::start_heap_on_huge_page();
    // --help and --version open no window and need no licence notice.
    const virelle::CommandLine command_line = virelle::read_command_line(argc, argv);
    if (command_line.action == virelle::CommandLine::Action::Help) {
        std::cout << virelle::help_text(render_path());
        return 0;
    }
    if (command_line.action == virelle::CommandLine::Action::Version) {
        std::cout << virelle::version_text();
        return 0;
    }

    // The notice comes first: when it cannot be read nothing is written to
    // standard output and no window opens.
    const auto licence = virelle::read_licence_beside_program();
    if (!licence.ok) {
        std::cerr << "virelle: " << licence.error << '\n';
        return 1;
    }
    std::cout << licence.text << '\n' << std::flush;
    std::cerr << virelle::ignored_note(command_line.ignored) << std::flush;

    // Qt sees the program's name only: its own options (-platform, -style,
    // ...) are not the program's; QT_QPA_PLATFORM still chooses the platform.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    // Without a window system to start, one line that says why and status 1,
    // not Qt's abort.
    virelle::PlatformStart platform;
    QApplication app(qt_argc, qt_argv);
    if (const auto failure = platform.finish()) {
        std::cerr << *failure << std::endl;
        return 1;
    }
    virelle::set_application_identity();
    // Widgets and figures are painted on this thread alone (no thread pool).
    virelle::plot::paint_on_this_thread();
    // Each window runs its own event loop; the one closing must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Dialogs and message boxes too carry the program's icon.
    QApplication::setWindowIcon(virelle::application_icon());

    virelle::DiagramSettings settings;
    virelle::DiagramSettings accepted;
    virelle::run_passes(settings, accepted);
    return 0;
}
