/*
 * Moves the take's input uncertainties between the ledger's text settings and a TakeUncertainty.
 * read() parses the five single-value settings and the semicolon-separated per-stratum list,
 * turning empty text into 0, and reports through *usable whether every value parsed and lies in
 * range. write() stores each value as text and the per-stratum list joined by "; ". Both go
 * through SKRSettings::instance().
 */
#include "inputs/uncertaintysettings.h"

#include "inputs/numbervalidator.h"
#include "inputs/skrsettings.h"
#include "ledger/takeinputs.h"

#include <QStringList>

#include <cmath>

namespace {

// Reads one number; empty text is 0. False when the text is not a finite number.
bool readNumber(const QVariant &stored, double *value)
{
    *value = 0;
    // A setting held as a double or an int is taken as a number directly, and only a finite one
    // counts as read; anything else is parsed as trimmed text.
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Int) {
        *value = stored.toDouble();
        return std::isfinite(*value);
    }
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return true;
    return NumberValidator::readNumber(text, value);
}

bool readSetting(SKRSettings::SettingId id, double *value)
{
    return readNumber(SKRSettings::instance().value(id), value);
}

QString text(double value)
{
    // Writing 0 as empty text reads back as 0, so a value that is known exactly leaves its setting
    // empty.
    return value == 0 ? QString() : TakeInputs::exactText(value);
}

} // namespace

TakeUncertainty UncertaintySettings::read(bool *usable)
{
    TakeUncertainty u;
    // The bitwise & makes every setting be read even after one fails, so each field is filled for
    // the caller to show.
    bool read = readSetting(SKRSettings::UNCERTAINTY_FLUX_CV, &u.fluxCv) &
                readSetting(SKRSettings::UNCERTAINTY_PRESSURE_LOAD_CV, &u.pressureLoadCv) &
                readSetting(SKRSettings::UNCERTAINTY_INTERCEPT_SE, &u.interceptSe) &
                readSetting(SKRSettings::UNCERTAINTY_SLOPE_SE, &u.slopeSe) &
                readSetting(SKRSettings::UNCERTAINTY_CORRELATION, &u.interceptSlopeCorrelation);
    const QString perStratum = SKRSettings::instance()
                                   .value(SKRSettings::UNCERTAINTY_STRATUM_FLUX_CV)
                                   .toString()
                                   .trimmed();
    if (!perStratum.isEmpty()) {
        // "0.1; 0.2" gives two parts, and the space after each ';' is trimmed away when the part
        // is read. An empty part, as in "0.1;;0.2" or after a trailing ';', reads as 0 and still
        // takes its stratum's place.
        for (const QString &part : perStratum.split(QLatin1Char(';'))) {
            double cv = 0;
            // readNumber comes before && so that every part is parsed and pushed, even after a
            // failure.
            read = readNumber(part, &cv) && read;
            u.stratumFluxCv.push_back(cv);
        }
    }
    if (usable) {
        // Values that parse but are out of range still make the set unusable; the correlation must
        // lie within [-1, 1].
        bool ok = read && u.fluxCv >= 0 && u.pressureLoadCv >= 0 && u.interceptSe >= 0 &&
                  u.slopeSe >= 0 && u.interceptSlopeCorrelation >= -1 &&
                  u.interceptSlopeCorrelation <= 1;
        for (double cv : u.stratumFluxCv)
            ok = ok && cv >= 0;
        *usable = ok;
    }
    return u;
}

void UncertaintySettings::write(const TakeUncertainty &u)
{
    SKRSettings &settings = SKRSettings::instance();
    settings.setValue(SKRSettings::UNCERTAINTY_FLUX_CV, text(u.fluxCv));
    settings.setValue(SKRSettings::UNCERTAINTY_PRESSURE_LOAD_CV, text(u.pressureLoadCv));
    settings.setValue(SKRSettings::UNCERTAINTY_INTERCEPT_SE, text(u.interceptSe));
    settings.setValue(SKRSettings::UNCERTAINTY_SLOPE_SE, text(u.slopeSe));
    settings.setValue(SKRSettings::UNCERTAINTY_CORRELATION, text(u.interceptSlopeCorrelation));
    QStringList perStratum;
    // Per-stratum values are written even when 0 so that each keeps its row position; with no
    // strata the joined text is empty, which clears the setting.
    for (double cv : u.stratumFluxCv)
        perStratum << TakeInputs::exactText(cv);
    settings.setValue(SKRSettings::UNCERTAINTY_STRATUM_FLUX_CV,
                      perStratum.join(QStringLiteral("; ")));
}
