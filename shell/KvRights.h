#pragma once

#include <QString>

// One entry of the rights table compiled into the program. An id divisible by
// 100 is a group header; the other entries belong to the header before them.
struct KvRightEntry
{
    int id;
    const char* name; // UTF-8
};

// The rights table in its fixed order: each header directly before its
// entries (the order inside a group is not numeric), ended by an entry with
// id 0. Menu commands are matched to these names; operators hold the ids.
const KvRightEntry* GetRightTable();

// The rights the sales and archive dialogs ask for by number.
enum KvRight : int {
    kRightSubsidy = 110,     // 补助处理
    kRightModifyTopUp = 111, // 修改充值
    kRightTopUpUnread = 112, // 未抄表充值
    kRightClearCard = 117,   // 清卡
    kRightDeleteSub = 221,   // 删除附表
    kRightRemoveSub = 223,   // 拆除附表
    kRightOperators = 501,   // 操作员管理: the administration of the installation
};

inline bool IsRightGroupHeader(int id)
{
    return id % 100 == 0;
}
