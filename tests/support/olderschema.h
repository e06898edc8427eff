#ifndef OLDERSCHEMA_H
#define OLDERSCHEMA_H

// The tables of the inputs behind the takes as a ledger of a program without site constants
// and without the charge route created them: the older files a test opens.
inline const char kOlderTakeInputsSql[] =
    "CREATE TABLE `take_inputs` (key TEXT NOT NULL UNIQUE, computed_at TEXT, program_version "
    "TEXT, pressure_load REAL, pressure_distance REAL, species_proportion REAL, fish_speed REAL, "
    "mort_prob_intercept REAL, mort_prob_slope REAL, bin_size REAL, bins_count INTEGER, "
    "downriver_bins_count INTEGER, strata TEXT)";
inline const char kOlderRemovedTakesSql[] =
    "CREATE TABLE `removed_takes` (id INTEGER PRIMARY KEY AUTOINCREMENT, removed_at TEXT, reason "
    "TEXT, take_id INTEGER, key VARCHAR (50), date DATETIME, number INTEGER, take DOUBLE, "
    "cumulative DOUBLE, computed_at TEXT, program_version TEXT, pressure_load REAL, "
    "pressure_distance REAL, species_proportion REAL, fish_speed REAL, mort_prob_intercept REAL, "
    "mort_prob_slope REAL, bin_size REAL, bins_count INTEGER, downriver_bins_count INTEGER, strata "
    "TEXT)";

#endif // OLDERSCHEMA_H
