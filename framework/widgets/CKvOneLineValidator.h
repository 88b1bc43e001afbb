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
// own code, and so its GBK bytes. A password field's text is left uncomposed.
class CKvOneLineValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    // The text as the field keeps it, composed or not.
    static QString OneLine(const QString& text, bool composed = true);
    // A multi-line text (a 备注) as it is kept: the same control characters
    // left out, its line breaks (CR, LF) kept.
    static QString WithoutControls(const QString& text);
    // What a one-line field leaves out.
    static bool IsControlCharacter(char32_t c);
};
