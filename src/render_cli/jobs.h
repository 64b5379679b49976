#pragma once
// Many figures in one run, from a jobs file.

class QCommandLineParser;

namespace virelle::cli {

// Many figures in one run: every line of the jobs file read, checked, drawn
// and written on its own, a bad one reported with its line number while the
// others go on. 2 when any job was refused (or the file could not be read),
// else 1 when any file could not be written. With more than one worker
// (--parallel) the jobs run in processes of their own, the lines still read
// here and the messages printed in their order.
int run_jobs(const QCommandLineParser& parser, char* program);

} // namespace virelle::cli
