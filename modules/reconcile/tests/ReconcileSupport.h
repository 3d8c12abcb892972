/*
 * Test fixture whose SetUp runs the base environment setup first, then adds the reconciliation
 * package's LoadModule to the host and fills three code tables: table 12 with three currency
 * names, table 34 with three entries and jnl_stat with one. trade builds a trade serial record
 * with fixed serial, date and flow values around the given function code and saved request.
 */
#pragma once

#include "LxReconcileInterface.h"

#include <LxTestkit.h>

// A session with the reconciliation package registered with the host and its code tables.
class ReconcileFixture : public lxtest::LxTestEnvironment {
public:
    void SetUp() override {
        LxTestEnvironment::SetUp();
        host.packages.push_back(LoadModule);
        addCodes(QStringLiteral("12"), {{QStringLiteral("01"), QStringLiteral("人民币")},
                                        {QStringLiteral("14"), QStringLiteral("美元")},
                                        {QStringLiteral("13"), QStringLiteral("港币")}});
        addCodes(QStringLiteral("34"), {{QStringLiteral("1"), QStringLiteral("转账")},
                                        {QStringLiteral("2"), QStringLiteral("现金")},
                                        {QStringLiteral("3"), QStringLiteral("其他")}});
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")}});
    }
    TTradeSerialInfo trade(const QString& funcCode, const QString& savedRequest) {
        TTradeSerialInfo info;
        info.SerialNo = QStringLiteral("S9");
        info.TradeDate = QStringLiteral("20150316");
        info.FlowNo = QStringLiteral("F9");
        info.FuncCode = funcCode;
        info.SavedRequest = savedRequest;
        return info;
    }
};
