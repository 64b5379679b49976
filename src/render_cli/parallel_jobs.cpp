#include "render_cli/parallel_jobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace virelle::cli {

namespace {

// Lines read ahead of one still running, at most: their messages are held
// until it is done. Enough that a run of refused lines rarely keeps a free
// worker waiting; few enough that held messages (a line echoes up to 64 KiB)
// stay small.
constexpr std::size_t kMaxWaiting = 256;

struct JobHeader {
    std::uint64_t line;
    std::uint32_t size; // of the words that follow, each a uint32 length and its bytes
    std::uint32_t unused; // zero: no unset padding bytes on the socket
};

struct OutcomeHeader {
    std::uint64_t line;
    std::int32_t status;
    std::uint32_t message_size; // of the message that follows
};

// Whole records over a stream socket; MSG_NOSIGNAL: a peer that has died is
// an error to handle, not a SIGPIPE that ends this process.
bool send_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// False at the end of the stream (the peer gone) or on an error.
bool read_all(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

template <typename T>
void append(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string encode_words(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words) {
        append(out, static_cast<std::uint32_t>(w.size()));
        out += w;
    }
    return out;
}

std::optional<std::vector<std::string>> decode_words(const std::string& data)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < data.size()) {
        std::uint32_t size = 0;
        if (data.size() - at < sizeof size)
            return std::nullopt;
        std::memcpy(&size, data.data() + at, sizeof size);
        at += sizeof size;
        if (data.size() - at < size)
            return std::nullopt;
        words.push_back(data.substr(at, size));
        at += size;
    }
    return words;
}

// Why a worker ended, from its wait status.
std::string ending(std::optional<int> status)
{
    if (status && WIFSIGNALED(*status)) {
        const int sig = WTERMSIG(*status);
        const char* name = strsignal(sig);
        return "the worker process running this job was ended by signal " + std::to_string(sig) +
            (name ? std::string(" (") + name + ")" : std::string());
    }
    if (status && WIFEXITED(*status))
        return "the worker process running this job ended with status " + std::to_string(WEXITSTATUS(*status));
    return "the worker process running this job ended";
}

// Waits for a worker's end: its wait status.
std::optional<int> reap(pid_t pid)
{
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return std::nullopt;
    return status;
}

} // namespace

int default_parallel_jobs()
{
    long n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = CPU_COUNT(&set);
    if (n < 1)
        n = static_cast<long>(std::thread::hardware_concurrency());
    if (n < 1)
        n = sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int>(std::clamp<long>(n, 1, kMaxParallelJobs));
}

ParallelJobs::ParallelJobs(std::FILE* input, int workers, int died_status, Work work, Report report) :
    input_(input), input_fd_(fileno(input)), max_workers_(static_cast<std::size_t>(std::max(workers, 1))),
    died_status_(died_status), work_(std::move(work)), report_(std::move(report))
{
    // A closed standard descriptor would be the number our next socket or
    // pipe gets: the messages printed here would go to a worker as jobs.
    // Taken by /dev/null, what went nowhere still goes nowhere.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) < 0)
            break;
    // With nothing buffered, "the input has a line" is what poll() says: a
    // pipe or a terminal is read a byte at a time (a jobs line is short). A
    // regular file always has its next line.
    struct stat st { };
    if (input_fd_ >= 0 && fstat(input_fd_, &st) == 0 && !S_ISREG(st.st_mode))
        std::setvbuf(input_, nullptr, _IONBF, 0);
}

ParallelJobs::~ParallelJobs()
{
    end_workers();
}

bool ParallelJobs::any_busy() const
{
    return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.line != 0; });
}

