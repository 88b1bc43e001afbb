#pragma once

#include "CKvDialog.h"

class CFixFeeList;
class CKvExtList2;
class QPushButton;

// The quota fees a sale collects (dialog 217): the user's unpaid fees, one
// row each, in which only the amount to charge can be changed. Confirming
// marks every record shown with the sale's write number and its amount, for
// the sale to take with its own row; declining marks none. Nothing is stored
// by the dialog.
class CFixFeeDlg : public CKvDialog
{
    Q_OBJECT

public:
    CFixFeeDlg(QWidget* parent, const QString& caption);

    // Set by the caller before the dialog runs.
    CFixFeeList* m_pFixFeeList = nullptr; // not owned
    int m_WrtNum = -1;                    // the write number the collected rows get

    bool OnInitDialog() override;
    CKvExtList2* GetListCtrl() const { return m_List; }

protected:
    // Marks every record with the write number and the amount of its column 8.
    void OnOK() override;

private:
    void FillRows();
    // The amount a row's column 8 collects; false when it is refused.
    static bool ReadAmount(const QString& text, double* amount);
    void OnDecline();

    CKvExtList2* m_List; // 1106
    QPushButton* m_confirm;
    QPushButton* m_decline;
};
