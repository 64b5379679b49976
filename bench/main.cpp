/*
 * Runs the registered benchmarks under one QGuiApplication, which Qt needs for painting text.
 */
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "plot/painting_thread.h"

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which reads the variable; a platform already set is
    // kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the programs do: every paint stays on this thread.
    virelle::plot::paint_on_this_thread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
