#include <iostream>

#include <QApplication>

#include "app/licence.h"
#include "app/retry_loop.h"
#include "settings/diagram_settings.h"

int main(int argc, char** argv)
{
    // The notice comes first: when it cannot be read nothing is written to
    // standard output and no window opens.
    const auto licence = virelle::read_licence_beside_program();
    if (!licence.ok) {
        std::cerr << "virelle: " << licence.error << '\n';
        return 1;
    }
    std::cout << licence.text << '\n' << std::flush;

    QApplication app(argc, argv);
    // Each window runs its own event loop; the one closing must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);

    virelle::DiagramSettings settings;
    virelle::DiagramSettings accepted;
    virelle::run_passes(settings, accepted);
    return 0;
}