bool ParallelJobs::start_worker()
{
    if (!may_fork_)
        return false;
    int pair[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    // Nothing buffered here may be copied into the worker and written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        for (const int fd : {pair[0], pair[1], errors[0], errors[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        // The worker holds nothing of the others' (so that each one's end is
        // seen), nor the jobs' input: it must never take a line. Standard
        // input, when the jobs come from it, is emptied for the same reason.
        close(pair[0]);
        for (const Worker& w : workers_) {
            if (w.channel >= 0)
                close(w.channel);
            if (w.errors >= 0)
                close(w.errors);
        }
        if (input_fd_ == STDIN_FILENO) {
            const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (nothing >= 0) {
                dup2(nothing, STDIN_FILENO);
                close(nothing);
            }
        } else if (input_fd_ >= 0) {
            close(input_fd_);
        }
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        close(errors[1]);
        serve(pair[1]);
    }
    close(pair[1]);
    close(errors[1]);
    // Read as it comes (while this process waits for anything), never
    // waited on: a worker saying much must not be held up.
    fcntl(errors[0], F_SETFL, fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    workers_.push_back({pid, pair[0], errors[0], 0, {}});
    return true;
}

// A worker's life: jobs in, outcomes out, until the other end closes. It
// never returns into the code that forked it; an exception that escapes a
// job ends it as it would end a run in one process.
void ParallelJobs::serve(int channel) noexcept
{
    for (;;) {
        JobHeader header{};
        if (!read_all(channel, reinterpret_cast<char*>(&header), sizeof header))
            break;
        std::string data(header.size, '\0');
        if (!read_all(channel, data.data(), data.size()))
            break;
        const auto words = decode_words(data);
        if (!words)
            break;
        const JobOutcome outcome = work_(*words);
        // All it said is in the pipe before the outcome is sent.
        std::fflush(stderr);
        std::string record;
        append(record, OutcomeHeader{header.line, outcome.status, static_cast<std::uint32_t>(outcome.message.size())});
        record += outcome.message;
        if (!send_all(channel, record.data(), record.size()))
            break;
    }
    _exit(0);
}

// Waits until a worker has something to say (an outcome, or its end), or
// with_input, until the input has a line to read. True when the input has.
bool ParallelJobs::wait_for_workers(bool with_input)
{
    // Each worker's socket, then its standard error; a closed one (-1) is
    // passed over.
    std::vector<pollfd> fds;
    for (const Worker& w : workers_) {
        fds.push_back({w.channel, POLLIN, 0});
        fds.push_back({w.errors, POLLIN, 0});
    }
    if (with_input)
        fds.push_back({input_fd_, POLLIN, 0});
    if (fds.empty())
        return false;
    int n;
    do
        n = poll(fds.data(), fds.size(), -1);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return with_input; // cannot wait: go on reading, which blocks
    // From the last: losing a worker removes it from the list.
    for (std::size_t i = workers_.size(); i-- > 0;) {
        if (fds[2 * i + 1].revents != 0)
            take_errors(workers_[i]);
        if (fds[2 * i].revents != 0)
            take_outcome(i);
    }
    return with_input && fds.back().revents != 0;
}

// What a worker has written to standard error so far, kept for its job's
// report. At the pipe's end (the worker has ended) it is closed.
void ParallelJobs::take_errors(Worker& w)
{
    char buffer[4096];
    while (w.errors >= 0) {
        const ssize_t n = ::read(w.errors, buffer, sizeof buffer);
        if (n > 0) {
            w.said.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                close(w.errors);
                w.errors = -1;
            }
            return;
        }
    }
}

void ParallelJobs::take_outcome(std::size_t index)
{
    Worker& w = workers_[index];
    OutcomeHeader header{};
    // A free worker has nothing to say: readable means it has ended.
    if (w.line == 0 || !read_all(w.channel, reinterpret_cast<char*>(&header), sizeof header) || header.line != w.line) {
        lose_worker(index);
        return;
    }
    std::string message(header.message_size, '\0');
    if (!read_all(w.channel, message.data(), message.size())) {
        lose_worker(index);
        return;
    }
    take_errors(w);
    Done d{{header.status, std::move(message)}, std::move(w.said)};
    w.said.clear();
    const std::size_t line = w.line;
    w.line = 0;
    done(line, std::move(d));
}

