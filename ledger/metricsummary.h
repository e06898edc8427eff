#ifndef METRICSUMMARY_H
#define METRICSUMMARY_H

#include <QString>

struct AnalysisInputs;

// The inputs of a run in metric units, as a metric ledger writes them below the run's lines
// in US units (which stay as they are: they are the record of the run). The same inputs in
// the same order, each converted from the US value the run used, with six significant digits
// as the summary writes them.
class MetricSummary
{
public:
    // "Inputs in metric units:" and one line per input, each ending in a line break; on the
    // charge route the charge weight in kg and the derived pressure load in kPa follow.
    static QString text(const AnalysisInputs &inputs);
};

#endif // METRICSUMMARY_H
