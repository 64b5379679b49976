// virelle-render: the diagrams of the window program, written to files (or to
// standard output) from the command line. Same settings, same reading and
// range rules, same builders, painting and writing; no window.

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <QCommandLineParser>

#include "export/file_store.h"
#include "memory/heap_pages.h"
#include "render_cli/arguments.h"
#include "render_cli/figure_writer.h"
#include "render_cli/help.h"
#include "render_cli/jobs.h"
#include "render_cli/options.h"
#include "render_cli/request.h"
#include "version.h"

using namespace virelle;
using namespace virelle::cli;

namespace {

// Once the files are written and the messages out, nothing is left to do:
// taking down the application, its fonts and its caches only adds to the
// wait, so the process ends at once.
[[noreturn]] void leave(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    hold_standard_streams();
    exporting::guard_writes_against_signals();
    virelle::memory::start_heap_on_huge_page();
    QCommandLineParser parser;
    add_options(parser);
    const bool parsed = parser.parse(cli::argument_texts(argc, argv));
    if (parser.isSet(QStringLiteral("help"))) {
        std::cout << help_text();
        return kExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::cout << "virelle-render " << kVersion << '\n';
        return kExitOk;
    }
    if (!parsed)
        return refuse(parse_failure(parser));
    if (auto refusal = repeated_option(parser))
        return refuse(*refusal);
    if (parser.isSet(QStringLiteral("jobs")))
        leave(run_jobs(parser, argv[0]));
    if (parser.isSet(QStringLiteral("parallel")))
        return refuse({kExitUsage, "--parallel goes with --jobs (it runs the jobs of a jobs file at once)"});

    const auto request = read_request(parser);
    if (const auto* refusal = std::get_if<Refusal>(&request))
        return refuse(*refusal);
    FigureWriter writer(argv[0]);
    if (const auto failure = writer.write(std::get<Request>(request)))
        leave(refuse(*failure));
    leave(kExitOk);
}
