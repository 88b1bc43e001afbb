/*
 * Tests CNumEdit, a line edit for numbers with a set count of decimals. Each test builds a fresh
 * edit and sets its decimals before its text and caret, then drives it with key presses, typed
 * characters, input-method events, mouse clicks and paste actions. The tests check that every way
 * text can arrive obeys one set of key rules, that a read-only edit takes none of them, and that
 * SetValue and GetValue convert between the text and a double. kPasteWays is shared by the paste
 * test and the read-only test, so a new paste way is checked both ways.
 */
#include "CNumEdit.h"
#include "KvUiTestUtil.h"

#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// One table row: the decimals, the starting text and caret, one typed character ('\b' standing for
// Backspace), and the text expected afterwards.
struct TypedCase
{
    int decimals;
    const char* text;
    int caret;
    QChar typed;
    const char* expected;
};

// gtest finds this by argument lookup and prints a failing row readably instead of as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << "decimals " << c.decimals << ", \"" << c.text << "\" caret " << c.caret << ", typed '"
        << QString(c.typed).toStdString() << "'";
}

class NumEditTyping : public ::testing::TestWithParam<TypedCase>
{
};

TEST_P(NumEditTyping, FiltersTheTypedCharacter)
{
    const TypedCase& c = GetParam();
    CNumEdit edit;
    edit.SetDecimals(c.decimals);
    edit.setText(QString::fromUtf8(c.text));
    edit.setCursorPosition(c.caret);
    // Backspace goes in as the key with its "\b" text, so the edit's own deletion runs rather than
    // a typed character.
    if (c.typed == u'\b')
        PressKey(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    else
        TypeChar(&edit, c.typed);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected));
}

// Worked rows: {2,"12.34",1,'5'} gives "152.34", because the decimal limit binds only after the
// point. {2,"5",0,'-'} gives "-5.00", because a minus at the start negates the value and reformats
// it with two decimals. {2,"123",1,'.'} gives "1.23", because the point leaves two decimals, but
// "1234" at caret 1 would leave three, so the point is refused.
INSTANTIATE_TEST_SUITE_P(Table, NumEditTyping,
                         ::testing::Values(
                             // Two decimals holding 12.34: no third decimal, digits before the point, one point only.
                             TypedCase{2, "12.34", 5, u'5', "12.34"}, TypedCase{2, "12.34", 4, u'5', "12.34"},
                             TypedCase{2, "12.34", 1, u'5', "152.34"}, TypedCase{2, "12.34", 2, u'5', "125.34"},
                             TypedCase{2, "12.34", 5, u'.', "12.34"}, TypedCase{2, "12.3", 4, u'5', "12.35"},
                             // The sign: nothing in front of it; "-" at the start negates with the decimals.
                             TypedCase{2, "-5", 0, u'7', "-5"}, TypedCase{2, "-5", 1, u'7', "-75"},
                             TypedCase{2, "-5", 0, u'-', "5.00"}, TypedCase{2, "5", 0, u'-', "-5.00"},
                             TypedCase{2, "12", 1, u'-', "12"},
                             // Nothing to negate: the sign goes in and the caret follows it.
                             TypedCase{2, "", 0, u'-', "-"}, TypedCase{0, "0", 0, u'-', "-"},
                             // No decimals: a point only at the end, and no digit after it.
                             TypedCase{0, "12", 2, u'.', "12."}, TypedCase{0, "12", 1, u'.', "12"},
                             TypedCase{0, "12.", 3, u'3', "12."}, TypedCase{2, "123", 1, u'.', "1.23"},
                             TypedCase{2, "1234", 1, u'.', "1234"},
                             // Everything else is refused; backspace works.
                             TypedCase{2, "12", 2, u'a', "12"}, TypedCase{2, "12", 2, u' ', "12"},
                             TypedCase{2, "12", 2, u'+', "12"}, TypedCase{2, "12", 2, u'\b', "1"}));

