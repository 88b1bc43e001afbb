#pragma once

#include <QString>

// Texts the database stores in its yes/no, card-kind and price-kind fields,
// written and compared by the dialogs of several subsystems.
inline const QString kTextYes = QStringLiteral("是");
inline const QString kTextNo = QStringLiteral("否");
inline const QString kCardInfrared = QStringLiteral("红外遥控卡");
inline const QString kCardIc = QStringLiteral("IC钥匙卡");
inline const QString kPricePrepaid = QStringLiteral("预付费电价");
