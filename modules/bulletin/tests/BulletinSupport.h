/*
 * Gtest fixture shared by the bulletin tests: SetUp logs in and registers the module's package,
 * the jnl_stat code table and two functions. The helpers then script the channel's replies, open
 * the list form and drive its edit dialog. A dialog is worked by a script queued in modalScripts
 * before the button that shows it is clicked, because the modal dialog opens and closes inside
 * that click.
 */
#pragma once

#include "LxBulletinInterface.h"
#include "LxFormBulletinInfoSetEdit.h"
#include "LxFormBulletinInfoSetList.h"
#include "LxFormCurrentBulletin.h"

#include <LxDataFile.h>
#include <LxTestkit.h>

using Row = std::vector<std::pair<QString, QString>>;

// The bulletin package registered with the host, its functions and a bank-side login (the
// accounting date is 16 March 2015).
class BulletinFixture : public lxtest::LxTestEnvironment {
public:
    void SetUp() override {
        LxTestEnvironment::SetUp();
        loginAs(true);
        host.packages.push_back(LoadModule);
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")},
                                              {QStringLiteral("9"), QStringLiteral("交易成功")}});
        addFunction(QStringLiteral("100600"), QStringLiteral("公告信息维护"));
        addFunction(QStringLiteral("200602"), QStringLiteral("公告信息查询"));
    }

    // Builds one reply row with the six fields in a fixed order; the link defaults to an empty
    // field.
    static Row bulletin(const char* number, const char* title, const char* content, const char* issue,
                        const char* end, const char* link = "") {
        return {{"bulletin_no", number}, {"bulletin_title", title}, {"bulletin_content", content},
                {"issue_date", issue},   {"end_date", end},         {"bulletin_ie", link}};
    }
    // "N200602" answers these rows (standing reply).
    void issued(std::vector<Row> rows) { channel.succeed(QStringLiteral("N200602")).rows = std::move(rows); }
    // Three bulletins of the range.
    void threeIssued() {
        // Three rows, highest number first; the first has a '^' in its content and a link, and the
        // third has empty content.
        issued({bulletin("GG00000003", "利率调整公告", "自即日起调整利率。^详情请咨询网点。", "20150316",
                         "20150416", "https://www.bank.example/rate"),
                bulletin("GG00000002", "系统升级通知", "周六凌晨升级。", "20150310", "20150410"),
                bulletin("GG00000001", "客户服务邮箱", "", "20150301", "20150601",
                         "mailto:service@bank.example")});
    }

    TfrmBulletinInfoSetList* openList(const QString& code, void* callerData = nullptr) {
        // Yields null when the opened form is not a list, so callers must check the result.
        return dynamic_cast<TfrmBulletinInfoSetList*>(
            openFunction(LoadModule, code, callerData, nullptr, QStringLiteral("公告信息维护")));
    }
    // The maker's list, opened on today's three bulletins.
    TfrmBulletinInfoSetList* makerList() {
        threeIssued();
        TfrmBulletinInfoSetList* list = openList(QStringLiteral("100600"));
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void, and this one returns the list, which may be null.
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_EQ(list->grdList->rowCount(), 3) << log().toStdString();
        }
        return list;
    }

    // The next edit dialog: `act` works it, then OK (or cancel) is pressed.
    void onDialog(std::function<void(TfrmBulletinInfoSetEdit&)> act, bool pressOk = true) {
        modalScripts.push_back([act, pressOk](lxui::Form& form) {
            // Throws std::bad_cast if the next modal form is not the edit dialog.
            auto& dialog = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
            if (act) act(dialog);
            (pressOk ? dialog.btnSave : dialog.btnClose)->click();
            return form.modalResult();
        });
    }
    // Adds a bulletin through the dialog.
    void add(TfrmBulletinInfoSetList* list, const QString& title, const QString& content,
             const QString& link = {}) {
        // The script is queued before tbnAdd is clicked, because the modal dialog opens and closes
        // inside that click.
        onDialog([=](TfrmBulletinInfoSetEdit& d) {
            d.edtBulletinTitle->typeText(title);
            d.mmoBulletinContent->pasteText(content);
            d.edtBulletinLink->typeText(link);
        });
        list->tbnAdd->click();
    }
    // Changes the content of a row through the dialog.
    void change(TfrmBulletinInfoSetList* list, int row, const QString& content) {
        // The row is selected first so that tbnEdit opens the dialog on that row.
        list->grdList->setSelectedRow(row);
        onDialog([=](TfrmBulletinInfoSetEdit& d) { d.mmoBulletinContent->userReplaceText(content); });
        list->tbnEdit->click();
    }
    void remove(TfrmBulletinInfoSetList* list, int row) {
        list->grdList->setSelectedRow(row);
        // Answers the delete confirmation with Yes before the click asks for it.
        dialogs.answers.push_back(lxfw::IdYes);
        list->tbnDelete->click();
    }
    static QStringList marks(const TfrmBulletinInfoSetList* list) {
        QStringList result;
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            result << list->grdList->cell(list->colOperate, row);
        return result;
    }
    static QStringList titles(const TfrmBulletinInfoSetList* list) {
        QStringList result;
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            result << list->grdList->cell(list->colBulletinTitle, row);
        return result;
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
    // Joins every dialog line of the run into one text, for failure messages such as the one in
    // makerList.
    QString log() const { return dialogs.log().join('\n'); }
};
