#include "app/results_catch_up.h"

#include "draw/results_log.h"

namespace tirabel::app {

ResultsCatchUp::ResultsCatchUp(draw::ResultsLog& log, QObject* parent) : QObject(parent), log_(log) {
    // A look at two numbers a second while all is well: nothing an idle evening notices.
    timer_.setInterval(kRetryMs);
    connect(&timer_, &QTimer::timeout, this, &ResultsCatchUp::try_again);
    timer_.start();
}

void ResultsCatchUp::try_again() {
    if (!log_.behind()) return;
    // One try: the log waits briefly for a held file only at the first failure of a stretch,
    // and the show must not stall once a second. A failure told once is not told again; a
    // success ends the stretch, so the next failure is told afresh.
    log_.write_results_file();
    log_.sync();
}

}  // namespace tirabel::app
