// A long run in-process: a hundred passes of the retry loop, through all six
// systems in turn, must not let the program's resident memory grow.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include "app/diagram_window.h"
#include "app/retry_loop.h"
#include "form/start_window.h"

using namespace virelle;

namespace {

// VmRSS of this process in KiB, from /proc/self/status; -1 when not there.
long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Answers each window as a user would: the parameter window by choosing the
// next system and pressing OK ? and RUN, the diagram window by noting the
// resident memory and pressing ReTry, or QUIT after the last pass.
class LongRun {
public:
    explicit LongRun(int passes) : passes_(passes)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poke(); });
        timer_.start(2);
    }

    std::vector<long> resident; // KiB, at each diagram window
    std::vector<int> systems; // the system of each pass

private:
    void poke()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->property("long_run_seen").toBool())
                continue;
            if (auto* start = qobject_cast<StartWindow*>(w)) {
                w->setProperty("long_run_seen", true);
                const int system = static_cast<int>(systems.size()) % 6 + 1;
                systems.push_back(system);
                start->system_button(system)->click();
                start->ok_button()->click();
                start->run_button()->click();
                return;
            }
            if (auto* diagram = qobject_cast<DiagramWindow*>(w)) {
                w->setProperty("long_run_seen", true);
                // Let the window paint its figure once, as on screen.
                QCoreApplication::processEvents();
                resident.push_back(resident_kib());
                if (static_cast<int>(resident.size()) < passes_)
                    diagram->retry_button()->click();
                else
                    diagram->quit_button()->click();
                return;
            }
        }
    }

    int passes_;
    QTimer timer_;
};

} // namespace

TEST(Memory, AHundredPassesThroughEverySystemLeaveTheResidentMemoryFlat)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine; the resident size says nothing here";
#endif
    if (resident_kib() < 0)
        GTEST_SKIP() << "no /proc/self/status here";
    constexpr int kPasses = 100;
    DiagramSettings settings, accepted;
    LongRun run(kPasses);
    run_passes(settings, accepted);
    ASSERT_EQ(static_cast<int>(run.resident.size()), kPasses);
    EXPECT_EQ(settings.RetryFlag, 0);

    // Drawing every system once (and the 3-D one a second time) warms the
    // caches and the heap; the run stays within a few MiB of that, and from
    // the third round on nothing may pile up pass after pass. A figure's
    // raster kept by mistake would add more than a MiB at each pass.
    long first_round = 0;
    for (int i = 0; i < 6; ++i)
        first_round = std::max(first_round, run.resident[i]);
    const long third_round = run.resident[12], last = run.resident.back();
    std::string trace;
    for (int i = 0; i < kPasses; i += 11)
        trace.append(" ").append(std::to_string(run.resident[i] / 1024));
    EXPECT_LE(last - first_round, 8 * 1024) << "MiB at every 11th pass:" << trace;
    EXPECT_LE(last - third_round, 2 * 1024) << "MiB at every 11th pass:" << trace;
}
