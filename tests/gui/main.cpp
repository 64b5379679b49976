#include <QApplication>

#include "plot/painting_thread.h"
#include "qt_test_main.h"

int main(int argc, char** argv)
{
    virelle::testing::prepare_headless();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // As the program does: every paint stays on this thread.
    virelle::plot::paint_on_this_thread();
    qInstallMessageHandler(virelle::testing::fail_on_qt_warning);
    return RUN_ALL_TESTS();
}
