#pragma once
// Winners the results file could not take (another program holds it, the disk was full) are
// written as soon as it takes them again, not only at the next winner: a hall may draw its
// last prize while the office still has the file open in a spreadsheet program.
#include <QObject>
#include <QTimer>

namespace tirabel::draw {
class ResultsLog;
}

namespace tirabel::app {

class ResultsCatchUp : public QObject {
public:
    // How often a file that fell behind is tried again.
    static constexpr int kRetryMs = 1000;

    ResultsCatchUp(draw::ResultsLog& log, QObject* parent);

private:
    void try_again();

    draw::ResultsLog& log_;
    QTimer timer_;
};

}  // namespace tirabel::app
