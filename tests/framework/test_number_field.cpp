/*
 * Tests reading typed text as a number of a KvNumberField. A field carries a label, a range, a
 * count of decimals and, in the price fields, a flag that refuses the lower bound itself.
 * KvReadNumber checks a text and writes the value only when the text passes. KvTakeNumber also
 * rewrites the text to the number it read. Refusal builds the message naming the field and what it
 * accepts.
 */
#include "KvNumberField.h"

#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// No decimal count is given, so this field takes whole numbers only and "9.9" is refused.
const KvNumberField kLimit{QStringLiteral("限电值"), 0, 999};
// The true flag makes the lower bound itself refused: "0" fails here, and the refusal says greater
// than 0.
const KvNumberField kPrice{QStringLiteral("单价"), 0, 99999, 4, true};
const KvNumberField kLoss{QStringLiteral("线损"), 0, 100, 2};
// Ten decimals are more than a double holds beside eight whole digits.
const KvNumberField kTransLoss{QStringLiteral("变损"), 0, 99999999, 10};
const KvNumberField kTierPrice{QStringLiteral("阶梯价"), 0, 99999, 10, true};

TEST(NumberField, ATextIsReadWhenItIsWhollyANumberOfTheField)
{
    struct Case
    {
        const KvNumberField* field;
        const char* text;
        bool read;
        double value;
    };
    // Only plain ASCII digits with one optional point pass: exponents, commas, full-width digits
    // and trailing letters refuse. Blanks around the number are allowed, and ".5" or "2." read.
    const Case cases[] = {
        {&kLimit, "0", true, 0},        {&kLimit, "999", true, 999},        {&kLimit, " 60 ", true, 60},
        {&kLimit, "1000", false, 0},    {&kLimit, "99999999999", false, 0}, {&kLimit, "2147483648", false, 0},
        {&kLimit, "-1", false, 0},      {&kLimit, "9.9", false, 0},         {&kLimit, "", false, 0},
        {&kLimit, "abc", false, 0},     {&kLimit, "100abc", false, 0},      {&kLimit, "1e3", false, 0},
        {&kLimit, "1e309", false, 0},   {&kLimit, "1,5", false, 0},         {&kLimit, "１２", false, 0},
        {&kLimit, "-", false, 0},       {&kPrice, "0.52", true, 0.52},      {&kPrice, "0.0001", true, 0.0001},
        {&kPrice, "0.00001", false, 0}, {&kPrice, "0", false, 0},           {&kPrice, ".", false, 0},
        {&kPrice, "-0.52", false, 0},   {&kPrice, "99999", true, 99999},    {&kPrice, "99999.0001", false, 0},
        {&kLoss, "0", true, 0},         {&kLoss, "-5", false, 0},           {&kLoss, ".5", true, 0.5},
        {&kLoss, "2.", true, 2},        {&kLoss, "1.2.3", false, 0},
    };
    // The range of a field with ten decimals is checked on the digits typed,
    // not on the nearest double.
    const Case tenDecimals[] = {
        {&kTransLoss, "99999999.0000000001", false, 0}, {&kTransLoss, "99999999.0000000000", true, 99999999},
        {&kTransLoss, "099999999", true, 99999999},     {&kTransLoss, "-0.0000000001", false, 0},
        {&kTransLoss, "-0.0000000000", true, 0},        {&kTierPrice, "0.0000000001", true, 0.0000000001},
        {&kTierPrice, "0.0000000000", false, 0},        {&kTierPrice, "99999.0000000001", false, 0},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(tenDecimals), std::end(tenDecimals));
    for (const Case& c : all) {
        // -12345 is a sentinel: a refused text must leave the value untouched.
        double value = -12345;
        EXPECT_EQ(KvReadNumber(QString::fromUtf8(c.text), *c.field, &value), c.read) << c.text;
        EXPECT_DOUBLE_EQ(value, c.read ? c.value : -12345) << c.text;
    }
}

TEST(NumberField, AWholeNumberComesBackAsAnInt)
{
    const KvNumberField members{QStringLiteral("居住人数"), 0, 99};
    int value = -1;
    EXPECT_TRUE(KvReadNumber(QStringLiteral("12"), members, &value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(KvReadNumber(QStringLiteral("2147483648"), members, &value));
    // Into an int, a fraction is refused even where the field allows two decimals, and value keeps
    // 12.
    EXPECT_FALSE(KvReadNumber(QStringLiteral("1.5"), KvNumberField{QStringLiteral("x"), 0, 9, 2}, &value));
    EXPECT_EQ(value, 12);
}

// What the check read is what the text hands on: a Unicode blank before the
// number (a Chinese input method's full-width blank, a no-break or a thin
// blank) is read as the check reads it, and the text taken becomes the number
// read, so that a reader after it (toInt, an atoi-like cell reader) gets the same.
TEST(NumberField, ATakenTextIsTheNumberTheCheckRead)
{
    const struct
    {
        const char16_t* text;
        const KvNumberField* field;
        bool read;
        const char* taken;
    } cases[] = {
        {u"\u3000100", &kLimit, true, "100"},
        {u"\u00a0100", &kLimit, true, "100"},
        {u"\u2009100\u3000", &kLimit, true, "100"},
        {u"\u300012.50", &kLoss, true, "12.50"},
        {u"-0", &kLimit, true, "0"},
        {u"-0.00", &kLoss, true, "0.00"},
        {u"+7", &kLimit, true, "7"},
        {u"12.", &kLimit, true, "12"},
        {u"007", &kLimit, true, "7"},
        {u"12345678.1234567891", &kTransLoss, true, "12345678.1234567891"},
        {u"\u300099999998.9999999999", &kTransLoss, true, "99999998.9999999999"},
        {u"+0.1000000000", &kTransLoss, true, "0.1000000000"},
        {u".0000000001", &kTierPrice, true, "0.0000000001"},
        {u"-00.0000000000", &kTransLoss, true, "0.0000000000"},
        {u"99999999.0000000001", &kTransLoss, false, "99999999.0000000001"},
        {u"\u3000-", &kLimit, false, "\u3000-"},
        {u"１２", &kLimit, false, "１２"},
        {u"\u3000abc", &kLimit, false, "\u3000abc"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.text);
        // The typed copy checks that a refused text is left exactly as it was typed.
        const QString typed = text;
        double value = -1;
        EXPECT_EQ(KvTakeNumber(text, *c.field, &value), c.read) << typed.toStdString();
        EXPECT_EQ(text, c.read ? QString::fromUtf8(c.taken) : typed) << typed.toStdString();
        if (!c.read)
            continue;
        // "-0" and "-00.0000000000" must come back as +0, matching the taken text, which drops the
        // sign.
        EXPECT_FALSE(std::signbit(value)) << typed.toStdString();
        EXPECT_DOUBLE_EQ(value, text.toDouble()) << typed.toStdString();
    }
}

TEST(NumberField, TheRefusalNamesTheFieldAndWhatItAccepts)
{
    EXPECT_EQ(kLimit.Refusal(), QStringLiteral("限电值应为0到999之间的整数！"));
    EXPECT_EQ(kPrice.Refusal(), QStringLiteral("单价应为大于0且不超过99999的数，最多4位小数！"));
    EXPECT_EQ(kLoss.Refusal(), QStringLiteral("线损应为0到100之间的数，最多2位小数！"));
    // A small value is shown in plain decimals, without an exponent.
    EXPECT_EQ(KvShortNumberText(0.0000001), QStringLiteral("0.0000001"));
}

} // namespace
