#include "CKvMessageBoxSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

using ButtonTexts = std::map<int, QString>; // answer number -> button text

ButtonTexts Buttons(QMessageBox& box)
{
    ButtonTexts shown;
    for (QAbstractButton* button : box.buttons())
        shown[CKvMessageBoxSink::AnswerOf(box.standardButton(button))] = button->text();
    return shown;
}

TEST(KvMessageBoxSink, ButtonsOfEachStyleCarryTheProgramsTexts)
{
    const QString yes = QStringLiteral("是(&Y)"), no = QStringLiteral("否(&N)"), ok = QStringLiteral("确定"),
                  cancel = QStringLiteral("取消(&C)");
    struct Case
    {
        int style;
        ButtonTexts buttons;
        QMessageBox::Icon icon;
    };
    for (const Case& c : {Case{MB_OK | MB_ICONINFORMATION, {{IDOK, ok}}, QMessageBox::Information},
                          Case{MB_OK | MB_ICONERROR, {{IDOK, ok}}, QMessageBox::Critical},
                          Case{MB_OKCANCEL | MB_ICONWARNING, {{IDOK, ok}, {IDCANCEL, cancel}}, QMessageBox::Warning},
                          Case{MB_YESNO | MB_ICONQUESTION, {{IDYES, yes}, {IDNO, no}}, QMessageBox::Question},
                          Case{MB_YESNOCANCEL, {{IDYES, yes}, {IDNO, no}, {IDCANCEL, cancel}}, QMessageBox::NoIcon}}) {
        QMessageBox box;
        CKvMessageBoxSink::SetUpBox(box, QStringLiteral("提示"), QStringLiteral("是否删除？"), c.style);
        EXPECT_EQ(Buttons(box), c.buttons) << c.style;
        EXPECT_EQ(box.icon(), c.icon) << c.style;
        EXPECT_EQ(box.windowTitle(), QStringLiteral("提示"));
        EXPECT_EQ(box.text(), QStringLiteral("是否删除？"));
    }
}

// Shows a real box through the sink; a timer presses the button with the given
// text (or Escape when it is empty), or the key with Alt when one is given. A
// second timer closes any box still open, so the test can never block: the
// answer is then 0, whatever button closed it.
int AnswerShownBox(int style, const QString& press, Qt::Key altKey = Qt::Key_unknown)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, press, altKey] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (altKey != Qt::Key_unknown) {
            // A button's key works in the active window only: the key waits
            // until the box is that window.
            if (QApplication::activeWindow() != box) {
                box->activateWindow();
                return;
            }
            poll->stop();
            QTest::keyClick(box, altKey, Qt::AltModifier);
            return;
        }
        poll->stop();
        if (press.isEmpty()) {
            box->close(); // the window's close button: the box's escape button answers
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == press)
                button->click();
    });
    poll->start();
    QTimer guard;
    guard.setSingleShot(true);
    bool unanswered = false;
    QObject::connect(&guard, &QTimer::timeout, [&unanswered] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        unanswered = true;
        if (box && !box->buttons().isEmpty())
            box->buttons().first()->click();
    });
    guard.start(5000);
    CKvMessageBoxSink sink;
    const int answer = sink.Show(nullptr, QStringLiteral("请选择"), QStringLiteral("是否继续？"), style);
    delete poll;
    return unanswered ? 0 : answer;
}

TEST(KvMessageBoxSink, ShownBoxAnswersWithTheCallersNumbers)
{
    struct Case
    {
        int style;
        const char* press;
        int answer;
    };
    for (const Case& c : {Case{MB_YESNO | MB_ICONQUESTION, "是(&Y)", IDYES},
                          Case{MB_YESNO | MB_ICONQUESTION, "否(&N)", IDNO}, Case{MB_YESNOCANCEL, "取消(&C)", IDCANCEL},
                          Case{MB_OKCANCEL, "确定", IDOK}, Case{MB_OKCANCEL, "", IDCANCEL}, Case{MB_OK, "", IDOK}})
        EXPECT_EQ(AnswerShownBox(c.style, QString::fromUtf8(c.press)), c.answer) << c.style << " " << c.press;
}

// A question of three answers is answered from the keyboard alone: each
// button has its key, the Cancel too (not only Escape, which closes as well).
TEST(KvMessageBoxSink, EachAnswerOfAQuestionHasItsKey)
{
    for (const auto& [key, answer] : {std::pair{Qt::Key_Y, IDYES}, {Qt::Key_N, IDNO}, {Qt::Key_C, IDCANCEL}})
        EXPECT_EQ(AnswerShownBox(MB_YESNOCANCEL | MB_ICONQUESTION, QString(), key), answer) << key;
}

} // namespace
