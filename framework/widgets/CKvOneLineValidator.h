#pragma once

#include <QValidator>

// The check of every one-line text field (CKvEdit, the text editor of list
// cells): control characters (U+0000 to U+001F, U+007F to U+009F: a NUL, a
// line feed, a tab, ...; the line and paragraph separators U+2028 and U+2029;
// the bidi marks and controls such as U+202E, which turn the text shown round)
// are taken out of what is typed, pasted or dropped, since they would split or
// cut the line where it is stored, printed or handed on; and a letter followed
// by combining marks is kept composed (NFC), so that an accented letter pasted
// as letter + accent is the same text as the one typed. Every other character
// stays as typed: a CJK compatibility ideograph (U+F900 to U+FAFF) keeps its
// own code, and so its GBK bytes. The invisible format characters (a zero-width
// space U+200B, the word joiner U+2060, a byte-order mark U+FEFF, a soft hyphen
// U+00AD) are left out too: a name holding one is another text than the one
// shown, and a search by the visible name would miss it. A text holding a
// surrogate without its other half (no character: it would be stored as "?")
// is refused as a whole. A password field's text is left uncomposed and keeps
// its invisible characters, as typed.
class CKvOneLineValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    // The text as the field keeps it, composed (and without invisible format
    // characters) or not.
    static QString OneLine(const QString& text, bool composed = true);
    // A multi-line text (a 备注) as it is kept: the same control characters
    // left out, its line breaks (CR, LF) kept.
    static QString WithoutControls(const QString& text);
    // Whether the text holds a surrogate without its other half: no
    // character, no GBK byte holds it and it would be stored as "?".
    static bool HasLoneSurrogate(const QString& text);
    // What a one-line field leaves out.
    static bool IsControlCharacter(char32_t c);
    // What a one-line field other than a password leaves out as well.
    static bool IsInvisibleFormat(char32_t c);
};
