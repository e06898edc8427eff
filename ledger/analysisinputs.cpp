#include "ledger/analysisinputs.h"

#include <charconv>
#include <string>

namespace {

// %g with precision 6 in the C locale: std::to_chars in general format is defined as printf
// in the C locale, unlike snprintf, which follows the locale the application has set.
void appendNumber(std::string &text, double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    text.append(buffer, result.ptr);
}

void appendNumber(std::string &text, long long value)
{
    text += std::to_string(value);
}

template <typename T> void appendLine(std::string &text, const char *label, T value)
{
    text += label;
    appendNumber(text, value);
    text += '\n';
}

} // namespace

QString AnalysisInputs::summaryText() const
{
    std::string text;
    text.reserve(400 + binFlux.size() * 8);
    appendLine(text, "Pressure Load (psi): ", pressureLoad);
    appendLine(text, "Pressure Distance (ft): ", pressureDistance);
    appendLine(text, "Species Proportion: ", speciesProportion);
    appendLine(text, "Fish Speed (ft/s): ", fishSpeed);
    appendLine(text, "Probability of Mortality - Intercept: ", mortalityIntercept);
    appendLine(text, "Probability of Mortality - Slope: ", mortalitySlope);
    appendLine(text, "Number of Cross-River Bins: ", static_cast<long long>(binFlux.size()));
    appendLine(text, "Number of Downriver Bins: ", static_cast<long long>(downriverBinsCount));
    appendLine(text, "Bin Size (ft): ", binSize);
    text += "Bins: ";
    for (std::size_t i = 0; i < binFlux.size(); ++i) {
        if (i > 0)
            text += ',';
        appendNumber(text, binFlux[i]);
    }
    text += '\n';
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
