/*
 * Tests for the shared helpers: rounding amounts with an int clamp, year-month steps and the
 * inputs they refuse, calendar day counts, amounts in Chinese capitals in plain and boxed form,
 * GBK byte widths, half-up decimal text, small lookups, file wildcards and copies, and running
 * another program. Each TEST stands alone. Tests on files work in a CTempAppDirectory, which
 * GetAppDirectory reports while it lives. Thrown errors are checked by their text through
 * ThrownText.
 */
#include "CKvException.h"
#include "KvTestSupport.h"
#include "KvUtil.h"

#include <QFile>
#include <climits>
#include <gtest/gtest.h>

TEST(RoundAmount, DropsBelowAndAddsFrom0499)
{
    struct Case
    {
        double in;
        // The cut is at .499, not .5: 0.499 gives 1 but 0.4989 gives 0. Negatives go away from
        // zero by the same rule, so -0.499 gives -1.
        int out;
    } cases[] = {{0.499, 1}, {0.4989, 0}, {-0.499, -1}, {3.0, 3}, {2.499, 3}, {2.4989, 2}, {-2.5, -3}, {0.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundAmount(c.in), c.out) << c.in;
    // RoundAmountValue stays in double, so 4e9+0.6 rounds to 4e9+1, which no int holds.
    // RoundAmount instead clamps 1e12 to INT_MAX.
    EXPECT_DOUBLE_EQ(RoundAmountValue(4e9 + 0.6), 4e9 + 1) << "beyond the int range in double";
    EXPECT_EQ(RoundAmount(1e12), INT_MAX);
}

TEST(AddYearMonth, StepsAcrossYears)
{
    struct Case
    {
        // 200512 plus 1 crosses into 200601, and 200502 minus 14 goes back a year and two months
        // to 200312. 190001 and 210012 are the ends of the range and are still taken.
        int ym, n, out;
    } cases[] = {{200512, 1, 200601},   {200601, -1, 200512}, {200511, 3, 200602}, {200507, 0, 200507},
                 {200502, -14, 200312}, {190001, 0, 190001},  {210011, 1, 210012}};
    for (const Case& c : cases)
        EXPECT_EQ(AddYearMonth(c.ym, c.n), c.out) << c.ym << " " << c.n;
}

TEST(AddYearMonth, RefusesValuesOutsideTheRangeOrWithNoSuchMonth)
{
    // Each pair either starts outside 190001..210012, names month 00 or a month above 12, or steps
    // out of the range (200501 plus 2411 months would be 220512).
    const int bad[][2] = {{210012, 1},  {190001, -1},      {189912, 1},       {200500, 1},   {200513, 0},
                          {200599, -1}, {200501, INT_MAX}, {200501, INT_MIN}, {200501, 2411}};
    for (const auto& b : bad)
        EXPECT_EQ(ThrownText([&] { AddYearMonth(b[0], b[1]); }), QStringLiteral("年月数据类型错误！"))
            << b[0] << " " << b[1];
}

TEST(DaysBetween, CountsCalendarDaysInEitherOrder)
{
    // a and b are two minutes apart but fall on different dates, so the count of 1 is of calendar
    // dates, not of elapsed whole days.
    const QDateTime a(QDate(2005, 3, 1), QTime(23, 59));
    const QDateTime b(QDate(2005, 3, 2), QTime(0, 1));
    EXPECT_EQ(DaysBetween(a, b), 1);
    EXPECT_EQ(DaysBetween(b, a), 1);
    EXPECT_EQ(DaysBetween(a, a), 0);
    // February 2004 is a leap month, so it spans 29 days.
    EXPECT_EQ(DaysBetween(QDateTime(QDate(2004, 2, 1), QTime()), QDateTime(QDate(2004, 3, 1), QTime())), 29);
}

TEST(AmountToCapitals, WrittenForm)
{
    struct Case
    {
        double amount;
        // Zero gives only "￥整", a negative amount starts with 负 in place of ￥, and amounts of
        // 10000000 or more give empty text.
        const char* text;
    } cases[] = {
        {1234.56, "￥壹仟贰佰叁拾肆元伍角陆分整"},
        {10100, "￥壹万零壹佰元整"},
        {0, "￥整"},
        {-0.05, "负伍分整"},
        {1200000, "￥壹佰贰拾万元整"},
        {1010000, "￥壹佰零壹万元整"},
        {10.5, "￥壹拾元伍角整"},
        {9999999.99, "￥玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分整"},
        {10000000, ""},
        {25000000, ""}, // used to overflow the int of fen and print garbage
        {-1e12, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmountToCapitals(c.amount, 0), QString::fromUtf8(c.text)) << c.amount;
}

TEST(AmountToCapitals, BoxedFormIsRightAlignedInCells)
{
    // The boxed form pads on the left so the digits end at the right-hand cell. The GBK width
    // grows by 8 bytes per step of the second argument, and seven integer digits take 2 bytes more
    // than six.
    const QString r = AmountToCapitals(12.3, 1);
    EXPECT_EQ(r, QStringLiteral("            ￥ 壹 贰 叁 零"));
    EXPECT_EQ(GbkByteLength(r), 8 * 1 + 18);
    EXPECT_EQ(GbkByteLength(AmountToCapitals(999999.99, 2)), 8 * 2 + 18);
    EXPECT_EQ(GbkByteLength(AmountToCapitals(1000000, 2)), 8 * 2 + 20);
    EXPECT_TRUE(AmountToCapitals(0, 1).endsWith(QStringLiteral("零")));
}

TEST(GbkByteLength, ChineseCountsTwo)
{
    // ASCII characters count one byte and Chinese ones two, so "A座1单元" is 1+2+1+2+2 = 8.
    EXPECT_EQ(GbkByteLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(GbkByteLength(QStringLiteral("小区")), 4);
    EXPECT_EQ(GbkByteLength(QStringLiteral("A座1单元")), 8);
    EXPECT_EQ(GbkByteLength(QString()), 0);
}

// A stored percent is shown, and charged, rounded half up as the decimal it was
// typed; printf rounds the binary value, 3.15 being 3.1499... and 2.25 a tie it
// takes to the even digit.
TEST(HalfUpText, RoundsTheDecimalAsTypedNotItsBinaryValue)
{
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {3.15, 1, "3.2"},  {7.95, 1, "8.0"},    {3.05, 1, "3.1"},   {2.25, 1, "2.3"},     {0.05, 1, "0.1"},
        {9.95, 1, "10.0"}, {99.95, 1, "100.0"}, {3.14, 1, "3.1"},   {3.149999, 1, "3.1"}, {0, 1, "0.0"},
        {0.04, 1, "0.0"},  {12, 1, "12.0"},     {1.005, 2, "1.01"}, {3.145, 2, "3.15"},   {2.675, 2, "2.68"},
        {0.5, 0, "1"},     {2.5, 0, "3"},       {1.25, 3, "1.250"}, {-3.15, 1, "-3.2"},   {-0.04, 1, "0.0"},
        {1e-7, 2, "0.00"}, {6.5, 1, "6.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HalfUpText(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " " << c.decimals;
}

TEST(SmallHelpers, LookupsAndTexts)
{
    // Any level name other than 一级 and 二级 maps to 0. Any meter code without the DTSY prefix is
    // named 单功预付.
    EXPECT_EQ(LevelNameToCode(QStringLiteral("三级")), 0);
    EXPECT_EQ(LevelNameToCode(QStringLiteral("四级")), 0);
    EXPECT_EQ(LevelNameToCode(QStringLiteral("一级")), 1);
    EXPECT_EQ(LevelNameToCode(QStringLiteral("二级")), 2);
    EXPECT_EQ(MeterTypeName(QStringLiteral("DTSY1234")), QStringLiteral("三功预付"));
    EXPECT_EQ(MeterTypeName(QStringLiteral("DDSY")), QStringLiteral("单功预付"));
    EXPECT_EQ(MeterTypeName(QStringLiteral("other")), QStringLiteral("单功预付"));
    EXPECT_EQ(MakeBlanks(3), QStringLiteral("   "));
    // A negative count gives an empty string, and so does a number that is not a single digit.
    EXPECT_EQ(MakeBlanks(-1), QString());
    EXPECT_EQ(DigitToCapital(10), QString());
    QString t = QStringLiteral("  a b \t");
    TrimString(t);
    EXPECT_EQ(t, QStringLiteral("a b"));
    EXPECT_EQ(ParseDate(QStringLiteral("2005-03-01 08:00:00")), QDateTime(QDate(2005, 3, 1), QTime(8, 0)));
    EXPECT_FALSE(IsDateValid(ParseDate(QStringLiteral("03/01/2005x"))));
}

TEST(Files, ExistenceWildcardsAndCopies)
{
    CTempAppDirectory app;
    EXPECT_EQ(GetAppDirectory(), app.Path());
    QFile f(app.FilePath("Qrdb2501011200.db"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("one");
    f.close();
    // The name given to FileExists may hold a wildcard, matched against the files in the folder.
    EXPECT_TRUE(FileExists(app.FilePath("Qrdb*.db")));
    EXPECT_FALSE(FileExists(app.FilePath("Other*.db")));
    EXPECT_TRUE(CopyFileReplace(app.FilePath("Qrdb2501011200.db"), app.FilePath("copy.db")));
    EXPECT_TRUE(CopyFileReplace(app.FilePath("Qrdb2501011200.db"), app.FilePath("copy.db"))) << "overwrites";
    EXPECT_FALSE(CopyFileReplace(app.FilePath("none.db"), app.FilePath("copy.db")));

    // A file copied onto itself (a restore that picked the live file) fails and keeps its content.
    EXPECT_FALSE(CopyFileReplace(app.FilePath("copy.db"), app.FilePath("./copy.db")));
    QFile copy(app.FilePath("copy.db"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("one"));
}

TEST(RunProgramAndWait, MissingProgramThrowsAndRunsNothing)
{
    int runs = 0;
    // The counting runner takes the place of a real launch. runs staying 0 shows the missing
    // program is caught before any launch, and the previous runner is put back afterwards.
    KvProgramRunner previous = SetProgramRunner([&](const QString&, const QStringList&) { return ++runs; });
    EXPECT_EQ(ThrownText([] { RunProgramAndWait(QStringLiteral("/no/such/Tarlisk"), QStringLiteral("1 2")); }),
              QStringLiteral("找不到指定的运行程序: /no/such/Tarlisk！"));
    EXPECT_EQ(runs, 0);
    SetProgramRunner(previous);
}

TEST(RunProgramAndWait, WaitsForTheProgram)
{
    CTempAppDirectory app;
    const QString marker = app.FilePath("done.txt");
    // The shell sleeps before it writes the marker, so the marker exists at once only if the call
    // waited for the shell to end.
    RunProgramAndWait(QStringLiteral("/bin/sh"), QStringLiteral("-c \"sleep 0.2; echo x > '%1'\"").arg(marker));
    EXPECT_TRUE(QFile::exists(marker));
}

// A tool that is there but may not be run is told as such, not as missing;
// once it may run, it runs.
TEST(RunProgramAndWait, AProgramThatMayNotRunIsToldAsSuch)
{
    CTempAppDirectory app;
    const QString tool = app.FilePath("Tarlisk");
    const QString marker = app.FilePath("ran.txt");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho x > '%1'\n").arg(marker).toUtf8());
    script.close();
    // Read and write for the owner but no execute bit: the file exists yet may not run.
    ASSERT_TRUE(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ThrownText([&] { RunProgramAndWait(tool, QString()); }),
              QStringLiteral("运行程序没有执行权限，不能运行: %1！").arg(tool));
    EXPECT_FALSE(QFile::exists(marker));

    // Adding ExeOwner lets the same script run and write its marker.
    ASSERT_TRUE(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    RunProgramAndWait(tool, QString());
    EXPECT_TRUE(QFile::exists(marker));
}
