#pragma once

// What the write engine's fixtures start from: user C001 in a fresh database
// whose program folder holds the card tools, operator 01 logged in, and new
// keys drawn after those of the user's earlier sale.

#include "CardToolTestHelpers.h"
#include "CurrentOperator.h"
#include "KvFreshDatabase.h"
#include "KvSql.h"
#include "SaleWriteTestHost.h"
#include "SysGlobals.h"

class OneUserWriteTest : public FreshDatabaseTest
{
protected:
    void SetUp() override
    {
        CopyCardTools(fresh.AppDir());
        GetCurrentOperator()->SetOperatorNo(QStringLiteral("01"));
        // A write is refused to an operator who is not on file.
        exec(QStringLiteral("insert into Operator (OperatorNo, OperatorName, OperatorPw, StationNo) values ('01', "
                            "'张三', '', '01')"));
        exec(QStringLiteral("insert into Client values(1, 'C001', '00', '00', '1', '101', '1', '00', '李四', '', "
                            "'李四路1号', '', 3, '正常', '', '01', '2020-01-01', '2050-12-31', '2020-01-01')"));
        exec(QStringLiteral("update SysPara set WrtIndex = 1000, WrtPriceIndex = 1000, PayIndex = 1000"));
        host.fresh = &fresh;
    }
    void TearDown() override
    {
        ResetCurrentOperator();
        ReleaseProcessObjects();
    }

    void exec(const QString& sql) { db().Execute(sql, QString()); }

    // C001's meter M1 (price version 1, limit 80, `rate` % withheld) and its
    // card image of write 4 of 50 units, made by `lastOp`.
    void AddMeterAndImage(int rate = 0, const QString& imageLimit = QStringLiteral("80"),
                          const QString& lastOp = QStringLiteral("正常充值"))
    {
        exec(KvFormatSql("insert into CliPre values(1, 'C001', '%s', 'M1', 1, 1, %d, 0, 0, '', '', '80', 25, 15, 0, "
                         "'常闭', '', '正常', '01', '2020-01-01', '2050-12-31', '2020-01-01')",
                         kMeter, rate));
        exec(KvFormatSql("insert into PreLastWrt values('%s', '91234', %d, 4, 50, '%s', 30, 20, 1000, 30, 60, '%s', "
                         "'2026-12-01 10:00:00')",
                         kMeter, kEarlier, imageLimit, lastOp));
    }

    SaleWriteTestHost host;
};