// Negation reformats the text, so a second minus returns "3.50" rather than the "3.5" that was
// set.
TEST(NumEdit, NegatingTwiceAtTheStartRestoresTheValue)
{
    CNumEdit edit;
    edit.SetDecimals(2);
    edit.setText(QStringLiteral("3.5"));
    edit.setCursorPosition(0);
    TypeChar(&edit, u'-');
    EXPECT_EQ(edit.text(), QStringLiteral("-3.50"));
    TypeChar(&edit, u'-');
    EXPECT_EQ(edit.text(), QStringLiteral("3.50"));
}

TEST(NumEdit, ControlCharactersDoNotReachTheText)
{
    CNumEdit edit;
    edit.SetDecimals(2);
    edit.setText(QStringLiteral("12"));
    QApplication::clipboard()->clear(); // Ctrl+V's own character is no paste
    // "\x16" is the character Ctrl+V carries. With an empty clipboard, nothing may be inserted at
    // all.
    PressKey(&edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
}

TEST(NumEdit, InputMethodTextAndDropsPassTheFilterToo)
{
    CNumEdit edit;
    edit.SetDecimals(2);
    edit.setText(QStringLiteral("1"));
    edit.setCursorPosition(1);
    // Composing (pre-edit) text leaves the value alone until it is committed.
    QInputMethodEvent composing(QStringLiteral("abc"), {});
    QApplication::sendEvent(&edit, &composing);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    QInputMethodEvent committed;
    // The commit is filtered character by character as if typed: 2 is kept, 元 is refused, the
    // point and 3 are kept, the full-width ４ is refused, 5 is kept as the second decimal, the
    // minus is refused away from the start, and 6 would be a third decimal. That gives "12.35",
    // unlike a paste, which goes in whole or not at all.
    committed.setCommitString(QStringLiteral("2元.3４5-6"));
    QApplication::sendEvent(&edit, &committed);
    EXPECT_EQ(edit.text(), QStringLiteral("12.35"));
    EXPECT_FALSE(edit.acceptDrops());
}

// An input method that replaces text beside the caret (a correction, a
// candidate chosen for what was typed before) replaces it here too; what it
// commits still passes the rules.
TEST(NumEdit, AnInputMethodsReplacementReplacesTheTextItNames)
{
    // start and length give the range to replace, counted from the caret as in
    // QInputMethodEvent::setCommitString. For example, "1234" with the caret at 1, start 1 and
    // length 2 removes "34", so inserting "9" gives "129".
    const struct
    {
        const char* what;
        const char* text;
        int caret;
        int start;
        int length;
        const char16_t* committed;
        const char* result;
        int caretAfter;
    } cases[] = {
        {"the last decimal corrected", "12.34", 5, -1, 1, u"5", "12.35", 5},
        {"the whole figure replaced", "123", 3, -3, 3, u"456", "456", 3},
        {"digits after the caret replaced", "100", 1, 0, 2, u"5", "15", 2},
        {"replaced ahead of the caret", "1234", 1, 1, 2, u"9", "129", 1},
        {"a range reaching past the end", "12", 2, -1, 5, u"8", "18", 2},
        {"a full-width digit is still refused", "12", 2, -1, 1, u"\uff15", "1", 1},
        {"no replacement: typed at the caret", "12", 1, 0, 0, u"3", "132", 2},
    };
    for (const auto& c : cases) {
        CNumEdit edit;
        edit.SetDecimals(2);
        edit.setText(QString::fromUtf8(c.text));
        edit.setCursorPosition(c.caret);
        QInputMethodEvent event;
        event.setCommitString(QString::fromUtf16(c.committed), c.start, c.length);
        QApplication::sendEvent(&edit, &event);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.result)) << c.what;
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter) << c.what;
    }
}

// Every way a text reaches the edit from the clipboard or the X11 selection.
struct PasteWay
{
    // The label printed when a paste way fails.
    const char* how;
    // Puts the text where this way reads it, then triggers the paste.
    std::function<void(CNumEdit&, const QString&)> paste;
};

