/*
 * Shows a modal Qt message box described by a Windows-style style word and returns the pressed
 * button as a Windows-style answer code. Show builds the box on the stack, SetUpBox sets its
 * title, text, icon and buttons, and AnswerOf maps what exec returns.
 */
#include "CKvMessageBoxSink.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

void CKvMessageBoxSink::SetUpBox(QMessageBox& box, const QString& caption, const QString& text, int style)
{
    box.setWindowTitle(caption);
    box.setText(text);
    // The bits under 0xF0 pick the icon and those under 0x0F the buttons, each read separately.
    switch (style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (style & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    // Any other button value gets a single Ok button.
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Qt's own button texts follow its translations, which the program does not
    // load; the standard buttons keep their roles, so Escape and the answers stay.
    // Each answer of a question has its key, Cancel too (Alt+C, as the
    // dialogs' own 取消(&C)).
    const struct
    {
        QMessageBox::StandardButton button;
        const char16_t* text;
    } texts[] = {{QMessageBox::Yes, u"是(&Y)"},
                 {QMessageBox::No, u"否(&N)"},
                 {QMessageBox::Ok, u"确定"},
                 {QMessageBox::Cancel, u"取消(&C)"}};
    // box.button gives null for buttons the box lacks, so only the buttons it shows are renamed.
    for (const auto& entry : texts)
        if (QAbstractButton* button = box.button(entry.button))
            button->setText(QString::fromUtf16(entry.text));
}

int CKvMessageBoxSink::AnswerOf(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    // Ok and any value not listed map to IDOK.
    default:
        return IDOK;
    }
}

int CKvMessageBoxSink::Show(QObject* parent, const QString& caption, const QString& text, int style)
{
    // qobject_cast gives null for a parent that is not a widget, so the box then has no parent
    // window.
    QMessageBox box(qobject_cast<QWidget*>(parent));
    SetUpBox(box, caption, text, style);
    return AnswerOf(box.exec());
}
