#pragma once

// Generates the quota fees of the month yearMonth (yyyymm): one FixFee row for
// every fixed-fee item version that runs in that month, priced by the version
// of its price code valid on the month's first day and prorated by the days
// it covers. FixYearMon becomes the next month in the same transaction; a
// failure rolls the whole month back, FixYearMon included, and is passed on.
//
// Several counters (or two programs on one file) may start the generation at
// once: the month is claimed on the parameter row inside its own transaction
// (the file's write transaction holds it throughout; on the server the row is
// read "for update" before FixYearMon is moved on). False, with nothing
// generated, when FixYearMon is no longer yearMonth: another counter has
// generated the month meanwhile.
bool GenerateMonthFixFees(int yearMonth);