const PasteWay kPasteWays[] = {
    {"Shift+Insert",
     [](CNumEdit& e, const QString& text) {
         QApplication::clipboard()->setText(text);
         PressKey(&e, Qt::Key_Insert, QString(), Qt::ShiftModifier);
     }},
    {"Ctrl+V",
     [](CNumEdit& e, const QString& text) {
         QApplication::clipboard()->setText(text);
         PressKey(&e, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
     }},
    {"context menu",
     [](CNumEdit& e, const QString& text) {
         QApplication::clipboard()->setText(text);
         // The caller owns the returned menu, and it is deleted at the end of the lambda.
         std::unique_ptr<QMenu> menu(e.CreateContextMenu());
         auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
         if (!paste) {
             // A missing Paste action is tolerated only on a read-only edit.
             EXPECT_TRUE(e.isReadOnly()) << "only a read-only edit's menu has no Paste";
             return;
         }
         paste->trigger();
     }},
    {"middle click",
     [](CNumEdit& e, const QString& text) {
         if (!QApplication::clipboard()->supportsSelection()) {
             e.PasteFiltered(); // no X11 selection on this platform: the path it takes
             return;
         }
         QApplication::clipboard()->setText(text, QClipboard::Selection);
         const int caret = e.cursorPosition();
         MouseClick(&e, e.rect().center(), Qt::MiddleButton);
         e.setCursorPosition(caret);
     }},
};

TEST(NumEdit, EveryWayOfPastingTypesThePasteByTheKeyRules)
{
    for (const PasteWay& way : kPasteWays) {
        // The first text is taken whole. The second holds characters the keys refuse, so the edit
        // keeps its "1".
        for (const auto& [pasted, expected] : {std::pair{"2.35", "12.35"}, std::pair{"2元.3４5x", "1"}}) {
            CNumEdit edit;
            edit.SetDecimals(2);
            edit.setText(QStringLiteral("1"));
            edit.setCursorPosition(1);
            // This also fills the clipboard for the middle-click way, which on a platform without
            // a selection calls PasteFiltered without setting any text itself.
            QApplication::clipboard()->setText(QString::fromUtf8(pasted));
            way.paste(edit, QString::fromUtf8(pasted));
            EXPECT_EQ(edit.text(), QString::fromUtf8(expected)) << way.how << ", pasted " << pasted;
        }
    }
}

TEST(NumEdit, APasteGoesInWholeWhenTheKeysWouldTakeEveryCharacterElseNotAtAll)
{
    struct Case
    {
        int decimals;
        const char* text;
        int caret;
        const char* pasted;
        const char* expected;
    };
    const Case cases[] = {
        // Typed one by one the keys take them all.
        {2, "", 0, "-3.5", "-3.5"},
        {0, "", 0, "150", "150"},
        {2, "-3", 2, "5", "-35"},
        {2, "5", 0, "-", "-5.00"}, // a sign at the start negates, as typed
        // One character the keys refuse refuses the paste: nothing is dropped.
        {0, "", 0, "1,5", ""},
        {0, "", 0, "1e3", ""},
        {2, "", 0, "1 234,50", ""},
        {0, "", 0, "\u22125", ""}, // a minus sign that is not "-"
        {0, "", 0, "0x10", ""},
        {0, "", 0, "12\n34", ""},
        {2, "", 0, "１２", ""},
        {0, "7", 1, " 8", "7"},
        {2, "1", 1, "2.345", "1"},
        {2, "1.5", 3, ".5", "1.5"},
        {2, "12", 2, "-5", "12"},
        {2, "-3", 0, "5", "-3"},
        {2, "7", 0, "-1", "7"}, // "-" negates 7, then no digit goes in front of the sign
        {0, "", 0, "1.5", ""},
    };
    for (const Case& c : cases) {
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        CNumEdit edit;
        edit.SetDecimals(c.decimals);
        edit.setText(QString::fromUtf8(c.text));
        edit.setCursorPosition(c.caret);
        // Ctrl+V is always used here; the other paths are covered by the kPasteWays test.
        PressKey(&edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << "pasted " << c.pasted << " into " << c.text;
    }
}

TEST(NumEdit, AReadOnlyEditTakesNoKeyPasteCutOrInputMethodTextButCopies)
{
    using Change = std::function<void(CNumEdit&)>;
    // Builds a change that presses one key, with its text and modifiers.
    const auto key = [](int k, const char* text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [=](CNumEdit& e) { PressKey(&e, k, QString::fromUtf8(text), modifiers); };
    };
    // Wraps a change so that it starts from a given caret position.
    const auto fromCaret = [](int caret, Change change) {
        return [=](CNumEdit& e) {
            e.setCursorPosition(caret);
            change(e);
        };
    };
    struct Case
    {
        const char* what;
        Change change;
    };
    std::vector<Case> cases = {
        {"a digit", key(Qt::Key_1, "1")},
        {"a digit at the start", fromCaret(0, key(Qt::Key_5, "5"))},
        {"a minus at the start", fromCaret(0, key(Qt::Key_Minus, "-"))},
        {"a point", fromCaret(1, key(Qt::Key_Period, "."))},
        {"backspace", key(Qt::Key_Backspace, "\b")},
        {"delete", fromCaret(0, key(Qt::Key_Delete, ""))},
        {"all selected, then a digit",
         [](CNumEdit& e) {
             e.selectAll();
             TypeChar(&e, u'9');
         }},
        {"cut",
         [](CNumEdit& e) {
             e.selectAll();
             QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
         }},
        {"undo of the last typing", key(Qt::Key_Z, "\x1a", Qt::ControlModifier)},
        {"input-method text",
         [](CNumEdit& e) {
             QInputMethodEvent committed;
             committed.setCommitString(QStringLiteral("10"));
             QApplication::sendEvent(&e, &committed);
         }},
        {"input-method replacement",
         [](CNumEdit& e) {
             QInputMethodEvent committed;
             committed.setCommitString(QStringLiteral("1"), -2, 2);
             QApplication::sendEvent(&e, &committed);
         }},
    };
    // way is captured by reference. It points into the static kPasteWays, so it outlives the
    // cases.
    for (const PasteWay& way : kPasteWays)
        cases.push_back({way.how, [&way](CNumEdit& e) { way.paste(e, QStringLiteral("10")); }});

    for (const Case& c : cases) {
        CNumEdit edit;
        edit.SetDecimals(4);
        edit.setText(QStringLiteral("0.00"));
        // end(false) moves the caret to the end without selecting. The typed 7 then becomes the
        // third of four decimals.
        edit.end(false);
        TypeChar(&edit, u'7'); // something to undo
        ASSERT_EQ(edit.text(), QStringLiteral("0.007"));
        edit.setReadOnly(true); // a right the operator lacks, a box not ticked
        c.change(edit);
        EXPECT_EQ(edit.text(), QStringLiteral("0.007")) << c.what;
    }

    // Selecting and copying still work.
    CNumEdit edit;
    edit.SetDecimals(4);
    // With four decimals, SetValue(12.5) shows "12.5000", and the copy must carry exactly that
    // text.
    edit.SetValue(12.5);
    edit.setReadOnly(true);
    QApplication::clipboard()->clear();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12.5000"));
}

TEST(NumEdit, AMinusTypedIntoAnEmptyEditMakesANegativeNumber)
{
    // "-100" into an emptied edit with ten decimals, "-5" into an empty one.
    struct Case
    {
        int decimals;
        const char* typed;
        double value;
    };
    // An empty edit takes a leading minus as a sign (see the {2,"",0,'-'} row), and the digits
    // follow. With ten decimals, "-100" stays as typed and is not padded.
    for (const Case& c : {Case{10, "-100", -100}, Case{0, "-5", -5}, Case{2, "-0.5", -0.5}}) {
        CNumEdit edit;
        edit.SetDecimals(c.decimals);
        edit.SetValue(1);
        edit.clear();
        TypeText(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.typed;
    }
}

// A plain QLineEdit comes first so that Tab enters the CNumEdit from outside, as in a dialog.
class NumEditAsAnEditField : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_window);
        m_first = new QLineEdit(&m_window);
        m_edit = new CNumEdit(&m_window);
        m_edit->SetDecimals(4);
        m_edit->SetValue(0);
        layout->addWidget(m_first);
        layout->addWidget(m_edit);
        // An ASSERT in SetUp stops the test before its body runs when the window cannot be shown
        // active.
        ASSERT_TRUE(ShowActive(&m_window));
        m_first->setFocus();
    }

    QWidget m_window;
    QLineEdit* m_first = nullptr;
    CNumEdit* m_edit = nullptr;
};

