#include <QApplication>

#include "qt_test_main.h"

int main(int argc, char** argv)
{
    virelle::testing::prepare_headless();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    qInstallMessageHandler(virelle::testing::fail_on_qt_warning);
    return RUN_ALL_TESTS();
}
