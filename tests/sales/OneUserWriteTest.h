#pragma once

// What the write engine's fixtures start from: user C001 in a fresh database
// whose program folder holds the card tools, operator 01 logged in, and new
// keys drawn after those of the user's earlier sale.

#include "CardToolTestHelpers.h"
#include "CurrentOperator.h"
#include "KvFreshDatabase.h"
#include "SaleWriteTestHost.h"
#include "SysGlobals.h"

class OneUserWriteTest : public FreshDatabaseTest
{
protected:
    void SetUp() override
    {
        CopyCardTools(fresh.AppDir());
        GetCurrentOperator()->SetOperatorNo(QStringLiteral("01"));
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

    SaleWriteTestHost host;
};
