#pragma once
// The jobs of a jobs file run by several processes at once, their outcomes
// reported in the order of their lines.
//
// Painting a figure is single-threaded, and Qt must never be forked once it
// has started. So the process that reads the lines never starts Qt: it forks
// workers (one when a job finds none free, up to the number asked for), hands
// each free worker the words of the next job and takes back its outcome. Each
// worker starts its own application off screen at its first job, as a run of
// one job does. What a worker writes to standard error while it runs a job
// (Qt's and the libraries' own warnings) comes through a pipe and is printed
// just before that job's message, so that standard error reads as a run in one process writes
// it. A worker that dies takes only its job with it: that job is reported
// with the cause, and a new worker takes the next one. When no worker can be
// had at all (no process or socket left), the jobs run in this process, one
// after the other.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace virelle::cli {

// The most workers --parallel takes.
inline constexpr int kMaxParallelJobs = 64;

// The workers when none are asked for: one for each processor this process
// may run on (its affinity, which taskset and containers narrow), 1 to
// kMaxParallelJobs.
int default_parallel_jobs();

// What became of one line: status 0 and no message when its file was written.
struct JobOutcome {
    int status = 0;
    std::string message;
};

class ParallelJobs {
public:
    // Runs in a worker: the words of a job to its outcome.
    using Work = std::function<JobOutcome(const std::vector<std::string>& words)>;
    // Runs here, in the order of the lines, for every line with a status or
    // a message.
    using Report = std::function<void(std::size_t line, const JobOutcome& outcome)>;

    // input: where the lines are read from, not read yet (it is made
    // unbuffered unless it is a regular file, so that waiting for a line can
    // also take the workers' outcomes). died_status: the status of a job
    // whose worker died.
    ParallelJobs(std::FILE* input, int workers, int died_status, Work work, Report report);
    ~ParallelJobs();
    ParallelJobs(const ParallelJobs&) = delete;
    ParallelJobs& operator=(const ParallelJobs&) = delete;

    // Before each line is read: takes the outcomes that come in while the
    // input has nothing to read.
    void wait_for_input();
    // A line refused as it was read: reported after the lines before it.
    void refused(std::size_t line, JobOutcome outcome);
    // A job: handed to a free worker, once there is one.
    void run(std::size_t line, const std::vector<std::string>& words);
    // After the last line: waits for every job and reports what is left.
    void finish();

private:
    struct Worker {
        pid_t pid = -1;
        int channel = -1; // a socket: jobs to the worker, outcomes back
        int errors = -1; // a pipe from its standard error, or -1
        std::size_t line = 0; // the job it runs; 0 when it is free
        std::string said; // what it wrote to standard error since its last outcome
    };
    struct Done {
        JobOutcome outcome;
        std::string errors; // written to standard error before the message
    };

    bool start_worker();
    [[noreturn]] void serve(int channel) noexcept;
    bool wait_for_workers(bool with_input);
    static void take_errors(Worker& w);
    void take_outcome(std::size_t index);
    void lose_worker(std::size_t index);
    void done(std::size_t line, Done what);
    void make_room();
    void end_workers();
    bool any_busy() const;

    std::FILE* input_;
    int input_fd_;
    std::size_t max_workers_;
    int died_status_;
    Work work_;
    Report report_;
    std::vector<Worker> workers_;
    bool may_fork_ = true; // false once a job has run here: Qt has started
    // The lines not yet reported, in order: a Done once its outcome is in.
    std::map<std::size_t, std::optional<Done>> waiting_;
};

} // namespace virelle::cli
