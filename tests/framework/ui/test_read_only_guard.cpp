#include "CKvEdit.h"
#include "CNumEdit.h"
#include "KvUiTestUtil.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One kind of field the dialogs draw: how to make it, set it read-only or
// not, and read what it shows.
struct FieldKind
{
    const char* name;
    std::function<QWidget*()> make;
    std::function<void(QWidget*, bool)> setReadOnly;
    std::function<QString(QWidget*)> text;
};

template <class Edit> FieldKind LineField(const char* name)
{
    return {name, [] { return new Edit; }, [](QWidget* w, bool on) { static_cast<QLineEdit*>(w)->setReadOnly(on); },
            [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }};
}

template <class Edit> FieldKind DocumentField(const char* name)
{
    return {name, [] { return new Edit; }, [](QWidget* w, bool on) { static_cast<Edit*>(w)->setReadOnly(on); },
            [](QWidget* w) { return static_cast<Edit*>(w)->toPlainText(); }};
}

const FieldKind kFieldKinds[] = {
    LineField<QLineEdit>("QLineEdit"),
    LineField<CKvEdit>("CKvEdit"),
    LineField<CNumEdit>("CNumEdit"),
    DocumentField<QPlainTextEdit>("QPlainTextEdit"),
    DocumentField<QTextEdit>("QTextEdit"),
    DocumentField<QTextBrowser>("QTextBrowser"),
    {"QDateEdit", [] { return new QDateEdit(QDate(2026, 12, 10)); },
     [](QWidget* w, bool on) { static_cast<QDateEdit*>(w)->setReadOnly(on); },
     [](QWidget* w) { return static_cast<QDateEdit*>(w)->text(); }},
};

// Whether the focused field takes input-method text, asked as the platform's
// input context asks before it composes anything for a key (a compose key, a
// Chinese input method).
bool FocusTakesInputMethodText()
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(QGuiApplication::focusObject(), &query);
    return query.value(Qt::ImEnabled).toBool();
}

// A field drawn read-only tells the input method it takes no text and keeps
// what the program set when one commits text anyway; the same field editable
// takes it, so the event reached the field the way a user's does.
TEST(ReadOnlyGuard, AReadOnlyFieldTakesNoInputMethodTextWhereAnEditableOneDoes)
{
    for (const FieldKind& kind : kFieldKinds) {
        SCOPED_TRACE(kind.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* field = kind.make();
        layout->addWidget(field);
        layout->addWidget(new QLineEdit); // somewhere else the focus could be
        ASSERT_TRUE(ShowActive(&window));

        kind.setReadOnly(field, true);
        MouseClick(field);
        ASSERT_TRUE(field->hasFocus());
        const QString before = kind.text(field);
        EXPECT_FALSE(FocusTakesInputMethodText());
        CommitAsAnInputMethodDoes(QStringLiteral("5"));
        CommitAsAnInputMethodDoes(QStringLiteral("0001张"));
        EXPECT_EQ(kind.text(field), before);

        kind.setReadOnly(field, false); // a field a check box makes editable again
        EXPECT_TRUE(FocusTakesInputMethodText());
        CommitAsAnInputMethodDoes(QStringLiteral("5"));
        EXPECT_NE(kind.text(field), before);
    }
}

} // namespace
