/*
 * A dialog that lists staged records and lets the operator archive or delete the selected one or
 * all of them. The constructor builds the list and one row of buttons, each handler wrapped by
 * KvGuarded, and OnInitDialog makes the columns from the headers given and fills the list through
 * FillList. Deleting and archiving all go through refillAfter, so the list is filled again from
 * the staged records whether the command ends or throws. Deletion takes records out of the list
 * m_staged through CHandRawList::DeleteRecord.
 */
#include "CStagedArchiveDlg.h"

#include "CHandRaw.h"
#include "CKvExtList2.h"
#include "CWaitCursor.h"
#include "KvGuard.h"
#include "KvMessage.h"
#include "SysGlobals.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CStagedArchiveDlg::CStagedArchiveDlg(const Ids& ids, QWidget* parent, const QString& caption, CKvObjectList* staged,
                                     QStringList headers, QString noSelection)
    : CKvDialog(ids.dialog, parent, caption), m_staged(staged), m_headers(std::move(headers)),
      m_noSelection(std::move(noSelection))
{
    m_list = CreateControl<CKvExtList2>(ids.list);

    // One entry per button: its control id, its label and the member handler that the single loop
    // below wires to it.
    const struct
    {
        int id;
        const char* text;
        void (CStagedArchiveDlg::*handler)();
    } buttons[] = {
        {1174, "归档(&A)", &CStagedArchiveDlg::OnArchive},
        {1016, "全部归档(&W)", &CStagedArchiveDlg::OnArchiveAll},
        {1026, "删除(&D)", &CStagedArchiveDlg::OnDelete},
        {1134, "全部删除(&L)", &CStagedArchiveDlg::OnDeleteAll},
    };
    auto* row = new QHBoxLayout;
    for (const auto& b : buttons) {
        auto* button = CreateControl<QPushButton>(b.id);
        button->setText(QString::fromUtf8(b.text));
        // This keeps a focused button from becoming the dialog's default, so Enter cannot archive
        // or delete by accident.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, KvGuarded([this, h = b.handler](bool) { (this->*h)(); }));
        row->addWidget(button);
    }
    auto* back = CreateControl<QPushButton>(ids.back);
    back->setText(QStringLiteral("返回(&R)"));
    BindClose(back);
    row->addWidget(back);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(row);
}

bool CStagedArchiveDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // The list takes the button colour as its background.
    m_list->SetRowHeight(20);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_list->setPalette(palette);
    int column = 0;
    // Each column is as wide as its header's text plus 50 pixels.
    for (const QString& header : m_headers)
        m_list->InsertColumn(column++, header, m_list->fontMetrics().horizontalAdvance(header) + 50);
    FillList();
    return true;
}

int CStagedArchiveDlg::SelectedRow()
{
    // A negative row means nothing is selected; the operator is told with m_noSelection, and
    // callers only have to check the sign.
    const int row = m_list->GetSelectedRow();
    if (row < 0)
        PromptBox(m_noSelection, this);
    return row;
}

template <class Command> void CStagedArchiveDlg::refillAfter(Command command)
{
    // The wait cursor lasts through the command and the refill.
    CWaitCursor wait(GetMainDatabase());
    try {
        command();
    } catch (...) {
        // The list is refilled before the exception goes on, so it shows what is still staged
        // after a partial run.
        FillList();
        throw;
    }
    FillList();
}

void CStagedArchiveDlg::OnArchive()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    ArchiveRow(row);
    FillList();
}

void CStagedArchiveDlg::OnArchiveAll()
{
    // The count is taken before any row is archived.
    const int rows = m_list->GetItemCount();
    // What stays staged is what the operator deals with next (deletes it,
    // most often): its first row comes selected, whether the archive of all
    // ended or failed.
    struct SelectFirstLeft
    {
        CKvExtList2* list;
        // The destructor runs after refillAfter has refilled the list, whether it returned or
        // threw, so the selection lands on the refreshed rows.
        ~SelectFirstLeft()
        {
            if (list->GetItemCount() > 0)
                list->SelectRow(0);
        }
    } selectAfter{m_list};
    refillAfter([&] {
        // The loop stops at the first row whose ArchiveRow returns false; that row and every one
        // after it stay staged.
        for (int row = 0; row < rows; ++row)
            if (!ArchiveRow(row))
                break;
    });
}

void CStagedArchiveDlg::DeleteRecord(CKvPersistance* record)
{
    CHandRawList::DeleteRecord(*m_staged, record);
}

void CStagedArchiveDlg::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (AskBox(QStringLiteral("确实需要删除该记录吗？"), this) != IDYES)
        return;
    refillAfter([&] { DeleteRecord(static_cast<CKvPersistance*>(m_list->GetRowObject(row))); });
}

void CStagedArchiveDlg::OnDeleteAll()
{
    if (AskBox(QStringLiteral("确实需要删除全部记录吗？"), this) != IDYES)
        return;
    // The rows go one by one; a failure leaves the rest staged and listed.
    m_list->DeleteAllItems();
    refillAfter([&] {
        // The loop ends only when m_staged has no head, so each DeleteRecord must take its record
        // out of m_staged.
        while (CKvObject* head = m_staged->GetHead())
            DeleteRecord(static_cast<CKvPersistance*>(head));
    });
}