// Tab selects the preset "0.0000", so the typed digits replace it instead of being refused as a
// fifth decimal.
TEST_F(NumEditAsAnEditField, TabSelectsThePresetValueSoTypingReplacesIt)
{
    PressKey(m_first, Qt::Key_Tab);
    ASSERT_TRUE(m_edit->hasFocus());
    TypeText(m_edit, QStringLiteral("0.52"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("0.52"));

    PressKey(m_edit, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
    ASSERT_TRUE(m_first->hasFocus());
    PressKey(m_first, Qt::Key_Tab);
    // On the second entry the selection is "0.52". A minus typed over it replaces the value, and
    // does not negate it, giving "-5".
    TypeText(m_edit, QStringLiteral("-5"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("-5"));
}

TEST_F(NumEditAsAnEditField, SelectCopyCutAndPasteWorkFromTheKeyboard)
{
    PressKey(m_first, Qt::Key_Tab);
    ASSERT_TRUE(m_edit->hasFocus());
    m_edit->setText(QStringLiteral("12.5"));
    m_edit->setCursorPosition(4);

    QTest::keyClick(m_edit, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(m_edit->selectedText(), QStringLiteral("12.5"));
    QTest::keyClick(m_edit, Qt::Key_End);
    QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m_edit->selectedText(), QStringLiteral("12.5"));
    QApplication::clipboard()->clear();
    QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12.5"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("12.5"));

    QTest::keyClick(m_edit, Qt::Key_Home);
    QTest::keyClick(m_edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(m_edit, Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right twice from Home selects "12", so cutting leaves ".5".
    QTest::keyClick(m_edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
    EXPECT_EQ(m_edit->text(), QStringLiteral(".5"));

    QTest::keyClick(m_edit, Qt::Key_End);
    QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
    // The whole text ".5" is selected, so pasting "12" replaces it.
    QTest::keyClick(m_edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m_edit->text(), QStringLiteral("12"));
}

TEST(NumEdit, SetValueRoundsHalfUpAtTheDecimals)
{
    struct Case
    {
        double value;
        int decimals;
        const char* shown;
    };
    // Halves go up: 1.005 shows "1.01" even though its double lies just below 1.005, 2.5 shows
    // "3", and -1.005 shows "-1.00". Large values keep every integer digit.
    for (const Case& c : {Case{1.005, 2, "1.01"}, Case{2.5, 0, "3"}, Case{-1.005, 2, "-1.00"}, Case{0, 4, "0.0000"},
                          Case{1234567.891, 2, "1234567.89"}, Case{12.5, 10, "12.5000000000"}}) {
        CNumEdit edit;
        edit.SetDecimals(c.decimals);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << c.value << " with " << c.decimals;
    }
}

TEST(NumEdit, GetValueReadsTheTextAsAtofDoes)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // As with atof, leading blanks are skipped, reading stops at the first unusable character
    // ("1,5" gives 1), an exponent is read, and text with no number gives 0.
    for (const Case& c : {Case{"", 0}, Case{"abc", 0}, Case{"-", 0}, Case{".", 0}, Case{"12.5abc", 12.5},
                          Case{" -3.25", -3.25}, Case{"1e3", 1000}, Case{"2.", 2}, Case{"1,5", 1}}) {
        CNumEdit edit;
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.text;
    }
}

} // namespace
