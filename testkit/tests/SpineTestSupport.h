#pragma once

#include "SpinePackage.h"

#include <LxTestkit.h>

// The spine package's test fixture: a corporate session with the code tables the form shows.
class SpineTest : public lxtest::LxTestEnvironment {
protected:
    void SetUp() override {
        LxTestEnvironment::SetUp();
        addCodes(QStringLiteral("12"), {{QStringLiteral("01"), QStringLiteral("人民币")},
                                        {QStringLiteral("14"), QStringLiteral("美元")}});
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")},
                                              {QStringLiteral("9"), QStringLiteral("交易成功")}});
        addFunction(QStringLiteral("900001"), QStringLiteral("测试"));
        host.packages.push_back(SpineLoadModule);
    }
    // An empty entry as the server stores it: the maker's fields, an empty data file, the snapshot.
    static QString emptyEntry() {
        return QStringLiteral(
            "<root><head/><body><acno/><cur_code/><file_name>1.dat</file_name></body>"
            "<formdata kind=\"1\"/><datafile name=\"1.dat\">ACNO|CUR_CODE|\n</datafile></root>");
    }
    // A trade as the to-do list hands it over; its saved request is an empty entry.
    TTradeSerialInfo trade(const QString& savedRequest = emptyEntry()) {
        TTradeSerialInfo info;
        info.SerialNo = QStringLiteral("20150316000009");
        info.TradeDate = QStringLiteral("20150316");
        info.FlowNo = QStringLiteral("F0009");
        info.Revision = QStringLiteral("3");
        info.FuncCode = QStringLiteral("900001");
        info.SavedRequest = savedRequest;
        return info;
    }
    TfrmSpine* openSpine(const QString& code, void* callerData = nullptr) {
        return dynamic_cast<TfrmSpine*>(
            openFunction(SpineLoadModule, code, callerData, nullptr, QStringLiteral("测试")));
    }
    // Two accounts in the grid, as a query would bring them.
    void fillTwoRows(TfrmSpine* form) {
        form->grdList->appendRowUtf8({"True", "6222000011", "01", "人民币", "100.10"});
        form->grdList->appendRowUtf8({"False", "6222000022", "14", "美元", "0.20"});
    }
};