void ParallelJobs::lose_worker(std::size_t index)
{
    Worker w = workers_[index];
    workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(index));
    // Its end closed both (the socket's end is what brought us here): all it
    // wrote is in the pipe. Were it somehow still running, it would now find
    // both closed rather than wait for us.
    take_errors(w);
    if (w.errors >= 0)
        close(w.errors);
    close(w.channel);
    const auto status = reap(w.pid);
    if (w.line != 0) {
        // Its last words (a failed assertion, an abort's reason) come first.
        done(w.line, {{died_status_, ending(status)}, std::move(w.said)});
    } else if (!w.said.empty()) {
        std::fwrite(w.said.data(), 1, w.said.size(), stderr); // said between jobs: not to be lost
    }
}

void ParallelJobs::done(std::size_t line, Done what)
{
    waiting_[line] = std::move(what);
    while (!waiting_.empty() && waiting_.begin()->second) {
        const auto& [number, d] = *waiting_.begin();
        if (!d->errors.empty()) {
            std::fflush(stdout);
            std::fwrite(d->errors.data(), 1, d->errors.size(), stderr);
        }
        if (d->outcome.status != 0 || !d->outcome.message.empty())
            report_(number, d->outcome);
        waiting_.erase(waiting_.begin());
    }
}

void ParallelJobs::make_room()
{
    while (waiting_.size() >= kMaxWaiting && any_busy())
        wait_for_workers(false);
}

void ParallelJobs::wait_for_input()
{
    while (any_busy())
        if (wait_for_workers(true))
            return;
}

void ParallelJobs::refused(std::size_t line, JobOutcome outcome)
{
    make_room();
    done(line, {std::move(outcome), {}});
}

void ParallelJobs::run(std::size_t line, const std::vector<std::string>& words)
{
    make_room();
    const std::string data = encode_words(words);
    std::string record;
    append(record, JobHeader{line, static_cast<std::uint32_t>(data.size()), 0});
    record += data;
    for (;;) {
        auto free = std::find_if(workers_.begin(), workers_.end(), [](const Worker& w) { return w.line == 0; });
        if (free == workers_.end() && workers_.size() < max_workers_ && start_worker())
            free = workers_.end() - 1;
        if (free == workers_.end() && workers_.empty()) {
            // No worker to be had: the job runs here, and from now on
            // nothing is forked (Qt has started).
            may_fork_ = false;
            done(line, {work_(words), {}});
            return;
        }
        if (free == workers_.end()) {
            wait_for_workers(false);
            continue;
        }
        if (send_all(free->channel, record.data(), record.size())) {
            free->line = line;
            waiting_[line] = std::nullopt;
            return;
        }
        lose_worker(static_cast<std::size_t>(free - workers_.begin())); // it ended while free
    }
}

void ParallelJobs::finish()
{
    // No job is left to hand out: a free worker is told to end at once, so
    // that its end (unmapping its memory takes a few milliseconds) overlaps
    // the last jobs of the others.
    for (;;) {
        for (Worker& w : workers_)
            if (w.line == 0 && w.channel >= 0) {
                close(w.channel);
                w.channel = -1;
            }
        if (!any_busy())
            break;
        wait_for_workers(false);
    }
    end_workers();
}

void ParallelJobs::end_workers()
{
    // Closing its socket is a worker's sign to end (after the job it may
    // still be running, when this process is leaving early).
    for (const Worker& w : workers_)
        if (w.channel >= 0)
            close(w.channel);
    for (Worker& w : workers_) {
        reap(w.pid);
        take_errors(w);
        if (w.errors >= 0)
            close(w.errors);
        if (!w.said.empty())
            std::fwrite(w.said.data(), 1, w.said.size(), stderr); // said after its last job
    }
    workers_.clear();
}

} // namespace virelle::cli
