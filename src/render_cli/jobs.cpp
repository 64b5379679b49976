#include "render_cli/jobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <variant>
#include <vector>

#include <QCommandLineParser>

#include "render_cli/arguments.h"
#include "render_cli/figure_writer.h"
#include "render_cli/job_lines.h"
#include "render_cli/options.h"
#include "render_cli/parallel_jobs.h"
#include "render_cli/request.h"
#include "settings/printable_text.h"

namespace virelle::cli {

namespace {

constexpr const char* kStandardInput = "-";

// One line of a jobs file: its words read exactly as a command line's, with
// what only the command line may do refused.
std::variant<Request, Refusal> read_job(const std::vector<std::string>& words)
{
    QStringList args{QStringLiteral("virelle-render")};
    for (const std::string& word : words)
        args << cli::argument_text(word.c_str());
    QCommandLineParser parser;
    add_options(parser);
    if (!parser.parse(args))
        return parse_failure(parser);
    for (const char* option : {"jobs", "parallel", "help", "version"})
        if (parser.isSet(QString::fromLatin1(option)))
            return Refusal{kExitUsage, std::string("--") + option + " cannot be given in a job"};
    if (auto refusal = repeated_option(parser))
        return *refusal;
    auto request = read_request(parser);
    if (const auto* r = std::get_if<Request>(&request); r && r->output == kStandardOutput)
        return Refusal{kExitUsage, "-o -: a job writes to a file (on standard output the jobs' bytes would mix)"};
    return request;
}

} // namespace

// Many figures in one run: every line of the jobs file read, checked, drawn
// and written on its own, a bad one reported with its line number while the
// others go on. 2 when any job was refused (or the file could not be read),
// else 1 when any file could not be written. With more than one worker
// (--parallel) the jobs run in processes of their own, the lines still read
// here and the messages printed in their order.
int run_jobs(const QCommandLineParser& parser, char* program)
{
    const QStringList given = parser.optionNames();
    if (!parser.positionalArguments().isEmpty() || std::any_of(given.begin(), given.end(), [](const QString& name) {
            return name != QLatin1String("jobs") && name != QLatin1String("parallel");
        }))
        return refuse({kExitUsage,
                       "--jobs goes alone (or with --parallel): the system and the options of each job are on its "
                       "line"});
    int workers = cli::default_parallel_jobs();
    if (parser.isSet(QStringLiteral("parallel"))) {
        const auto n = bounded_int(argument_bytes(parser.value(QStringLiteral("parallel"))), 1, cli::kMaxParallelJobs);
        if (!n)
            return refuse(
                {kExitUsage, "--parallel needs a whole number from 1 to " + std::to_string(cli::kMaxParallelJobs)});
        workers = *n;
    }
    const std::string source = argument_bytes(parser.value(QStringLiteral("jobs")));
    if (source.empty())
        return refuse({kExitUsage, "--jobs needs a file, or - for standard input"});
    const bool from_stdin = source == kStandardInput;
    const std::string name = from_stdin ? "standard input" : source;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    if (!from_stdin) {
        file.reset(std::fopen(source.c_str(), "rbe"));
        // A folder opens, and fails only at the first read.
        struct stat st { };
        if (file && fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
            file.reset();
            errno = EISDIR;
        }
        if (!file)
            return refuse({kExitUsage, "cannot read the jobs file " + in_quotes(source) + ": " + std::strerror(errno)});
    }
    std::FILE* in = from_stdin ? stdin : file.get();

    FigureWriter writer(program);
    int status = kExitOk;
    const auto report = [&](std::size_t number, const Refusal& refusal) {
        // Escaped as every message: the file's name and its words are echoed.
        std::cerr << "virelle-render: " << printable(name + ":" + std::to_string(number) + ": " + refusal.message)
                  << '\n';
        status = std::max(status, refusal.status); // 2 over 1
    };
    const auto run_job = [&](const std::vector<std::string>& job) -> std::optional<Refusal> {
        const auto request = read_job(job);
        if (const auto* refusal = std::get_if<Refusal>(&request))
            return *refusal;
        return writer.write(std::get<Request>(request));
    };
    std::optional<cli::ParallelJobs> parallel;
    if (workers > 1)
        parallel.emplace(
            in, workers, kExitWriteFailed,
            [&](const std::vector<std::string>& job) {
                const auto failure = run_job(job);
                return failure ? cli::JobOutcome{failure->status, failure->message} : cli::JobOutcome{};
            },
            [&](std::size_t number, const cli::JobOutcome& outcome) {
                report(number, {outcome.status, outcome.message});
            });
    // A line refused as it is read waits for the jobs of the lines before it.
    const auto refuse_line = [&](std::size_t number, const Refusal& refusal) {
        if (parallel)
            parallel->refused(number, {refusal.status, refusal.message});
        else
            report(number, refusal);
    };
    std::string line;
    for (std::size_t number = 1;; ++number) {
        if (parallel)
            parallel->wait_for_input();
        const cli::LineRead read = cli::read_job_line(in, line);
        if (read == cli::LineRead::End)
            break;
        if (read == cli::LineRead::Failed) {
            refuse_line(number, {kExitUsage, std::string("cannot read the jobs file: ") + std::strerror(errno)});
            break;
        }
        if (read == cli::LineRead::NotText) {
            refuse_line(number, {kExitUsage, "a NUL byte: not a text file; nothing more of it is read"});
            break;
        }
        if (read == cli::LineRead::TooLong) {
            refuse_line(number,
                        {kExitUsage, "the line is longer than " + std::to_string(cli::kMaxJobLine / 1024) + " KiB"});
            continue;
        }
        // A byte-order mark that an editor put before the first line is not
        // part of its first word.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        const auto words = cli::split_words(line);
        if (const auto* error = std::get_if<std::string>(&words)) {
            refuse_line(number, {kExitUsage, *error});
            continue;
        }
        const auto& job = std::get<std::vector<std::string>>(words);
        if (job.empty())
            continue; // blank or a comment
        if (parallel)
            parallel->run(number, job);
        else if (const auto failure = run_job(job))
            report(number, *failure);
    }
    if (parallel)
        parallel->finish();
    return status;
}

} // namespace virelle::cli
