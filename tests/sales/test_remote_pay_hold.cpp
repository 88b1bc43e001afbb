// What a remote payment's hold costs: the question whether a sale of the
// household holds a payment is asked at every remote sale, inside its
// transaction; it must not grow with the household's years of sales nor with
// the remote payments of other households.

#include "CSqliteEngine.h"
#include "KvRemotePayments.h"
#include "OneUserWriteTest.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The virtual-machine steps of the statements a call runs on the file.
long long VmStepsOfCall(CAdoConnection& db, const std::function<void()>& call)
{
    sqlite3* handle = dynamic_cast<CSqliteEngine&>(*db.GetEngine()).handle();
    long long steps = 0;
    const auto count = [](unsigned, void* out, void* statement, void*) {
        *static_cast<long long*>(out) +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    };
    sqlite3_trace_v2(handle, SQLITE_TRACE_PROFILE, count, &steps);
    call();
    steps = 0; // the first run warms the engine's statements
    call();
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return steps;
}

// C001's meter with its paid sale bought by remote payment 7.
class RemotePayHoldTest : public OneUserWriteTest
{
protected:
    void SetUp() override
    {
        OneUserWriteTest::SetUp();
        AddMeterAndImage();
        AddPaidSale(kEarlier, 4);
        exec(QStringLiteral("insert into WrtRemotePay values(%1, 7, 35)").arg(kEarlier));
    }

    void AddPaidSale(int wrtIndex, int wrtNum)
    {
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 50, '80', 30, 20, %d, 1, 50, 0, 1080, 30, 140, "
                         "0, 0, 0.5, 25, 0, 0, 0, '正常充值', '收讫', '01', '2026-12-01 10:00:00')",
                         wrtIndex, kMeter, wrtNum));
        exec(KvFormatSql("insert into ClientPay values(%d, %d, %d, 25, 25, '现金', 10, 0, '', '收讫')", wrtIndex,
                         wrtIndex, wrtNum));
    }

    long long holdSteps()
    {
        RemotePayUse use = RemotePayUse::Free;
        const long long steps = VmStepsOfCall(db(), [&] { use = KvRemotePayUse(kClient, 7); });
        EXPECT_EQ(use, RemotePayUse::Spent);
        return steps;
    }
};

TEST_F(RemotePayHoldTest, AsksTheRuleOnlyOfTheSaleThatHoldsThePayment)
{
    const long long alone = holdSteps();
    const struct
    {
        const char* what;
        std::function<void()> add;
    } histories[] = {
        {"400 more paid sales of the household",
         [this] {
             for (int n = 1; n <= 400; ++n)
                 AddPaidSale(kEarlier + 1000 + n, 4);
         }},
        {"400 remote payments of other households' sales",
         [this] {
             for (int n = 1; n <= 400; ++n)
                 exec(QStringLiteral("insert into WrtRemotePay values(%1, %2, 10)").arg(200000000 + n).arg(100 + n));
         }},
    };
    for (const auto& [what, add] : histories) {
        SCOPED_TRACE(what);
        CAdoTransaction adding(db());
        add();
        adding.Commit();
        db().Execute(QStringLiteral("ANALYZE"), QString());
        EXPECT_LT(holdSteps(), 2 * alone);
    }
}

} // namespace
