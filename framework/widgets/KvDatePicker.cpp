#include "KvDatePicker.h"

#include "KvMessage.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

namespace {

// Keeps a date box's minimum width when its font or style changes.
class CDateBoxWidthKeeper : public QObject
{
public:
    explicit CDateBoxWidthKeeper(QDateTimeEdit* box) : QObject(box) { box->installEventFilter(this); }

    static void Apply(QDateTimeEdit* box) { box->setMinimumWidth(KvDateBoxWidth(*box)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::FontChange || type == QEvent::StyleChange)
            Apply(static_cast<QDateTimeEdit*>(watched));
        return false;
    }
};

// Tab and Shift+Tab leave a date box for the next or previous control, as
// they leave every other field; Qt's date box would use them to walk through
// the year, month and day, so that a Tab followed by a number typed for the
// next field silently changed the month. The arrow keys and typing still move
// between the parts.
class CDateBoxTabLeaver : public QObject
{
public:
    explicit CDateBoxTabLeaver(QDateTimeEdit* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QDateTimeEdit*>(watched);
        if (event->type() == QEvent::FocusIn)
            return enteredBackwards(box, static_cast<QFocusEvent*>(event));
        if (event->type() != QEvent::KeyPress || m_passing)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (!tab)
            return typed(box, key);
        // The parent steps the focus on from the box as for any other field.
        if (QWidget* parent = box->parentWidget())
            QCoreApplication::sendEvent(parent, event);
        return true;
    }

private:
    // Qt selects the last part (the day) of a box entered by Shift+Tab, so
    // that a whole date typed there went into the day. Entered backwards,
    // the box selects its first part, as when Tab enters it.
    static bool enteredBackwards(QDateTimeEdit* box, QFocusEvent* event)
    {
        if (event->reason() != Qt::BacktabFocusReason)
            return false;
        QFocusEvent forwards(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &forwards);
        return true;
    }

    // A digit the box refuses (typed past the last part, or one no date can
    // take there) would leave a date other than the one typed: the operator
    // is told, with the date the box now holds, and the first part is
    // selected to type the date anew. Told once until a digit is taken again.
    bool typed(QDateTimeEdit* box, QKeyEvent* key)
    {
        const QString text = key->text();
        if (text.size() != 1 || !text.front().isDigit())
            return false;
        const QString before = box->text();
        m_passing = true;
        QCoreApplication::sendEvent(box, key);
        m_passing = false;
        if (box->text() != before) {
            m_told = false;
            return true;
        }
        if (!m_told) {
            m_told = true;
            box->setCurrentSectionIndex(0);
            box->setSelectedSection(box->sectionAt(0));
            PromptBox(QStringLiteral("日期中输入的“%1”未被接受，日期现为%2，请核对后重新输入！").arg(text, box->text()),
                      box);
        }
        return true;
    }

    bool m_passing = false;
    bool m_told = false;
};

} // namespace

void KvTabLeavesDateBox(QDateTimeEdit* box)
{
    new CDateBoxTabLeaver(box);
}

int KvDateBoxWidth(const QDateTimeEdit& box)
{
    // The last day of a year at the end of a day: two-digit fields at their widest.
    const QString sample = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)).toString(box.displayFormat());
    // As the box measures itself: a space after the text and room for the cursor.
    const QSize text(box.fontMetrics().horizontalAdvance(sample + u' ') + 2, box.fontMetrics().height());
    QStyle* style = box.style();
    if (box.calendarPopup()) {
        // A calendar picker is drawn as an editable combo box, arrow and all.
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = true;
        option.frame = box.hasFrame();
        option.subControls = QStyle::SC_All;
        return style->sizeFromContents(QStyle::CT_ComboBox, &option, text, &box).width();
    }
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.buttonSymbols = box.buttonSymbols();
    option.frame = box.hasFrame();
    option.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    return style->sizeFromContents(QStyle::CT_SpinBox, &option, text, &box).width();
}

void KvMakeDatePicker(QDateTimeEdit* box, const QString& format)
{
    box->setCalendarPopup(true);
    box->setDisplayFormat(format);
    CDateBoxWidthKeeper::Apply(box);
    new CDateBoxWidthKeeper(box);
    KvTabLeavesDateBox(box);
}
