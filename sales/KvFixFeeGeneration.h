#pragma once

// Generates the quota fees of the month yearMonth (yyyymm): one FixFee row for
// every fixed-fee item version that runs in that month, priced by the version
// of its price code valid on the month's first day and prorated by the days
// it covers. FixYearMon becomes the next month in the same transaction; a
// failure rolls the whole month back, FixYearMon included, and is passed on.
//
// Several counters (or two programs on one file) may start the generation at
// once: the month is claimed inside its own transaction by moving FixYearMon
// on only from yearMonth (on the file as the transaction begins; on the
// server after the rows are in, as its keys are drawn on a connection of
// their own). False, with nothing generated, when FixYearMon is no longer
// yearMonth: another counter has generated the month meanwhile.
bool GenerateMonthFixFees(int yearMonth);
