/*
 * Lists the stored operators and runs the add, modify, delete and view commands on them through
 * the operator editor. refill reloads m_operators from the store and rebuilds the list, each row
 * carrying a pointer to an operator owned by m_operators, so every command reads the current
 * selection afresh and refills after any change. selectedOperator gives the operator of the
 * selected row and prompts when there is none. preset copies an operator into the editor before
 * each DoModal. Deletion checks references twice, the second time inside a transaction.
 */
#include "COperatorListDlg.h"

#include "CAdoConnection.h"
#include "CKvExtList2.h"
#include "COperatorEditDlg.h"
#include "KvAdminUi.h"
#include "KvMessage.h"
#include "KvOperatorReferences.h"
#include "SysGlobals.h"

#include <QPushButton>

namespace {

// True for the two operator codes "qz" and "vx". OnModify lets neither be changed; OnDelete
// refuses only "qz".
bool isBuiltIn(const QString& operatorNo)
{
    return operatorNo == QStringLiteral("qz") || operatorNo == QStringLiteral("vx");
}

const QString kSelectOperator = QStringLiteral("请选择操作员！");

} // namespace

// Each button's handler runs through OnClickGuarded, which is where failures that the handlers
// rethrow are reported.
COperatorListDlg::COperatorListDlg(QWidget* parent, const QString& caption) : CKvDialog(141, parent, caption)
{
    m_list = CreateControl<CKvExtList2>(1035);
    QPushButton* add = MakeDialogButton(this, 1024, QStringLiteral("增加(&A)"));
    QPushButton* modify = MakeDialogButton(this, 1025, QStringLiteral("修改(&M)"));
    QPushButton* remove = MakeDialogButton(this, 1026, QStringLiteral("删除(&D)"));
    QPushButton* view = MakeDialogButton(this, 1038, QStringLiteral("查看(&V)"));
    QPushButton* back = MakeCloseButton(this, 1001, QStringLiteral("返回(&R)"));
    OnClickGuarded(add, this, [this] { OnAdd(); });
    OnClickGuarded(modify, this, [this] { OnModify(); });
    OnClickGuarded(remove, this, [this] { OnDelete(); });
    OnClickGuarded(view, this, [this] { OnView(); });
    LayOutDialog(this, m_list, {add, modify, remove, view}, {back});
}

bool COperatorListDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    SetUpManagementList(m_list, {QStringLiteral("操作员代码"), QStringLiteral("操作员姓名")}, 20);
    // The first fill comes after the columns exist, so every row gets both its code and its name
    // cell.
    refill();
    return true;
}

void COperatorListDlg::refill()
{
    // The rows point into m_operators, and LoadAll may replace those objects, so the rows go
    // before the reload and are rebuilt after it.
    m_list->DeleteAllItems();
    m_operators.LoadAll();
    for (int i = 0; i < m_operators.GetCount(); ++i) {
        COperator* op = m_operators.At(i);
        const int row = m_list->InsertRow(i, op->GetOperatorNo(), op);
        m_list->SetItemText(row, 1, op->GetOperatorName());
    }
}

// Returns nullptr after showing missing when no row is selected. Otherwise it returns the row's
// object, which stays valid only until the next refill.
COperator* COperatorListDlg::selectedOperator(const QString& missing)
{
    const int row = m_list->GetSelectedRow();
    if (row < 0) {
        PromptBox(missing, this);
        return nullptr;
    }
    return static_cast<COperator*>(m_list->GetRowObject(row));
}

// Copies the rights as a QVector, so the editor never holds the operator's own storage.
void COperatorListDlg::preset(COperatorEditDlg& editor, const COperator& op)
{
    editor.m_operatorNo = op.GetOperatorNo();
    editor.m_operatorName = op.GetOperatorName();
    editor.m_stationNo = op.GetStationNo();
    const QVector<int> rights = op.DuplicateRights();
    editor.SetRights(rights.constData(), static_cast<int>(rights.size()));
}

