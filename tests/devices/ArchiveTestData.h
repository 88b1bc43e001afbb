/*
 * Helpers that write the master data and staged sales the archive tests work on, straight into the
 * tables with SQL or through CHandRaw. AddArchivePrices writes price codes, their rate versions
 * and two meter types. AddArchiveMeter adds a current user, a meter record naming a model and
 * price codes by value, and its price shares, taking keys from one counter kept across calls.
 * StageSale fills a CHandRaw from sale figures and saves it. The meter rows name codes that
 * AddArchivePrices writes.
 */
#pragma once

#include "CAdoConnection.h"
#include "CHandRaw.h"
#include "KvSql.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// Master data of the archive tests, written as rows: prices valid today
// (01 at 0.5, 02 at 0.25) and one that ended (09), meter type M1 (inner
// multiplier 1).
inline void AddArchivePrices(CAdoConnection& db)
{
    // All three codes carry State '正常'; that 09 has ended is held only by its version row's
    // EndDate.
    db.Execute(QStringLiteral("insert into Price(PriceNo, PriceName, PriceType, PriceCycle, BalMode, Unit, "
                              "MonthlyBegin, BalDay, State) values"
                              "('01', '居民', '电价', '', '', '', '', '', '正常'), "
                              "('02', '商业', '电价', '', '', '', '', '', '正常'), "
                              "('09', '旧价', '电价', '', '', '', '', '', '正常')"),
               QString());
    // PriceIndex 11, 12 and 19 are fixed keys, so a second call on the same database writes the
    // same keys again.
    db.Execute(QStringLiteral("insert into PriceVer(PriceIndex, PriceNo, Price, BeginDate, EndDate, OperatorNo, "
                              "ModiTime) values"
                              "(11, '01', 0.5, '2026-01-01', '2050-12-31', 'qz', '2026-01-01'), "
                              "(12, '02', 0.25, '2026-01-01', '2050-12-31', 'qz', '2026-01-01'), "
                              "(19, '09', 0.8, '2020-01-01', '2026-12-09', 'qz', '2020-01-01')"),
               QString());
    // InnerMul is 1 for M1 and 5 for M5; M1 is AddArchiveMeter's default model.
    db.Execute(QStringLiteral("insert into PreModel(ModelId, Model, Spec, InnerMul, DevType, CardType, Phase, "
                              "MaxLimit, MinLimit, BaseValue, State, SortIndex, bCt, bPt) values"
                              "('M1', '单相', '', 1, '', '', '', 0, 0, 0, '正常', 1, '', ''), "
                              "('M5', '三相', '', 5, '', '', '', 0, 0, 0, '正常', 2, '', '')"),
               QString());
}

// A current user and meter with its price mix (price code, percent).
inline void AddArchiveMeter(CAdoConnection& db, const QString& clientNo, const QString& meterNo,
                            const QList<QPair<QString, int>>& shares, const QString& modelId = QStringLiteral("M1"),
                            int ct = 1, int pt = 1)
{
    // One counter for every call in the run, so keys keep rising even across fresh databases: the
    // first call takes 101 for the client and 102 for the meter.
    static int key = 100;
    const int clientIndex = ++key;
    const int meterIndex = ++key;
    // The client's period, 2026-01-01 to 2050-12-31, is what makes the user current; clientNo is
    // put between quotes as given.
    db.Execute(KvFormatSql(QStringLiteral("insert into Client(ClientIndex, ClientNo, BlockNo, BuildingNo, LayerNo, "
                                          "RoomNo, Cell, DepartmentNo, ClientName, ClientId, Addr, Tel, MemberNum, "
                                          "State, Descrip, OperatorNo, BeginDate, EndDate, ModiTime) values(%d, '%s', "
                                          "'00', '00', '', '', '', '00', '张三', '', '', '', 1, '正常', '', 'qz', "
                                          "'2026-01-01', '2050-12-31', '2026-01-01')"),
                           clientIndex, clientNo),
               QString());
    // The meter links to its user and type only through clientNo and modelId; the limit and
    // thresholds written here (60A, 25, 15) differ from the ones StageSale writes (200A, 30, 20).
    db.Execute(KvFormatSql(QStringLiteral("insert into CliPre(CliPreIndex, ClientNo, MeterNo, ModelId, Ct, Pt, "
                                          "PrePayRate, TTWaste, TLWaste, MeterLevel, SuperNo, LimitValue, AlarmShold, "
                                          "CloseShold, Pulses, OutState, Descrip, State, OperatorNo, BeginDate, "
                                          "EndDate, ModiTime) values(%d, '%s', '%s', '%s', %d, %d, 0, 0, 0, '一级', "
                                          "'', '60A', 25, 15, 0, '', '', '正常', 'qz', '2026-01-01', '2050-12-31', "
                                          "'2026-01-01')"),
                           meterIndex, clientNo, meterNo, modelId, ct, pt),
               QString());
    int x = 0;
    // PriceX counts the shares from 0 in list order and each share takes the next key: shares
    // {("01", 60), ("02", 40)} on the first call give rows 103 at X 0 and 104 at X 1. An empty
    // list writes no PrePrice row.
    for (const auto& share : shares)
        db.Execute(KvFormatSql(QStringLiteral("insert into PrePrice(PrePriceIndex, CliPreIndex, PriceX, PriceNo, "
                                              "PricePercent) values(%d, %d, %d, '%s', %d)"),
                               ++key, meterIndex, x++, share.first, share.second),
                   QString());
}

// A staged sale as an upload leaves it.
inline void StageSale(const QString& meterNo, int wrtValue, int accuBuy, double accuUse,
                      const QDateTime& wrtTime = QDateTime(QDate(2026, 12, 9), QTime(8, 15, 30)), int wrtNum = 4)
{
    CHandRaw raw;
    raw.SetMeterNo(meterNo);
    raw.SetWrtNum(wrtNum);
    raw.SetWrtValue(wrtValue);
    raw.SetAccuBuy(accuBuy);
    raw.SetAccuUse(accuUse);
    // The remainder is bought minus used: accuBuy 100 and accuUse 37.5 give 62.5.
    raw.SetAccuRemain(accuBuy - accuUse);
    raw.SetLimitValue(QStringLiteral("200A"));
    raw.SetAlarmShold(30);
    raw.SetCloseShold(20);
    raw.SetOpMode(QStringLiteral("手持机"));
    raw.SetWrtTime(wrtTime);
    raw.Save();
}
