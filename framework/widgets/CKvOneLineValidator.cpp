#include "CKvOneLineValidator.h"

#include <QLineEdit>

namespace {

// A character of its own: a surrogate pair is one.
int CharLength(const QString& text, int i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

char32_t CodeAt(const QString& text, int i)
{
    return CharLength(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
}

bool IsCombiningMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// The CJK compatibility ideographs (GBK carries nine of them, U+F92C 郎 among
// them): composition would replace each by its unified twin, other GBK bytes
// than those typed.
bool IsCompatibilityIdeograph(char32_t c)
{
    return c >= 0xF900 && c <= 0xFAFF;
}

// Composes only a character followed by combining marks (a letter and its
// accent pasted apart become the one letter); every other character stays as
// typed, a compatibility ideograph even with a mark after it.
QString ComposeWhereMarksFollow(const QString& text)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const int start = i;
        const char32_t base = CodeAt(text, i);
        i += CharLength(text, i);
        bool marked = false;
        while (i < text.size() && IsCombiningMark(CodeAt(text, i))) {
            i += CharLength(text, i);
            marked = true;
        }
        const QString run = text.mid(start, i - start);
        out += marked && !IsCompatibilityIdeograph(base) ? run.normalized(QString::NormalizationForm_C) : run;
    }
    return out;
}

} // namespace

bool CKvOneLineValidator::HasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); i += CharLength(text, i))
        if (text[i].isSurrogate() && CharLength(text, i) == 1)
            return true;
    return false;
}

bool CKvOneLineValidator::IsInvisibleFormat(char32_t c)
{
    return c == 0x200B || c == 0x2060 || c == 0xFEFF || c == 0x00AD;
}

bool CKvOneLineValidator::IsControlCharacter(char32_t c)
{
    switch (c) {
    case 0x2028: // line and paragraph separators: a line break where the text is printed
    case 0x2029:
    case 0x061C: // the bidi marks and controls: they turn the text shown round
    case 0x200E:
    case 0x200F:
        return true;
    default:
        break;
    }
    return QChar::category(c) == QChar::Other_Control || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString CKvOneLineValidator::OneLine(const QString& text, bool composed)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (!IsControlCharacter(c.unicode()) && !(composed && IsInvisibleFormat(c.unicode())))
            kept += c;
    return composed ? ComposeWhereMarksFollow(kept) : kept;
}

QString CKvOneLineValidator::WithoutControls(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (c == u'\n' || c == u'\r' || !IsControlCharacter(c.unicode()))
            kept += c;
    return kept;
}

QValidator::State CKvOneLineValidator::validate(QString& input, int& pos) const
{
    // A password is kept as typed: the login compares it character for character.
    const auto* edit = qobject_cast<const QLineEdit*>(parent());
    const bool composed = !edit || edit->echoMode() == QLineEdit::Normal;
    if (HasLoneSurrogate(input))
        return Invalid; // the edit keeps its text: the paste is refused
    const QString kept = OneLine(input, composed);
    if (kept != input) {
        // The caret stays after what was before it.
        pos = qMin(OneLine(input.left(pos), composed).size(), kept.size());
        input = kept;
    }
    return Acceptable;
}