void COperatorListDlg::OnAdd()
{
    // Kept across passes so that, after a duplicate code is refused, the editor opens again with
    // everything the user typed.
    COperator typed; // what the previous pass held: empty at first, no rights
    for (;;) {
        COperatorEditDlg editor(nullptr, QStringLiteral("增加操作员"));
        preset(editor, typed);
        if (editor.DoModal() != IDOK)
            return;
        int ids[COperator::MaxRights];
        int count = 0;
        editor.GetRights(ids, count);
        typed.SetOperatorNo(editor.m_operatorNo);
        typed.SetOperatorName(editor.m_operatorName);
        typed.SetStationNo(editor.m_stationNo);
        typed.SetRights(ids, count);
        // Checked against the store, not the list, so a code that another program added since the
        // last refill is also refused.
        if (COperatorList::Exists(typed.GetOperatorNo())) {
            PromptBox(QStringLiteral("操作员代码重复！"), this);
            continue;
        }
        // A failed insert is reported (by the caller's guard), never passed over.
        try {
            m_operators.Add(typed.GetOperatorNo(), typed.GetOperatorName(), typed.GetStationNo(),
                            typed.DuplicateRights());
        } catch (...) {
            // Reloads even when the insert fails, so the list shows what was really stored before
            // the failure goes on to the guard.
            refill();
            throw;
        }
        refill();
        return;
    }
}

void COperatorListDlg::OnModify()
{
    COperator* op = selectedOperator(kSelectOperator);
    if (!op)
        return;
    COperatorEditDlg editor(nullptr, QStringLiteral("修改操作员"));
    preset(editor, *op);
    // For a built-in operator the editor still opens and shows its data, but nothing is stored,
    // even on OK.
    if (editor.DoModal() != IDOK || isBuiltIn(op->GetOperatorNo()))
        return;
    int ids[COperator::MaxRights];
    int count = 0;
    editor.GetRights(ids, count);
    op->SetOperatorName(editor.m_operatorName);
    op->SetStationNo(editor.m_stationNo);
    op->SetRights(ids, count);
    // The state is marked as changed before Save, which uses it to decide how to store the
    // operator.
    op->SetState(CKvPersistance::StateChanged);
    op->Save();
    refill();
}

void COperatorListDlg::OnDelete()
{
    COperator* op = selectedOperator(kSelectOperator);
    if (!op)
        return;
    if (op->GetOperatorNo() == QStringLiteral("qz")) {
        PromptBox(QStringLiteral("不能删除系统操作员！"), this);
        return;
    }
    // This first check runs before the confirmation, so an operator that is still referenced is
    // refused without asking.
    const QString refusal = OperatorReferenceRefusal(op->GetOperatorNo());
    if (!refusal.isEmpty()) {
        PromptBox(refusal, this);
        return;
    }
    if (AskBox(QStringLiteral("请确认是否删除该操作员？"), this, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Asked again inside the deletion, with the operator's row held: a sale
    // another program stored under the code while the question was open keeps
    // its operator, and one it stores now waits for the deletion and is refused.
    try {
        CAdoTransaction transaction(*GetMainDatabase());
        // Deleted by another program since the list was read: nothing is
        // deleted here, and the list shows the operators as they are.
        if (!COperator::ExistsHeld(op->GetOperatorNo(), true)) {
            transaction.Rollback();
            refill();
            PromptBox(QStringLiteral("该操作员已被其他工作站删除！"), this);
            return;
        }
        const QString lateRefusal = OperatorReferenceRefusal(op->GetOperatorNo());
        if (!lateRefusal.isEmpty()) {
            transaction.Rollback();
            PromptBox(lateRefusal, this);
            return;
        }
        // op is not valid after this call; only the refill below touches the list again.
        m_operators.Remove(op);
        transaction.Commit();
    } catch (...) {
        // The list dropped the operator with its row: read again as stored.
        refill();
        throw;
    }
    refill();
}

void COperatorListDlg::OnView()
{
    // Uses its own prompt text. The editor is only shown, and whatever it returns is ignored.
    COperator* op = selectedOperator(QStringLiteral("没有选定操作员！"));
    if (!op)
        return;
    COperatorEditDlg editor(nullptr, QStringLiteral("查看操作员权限"));
    preset(editor, *op);
    editor.DoModal();
}
