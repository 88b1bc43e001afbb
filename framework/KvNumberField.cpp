#include "KvNumberField.h"

#include <QLocale>
#include <cmath>

QString KvShortNumberText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString KvNumberField::Refusal() const
{
    const QString low = KvShortNumberText(min);
    const QString high = KvShortNumberText(max);
    const QString range =
        aboveMin ? QStringLiteral("大于%1且不超过%2").arg(low, high) : QStringLiteral("%1到%2之间").arg(low, high);
    if (decimals <= 0)
        return QStringLiteral("%1应为%2的整数！").arg(name, range);
    return QStringLiteral("%1应为%2的数，最多%3位小数！").arg(name, range).arg(decimals);
}

namespace {

// A number's text as sign, whole digits and decimals, without the zeros that
// change nothing ("+007.50" is 7 and "5"); zero has no sign.
struct KvDecimalText
{
    bool negative = false;
    QString whole;
    QString fraction;
};

KvDecimalText decimalTextOf(const QString& text)
{
    KvDecimalText d;
    QString t = text;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        d.negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const int point = t.indexOf(u'.');
    d.whole = point < 0 ? t : t.left(point);
    d.fraction = point < 0 ? QString() : t.mid(point + 1);
    while (d.whole.startsWith(u'0'))
        d.whole.remove(0, 1);
    while (d.fraction.endsWith(u'0'))
        d.fraction.chop(1);
    if (d.whole.isEmpty() && d.fraction.isEmpty())
        d.negative = false;
    return d;
}

// How two numbers' texts compare (-1, 0, 1), exactly as written: the range
// of a field with ten decimals cannot be checked on a double, which holds
// about sixteen digits in all.
int compareDecimalTexts(const QString& a, const QString& b)
{
    const KvDecimalText x = decimalTextOf(a);
    const KvDecimalText y = decimalTextOf(b);
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    int magnitude = 0;
    if (x.whole.size() != y.whole.size()) {
        magnitude = x.whole.size() < y.whole.size() ? -1 : 1;
    } else {
        magnitude = x.whole.compare(y.whole);
        if (magnitude == 0)
            magnitude = x.fraction.compare(y.fraction); // digits only: text order is number order
    }
    magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
    return x.negative ? -magnitude : magnitude;
}

} // namespace

bool KvReadNumber(const QString& text, const KvNumberField& field, double* value)
{
    const QString t = text.trimmed();
    int i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    int digits = 0;
    int point = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && point < 0)
            point = i;
        else
            return false;
    }
    if (digits == 0)
        return false;
    if (point >= 0 && t.size() - point - 1 > qMax(0, field.decimals))
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    const int aboveMax = compareDecimalTexts(t, KvShortNumberText(field.max));
    const int againstMin = compareDecimalTexts(t, KvShortNumberText(field.min));
    if (aboveMax > 0 || againstMin < 0 || (field.aboveMin && againstMin <= 0))
        return false;
    *value = v == 0 ? 0.0 : v; // "-0" is 0, never shown or stored with a sign
    return true;
}

bool KvReadNumber(const QString& text, const KvNumberField& field, int* value)
{
    KvNumberField whole = field;
    whole.decimals = 0;
    double v = 0;
    if (!KvReadNumber(text, whole, &v))
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool KvTakeNumber(QString& text, const KvNumberField& field, double* value)
{
    double v = 0;
    if (!KvReadNumber(text, field, &v))
        return false;
    // The digits as typed, with as many decimals ("1.50" stays "1.50"; ten
    // decimals beside eight whole digits are more than the double holds),
    // none after a lone point ("12." is "12": toInt would read it as 0), no
    // sign on zero and no leading zeros.
    const QString typed = text.trimmed();
    const bool negative = typed.startsWith(u'-');
    QString digits = negative || typed.startsWith(u'+') ? typed.mid(1) : typed;
    if (digits.endsWith(u'.'))
        digits.chop(1);
    while (digits.size() > 1 && digits.startsWith(u'0') && digits[1] != u'.')
        digits.remove(0, 1);
    if (digits.startsWith(u'.'))
        digits.prepend(u'0');
    text = negative && v != 0 ? QStringLiteral("-") + digits : digits;
    if (value)
        *value = v;
    return true;
}
