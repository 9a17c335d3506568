#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace quorin {

// A proposal for the shown output's bands, in dB at each point of the response's grid
// (NaN where there is none): the target, the predicted result with the bands now and with
// the proposed ones.
struct CurvePreview {
    std::vector<double> target;
    std::vector<double> before;
    std::vector<double> after;
};

// Several outputs on one graph: each output's predicted response (dB at each point of the
// response's grid) in its own colour, the strong one wider; for a group, the magnitude of
// their complex sum with the sum of their magnitudes and a proposed sum.
struct CurveOverlay {
    struct Line {
        int channel = 0;
        QColor color;
        std::vector<double> levels;
        bool strong = false;
    };
    std::vector<Line> lines;
    std::vector<double> sum;
    std::vector<double> magnitudes;
    std::vector<double> proposedSum;
    QString note; // at the legend's left, e.g. that a phase was estimated
};

} // namespace quorin
