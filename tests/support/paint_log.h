#pragma once
// Collects the areas a widget repaints, installed as its event filter.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace tirabel::testing {

struct PaintLog : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

}  // namespace tirabel::testing
