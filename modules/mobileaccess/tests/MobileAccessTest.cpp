/*
 * Drives the form against a scripted channel: openEntry queues the answer to the 504053 query and
 * opens a function code, requestCode, openUser and openAccount repeat a user's panel steps, and
 * each test checks the dialogs logged, grid cells and requests sent. Time-bound code rules run on
 * the fixture's clock, given to the form through its Now member, so minutes pass without waiting.
 * Loops over cases call TearDown and SetUp, so each case starts with a fresh channel, dialog log
 * and form.
 */
#include "LxFormFinancialServiceNotice.h"

#include <LxTestkit.h>

#include <QDir>
#include <QFile>

using namespace lxtest;

namespace {

using Row = std::vector<std::pair<QString, QString>>;

// A user row has data_flag "0"; sign_flag defaults to "1", which leaves the row unticked, since
// only "0" ticks.
Row user(const char* no, const char* name, const char* phone, const char* sign = "1") {
    return {
        {"data_flag", "0"}, {"sign_flag", sign}, {"user_no", no}, {"user_name", name}, {"phone_no", phone}};
}
// An account row has data_flag "1"; spay and dpay are the client-side limits the mobile limits are
// checked against, and "0" skips that comparison; prv "0" shows as a public account, "1" as a
// private one, and anything else as nothing.
Row account(const char* no, const char* single, const char* day, const char* sign = "1",
            const char* spay = "0", const char* dpay = "0", const char* prv = "0") {
    return {{"data_flag", "1"},       {"sign_flag", sign}, {"account_no", no},
            {"account_name", "户名"}, {"prv_flag", prv},   {"limit_single", single},
            {"limit_day", day},       {"spay_amt", spay},  {"dpay_limit", dpay}};
}

class MobileAccess : public LxTestEnvironment {
public:
    void SetUp() override {
        LxTestEnvironment::SetUp();
        host.packages.push_back(LoadModule);
        // jnl_stat turns a returned status "1" into 待复核 in the success message.
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")},
                                              {QStringLiteral("9"), QStringLiteral("交易成功")}});
        addFunction(QStringLiteral("504054"), QStringLiteral("小企业移动端开通设置"), true);
        // Logs in so queries and code requests carry zpm_corp_no 1001; loginAs(true) sends an
        // empty number instead.
        loginAs(false);
    }
    // The opening query answers with these rows.
    TfrmFinancialServiceNotice* openEntry(std::vector<Row> rows, const char* code = "504054",
                                          void* callerData = nullptr) {
        // The answer is queued before opening because the form runs its 504053 query while it
        // opens.
        channel.succeed(QStringLiteral("504053")).rows = std::move(rows);
        return dynamic_cast<TfrmFinancialServiceNotice*>(
            openFunction(LoadModule, QString::fromLatin1(code), callerData));
    }
    TfrmFinancialServiceNotice* openStandard() {
        // Row 0 is u1, already open on 13900000001, and rows 1 and 2 are unticked with no number;
        // A1 is open at 100 / 500 and A2 is not.
        return openEntry({user("u1", "甲", "13900000001", "0"), user("u2", "乙", ""), user("u3", "丙", ""),
                          account("A1", "100", "500", "0", "0", "0"), account("A2", "0", "0")});
    }
    // Selects the user row, ticks it, types the number and asks for a code the server answers.
    void requestCode(TfrmFinancialServiceNotice* form, int row, const char* phone,
                     const char* code = "123456") {
        form->pgcData->setActivePageIndex(0);
        form->grdList_user->setSelectedRow(row);
        form->chkUserOpenFlag->setChecked(true);
        form->edtPhoneNo->setText(QString::fromLatin1(phone));
        // The 504057 answer is queued before the click that sends the request; its phone_vercode
        // is the code the typed one is later compared with.
        channel.succeed(QStringLiteral("504057")).body = {{"phone_no", phone}, {"phone_vercode", code}};
        form->lblHint->click();
    }
    void openUser(TfrmFinancialServiceNotice* form, int row, const char* phone) {
        requestCode(form, row, phone);
        // This is the same 123456 that requestCode makes the server send, so the user is saved.
        form->edtCode->setText(QStringLiteral("123456"));
        form->BtnAddUser->click();
    }
    void openAccount(TfrmFinancialServiceNotice* form, int row, double single, double day) {
        form->pgcData->setActivePageIndex(1);
        form->grdList_acc->setSelectedRow(row);
        form->chkAccOpenFlag->setChecked(true);
        // The limits are set after the tick and before BtnAddAcc runs the account checks.
        form->edtLimitSingle->setValue(single);
        form->edtLimitDay->setValue(day);
        form->BtnAddAcc->click();
    }
    // Tests point form->Now at a lambda that reads this member through this, so moving clock moves
    // the form's time.
    QDateTime clock = QDateTime(QDate(2015, 3, 16), QTime(10, 0, 0));
};

} // namespace

TEST_F(MobileAccess, EveryCodeOpensTheFormInItsKindWithItsToolbar) {
    const QStringList items = {"tbnSubmit", "tbnCheck", "tbnUnCheck", "tbnAuditing", "tbnUnAuditing",
                               "tbnUndo",   "tbnAbort", "tbnFlow",    "tbnQuery",    "tbnExport"};
    struct Case {
        const char* code;
        TActionKind kind;
        int reviewerAbort;
        QStringList shown;
        bool saves;
    };
    // The two 514054 cases differ only by tbnAbort, which ReviewerAbort 1 adds; only input and
    // modify show the save button and the code link.
    const Case cases[] = {
        {"504054", akInput, 0, {"tbnSubmit", "tbnQuery", "tbnExport"}, true},
        {"514054", akCheck, 0, {"tbnCheck", "tbnUnCheck", "tbnFlow", "tbnExport"}, false},
        {"514054", akCheck, 1, {"tbnCheck", "tbnUnCheck", "tbnAbort", "tbnFlow", "tbnExport"}, false},
        {"524054", akApprove, 1, {"tbnAuditing", "tbnUnAuditing", "tbnAbort", "tbnFlow", "tbnExport"}, false},
        {"504054E", akModify, 0, {"tbnSubmit", "tbnAbort", "tbnFlow", "tbnQuery", "tbnExport"}, true},
        {"504054U", akWithdraw, 0, {"tbnUndo", "tbnAbort", "tbnFlow", "tbnExport"}, false},
        {"504054S", akSubmit, 0, {"tbnSubmit", "tbnAbort", "tbnFlow", "tbnExport"}, false},
        {"504054V", akView, 0, {"tbnFlow", "tbnExport"}, false},
    };
    TTradeSerialInfo trade;
    trade.SerialNo = QStringLiteral("S1");
    // A minimal saved request gives every non-entry kind a trade to load.
    trade.SavedRequest = QStringLiteral("<root><head/><body/></root>");
    for (const Case& c : cases) {
        gLxSysParam.ReviewerAbort = c.reviewerAbort;
        TfrmFinancialServiceNotice* form = openEntry({}, c.code, &trade);
        ASSERT_NE(form, nullptr) << c.code;
        EXPECT_EQ(form->ActionKind(), c.kind);
        QStringList shown;
        for (const QString& name : items)
            if (form->find<lxui::ToolbarItem>(name)->visible()) shown << name;
        EXPECT_EQ(shown, c.shown) << c.code << " abort " << c.reviewerAbort;
        EXPECT_EQ(form->BtnAddUser->visible(), c.saves) << c.code;
        EXPECT_EQ(form->lblHint->visible(), c.saves) << c.code;
        // FormKey is set only for input, modify and withdraw.
        EXPECT_EQ(form->FormKey.isEmpty(), c.kind != akInput && c.kind != akModify && c.kind != akWithdraw);
    }
    // Function codes match exactly, so a lowercase suffix, a trailing space, a neighbouring code
    // and an extra digit each open nothing.
    for (const char* code : {"504054e", "504054 ", "504055", "5040541"})
        EXPECT_EQ(openFunction(LoadModule, QString::fromLatin1(code)), nullptr) << code;
}

TEST_F(MobileAccess, TheQuerySplitsTheRowsIntoUsersAndAccounts) {
    // The rows arrive mixed: the data_flag "2" row is dropped, and the rest split by data_flag
    // into 2 users and 3 accounts in arrival order.
    TfrmFinancialServiceNotice* form = openEntry({account("A1", "100.5", "200", "0", "0", "0", "1"),
                                                  user("u1", "甲", "139", "0"),
                                                  {{"data_flag", "2"}, {"user_no", "skip"}},
                                                  account("A2", "abc", "300", "", "0", "0", "2"),
                                                  user("u2", "乙", "", "9"),
                                                  account("A3", "1", "2", "0")});
    EXPECT_EQ(channel.last(QStringLiteral("504053"))->body, (Row{{"zpm_corp_no", "1001"}}));
    lxui::Grid* users = form->grdList_user;
    lxui::Grid* accounts = form->grdList_acc;
    ASSERT_EQ(users->rowCount(), 2);
    ASSERT_EQ(accounts->rowCount(), 3);
    EXPECT_TRUE(users->cellBool(form->colUserOpenFlag, 0));
    // u2's sign_flag "9" stays unticked, and so does A2's empty one.
    EXPECT_FALSE(users->cellBool(form->colUserOpenFlag, 1)) << "only \"0\" ticks";
    EXPECT_FALSE(accounts->cellBool(form->colAccOpenFlag, 1));
    // prv "1" shows 对私账户, "2" shows nothing and "0" shows 对公账户; each label ends in a space.
    EXPECT_EQ(accounts->cell(form->colPrivateFlag, 0), QStringLiteral("对私账户 "));
    EXPECT_EQ(accounts->cell(form->colPrivateFlag, 1), QString());
    EXPECT_EQ(accounts->cell(form->colPrivateFlag, 2), QStringLiteral("对公账户 "));
    // A2's limit "abc" reads as 0.
    EXPECT_EQ(accounts->cellNumber(form->colLimit_Single, 1), 0.0) << "a limit that is not a number";
    EXPECT_EQ(users->footerText(form->colUserNo), QStringLiteral("记录数：2"));
    // Footers sum the column to two decimals: 100.5 + 0 + 1 = 101.50 and 200 + 300 + 2 = 502.00.
    EXPECT_EQ(accounts->footerText(form->colLimit_Single), QStringLiteral("101.50"));
    EXPECT_EQ(accounts->footerText(form->colLimit_day), QStringLiteral("502.00"));
    // The first row of each grid fills its panel; the code box is not touched.
    EXPECT_EQ(form->edtUserNo->text(), QStringLiteral("u1"));
    EXPECT_EQ(form->edtPhoneNo->text(), QStringLiteral("139"));
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("A1"));
    EXPECT_EQ(form->edtLimitSingle->displayText(), QStringLiteral("100.50"));
    // Filling the form from the query leaves Modified false.
    EXPECT_FALSE(form->Modified);
}

TEST_F(MobileAccess, AClickOnTheOnlyRowRefillsItsPanel) {
    TfrmFinancialServiceNotice* form = openEntry({user("u1", "甲", "139", "0")});
    form->edtPhoneNo->setText(QStringLiteral("changed"));
    // With a single row the selection cannot change, so only the click handler refills the panel;
    // the click lands on column 1 of row 0.
    form->grdList_user->userClickCell(1, 0);
    EXPECT_EQ(form->edtPhoneNo->text(), QStringLiteral("139"));
}

TEST_F(MobileAccess, UserChecksRunInOrder) {
    struct Case {
        const char* what;
        std::function<void(MobileAccess&, TfrmFinancialServiceNotice*)> arrange;
        const char* message; // empty: saved
    };
    // Each case breaks one condition of a save that would otherwise pass, in this order: number
    // present, number not already listed (13900000001 is u1's in row 0), code present, number
    // unchanged since the code, code equal.
    const Case cases[] = {
        {"no number", [](auto&, auto* f) { f->edtPhoneNo->setText(QString()); }, "请先输入手机号"},
        {"the row's own number",
         [](auto&, auto* f) { f->edtPhoneNo->setText(QStringLiteral("13900000001")); },
         "输入的电话号码在用户列表中已经存在！"},
        {"no code", [](auto&, auto* f) { f->edtCode->setText(QString()); }, "请先输入验证码"},
        {"number changed after the code",
         [](auto&, auto* f) { f->edtPhoneNo->setText(QStringLiteral("13900000009")); },
         "输入的手机号发生改变，请重新输入验证码！"},
        {"wrong code", [](auto&, auto* f) { f->edtCode->setText(QStringLiteral("654321")); },
         "输入的验证码不一致！"},
        {"right code", [](auto&, auto*) {}, ""},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        TfrmFinancialServiceNotice* form = openStandard();
        // The clock stands still, so neither the minute rule nor expiry interferes.
        form->Now = [this] { return clock; };
        requestCode(form, 1, "13900000002");
        form->edtCode->setText(QStringLiteral("123456"));
        c.arrange(*this, form);
        dialogs.clear();
        form->BtnAddUser->click();
        // An empty message means no dialog is expected and the row ends up ticked.
        const QStringList expected =
            *c.message ? QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)}
                       : QStringList{};
        EXPECT_EQ(dialogs.log(), expected) << c.what;
        EXPECT_EQ(form->grdList_user->cellBool(form->colUserOpenFlag, 1), !*c.message) << c.what;
    }
}

TEST_F(MobileAccess, ASavedUserNeedsAFreshCodeAndTypingBackTheNumberIsAccepted) {
    TfrmFinancialServiceNotice* form = openStandard();
    form->Now = [this] { return clock; };
    requestCode(form, 1, "13900000002");
    form->edtPhoneNo->setText(QStringLiteral("13900000009"));
    form->edtCode->setText(QStringLiteral("123456"));
    // This save is refused because the number differs from the one the code went to.
    form->BtnAddUser->click();
    form->edtPhoneNo->setText(QStringLiteral("13900000002"));
    // The requested number typed back is accepted with the same code.
    form->BtnAddUser->click();
    EXPECT_EQ(form->grdList_user->cell(form->colPhoneNo, 1), QStringLiteral("13900000002"));
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->edtCode->text(), QString());
    // The next user: the code of the first one no longer counts.
    clock = clock.addSecs(61);
    form->grdList_user->setSelectedRow(2);
    form->chkUserOpenFlag->setChecked(true);
    form->edtPhoneNo->setText(QStringLiteral("13900000003"));
    form->edtCode->setText(QStringLiteral("123456"));
    dialogs.clear();
    form->BtnAddUser->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 输入的验证码不一致！"});
}

TEST_F(MobileAccess, ACodeIsAskedForAtMostOnceAMinutePerRow) {
    TfrmFinancialServiceNotice* form = openStandard();
    form->Now = [this] { return clock; };
    // The refusal answers the first 504057 and the success answers the second.
    channel.succeed(QStringLiteral("504057")).body = {{"phone_no", "13900000002"}, {"phone_vercode", "1"}};
    channel.refuse(QStringLiteral("504057"), QStringLiteral("9001"),
                   QStringLiteral("短信网关忙")); // first only
    form->grdList_user->setSelectedRow(1);
    form->chkUserOpenFlag->setChecked(true);
    form->edtPhoneNo->setText(QStringLiteral("13900000002"));
    form->lblHint->click();
    EXPECT_EQ(dialogs.log().last(),
              QStringLiteral("error: 交易处理失败！ | 错误代码：9001\r\n错误信息：短信网关忙"));
    // A refused request still starts the minute: at 59 s, and at −59 s with the clock set back,
    // the link is refused without sending; at exactly 60 s a code is sent.
    for (int seconds : {59, -59, 60}) {
        clock = QDateTime(QDate(2015, 3, 16), QTime(10, 0, 0)).addSecs(seconds);
        dialogs.clear();
        form->lblHint->click();
        EXPECT_EQ(dialogs.log(), QStringList{seconds == 60 ? "information: 验证码发送成功！"
                                                           : "information: 1分钟内只能发送一次验证码！"})
            << seconds << " s after a failed request";
    }
    // Only the refused request and the one at 60 s reached the channel.
    EXPECT_EQ(channel.sent(QStringLiteral("504057")).size(), 2u);
    // The request carries the enterprise number and name and the phone number.
    EXPECT_EQ(channel.last(QStringLiteral("504057"))->body, (Row{{"zpm_corp_no", "1001"},
                                                                 {"corp_cn_name", "华北机械制造有限公司"},
                                                                 {"phone_no", "13900000002"}}));
    form->grdList_user->setSelectedRow(2);
    form->edtPhoneNo->setText(QStringLiteral("13900000003"));
    dialogs.clear();
    form->lblHint->click();
    // Row 2 asks at the same instant and is served, because the minute is kept per row.
    EXPECT_EQ(dialogs.log(), QStringList{"information: 验证码发送成功！"}) << "each row waits on its own";
}

TEST_F(MobileAccess, TheCodeIsASecretThatExpires) {
    for (const char* ending : {"five minutes", "five wrong tries"}) {
        TearDown();
        SetUp();
        TfrmFinancialServiceNotice* form = openStandard();
        form->Now = [this] { return clock; };
        requestCode(form, 1, "13900000002", "864209");
        if (std::string(ending) == "five minutes") {
            // Exactly 300 s after the request, the code already counts as expired.
            clock = clock.addSecs(5 * 60);
        } else {
            form->edtCode->setText(QStringLiteral("000000"));
            // Five wrong tries spend the code, so the right code afterwards also gets the expiry
            // message.
            for (int i = 0; i < 5; ++i)
                form->BtnAddUser->click();
        }
        form->edtCode->setText(QStringLiteral("864209"));
        dialogs.clear();
        form->BtnAddUser->click();
        EXPECT_EQ(dialogs.log(), QStringList{"information: 验证码已失效，请重新发送验证码！"}) << ending;
        EXPECT_FALSE(form->grdList_user->cellBool(form->colUserOpenFlag, 1)) << ending;
    }
    // The received code is nowhere: not in the log, the form's snapshot or the saved request.
    TfrmFinancialServiceNotice* form = openStandard();
    requestCode(form, 1, "13900000002", "864209");
    form->edtCode->setText(QStringLiteral("864209"));
    form->BtnAddUser->click();
    // The same digits serve a saved user and a code that is typed but never saved, so a leak of
    // either shows below.
    requestCode(form, 2, "13900000003", "864209");
    form->edtCode->setText(QStringLiteral("864209")); // typed but not saved
    openAccount(form, 1, 10, 20);
    // The 504054 answer is queued before submitting.
    channel.succeed(QStringLiteral("504054"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504054"));
    ASSERT_NE(sent, nullptr);
    EXPECT_FALSE(sent->xml.contains("864209"));
    // The form's data snapshot carries no edtCode field.
    EXPECT_FALSE(sent->formData.contains(QStringLiteral("edtCode")));
    // A line with the code inside a phone_vercode element is written straight to the log, and the
    // file must still not contain the digits.
    LxWriteLog(ltTrade, QStringLiteral("<phone_vercode>864209</phone_vercode>"), QString());
    QFile log(LxGetConfigPath() + QStringLiteral("LxClient.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("864209"));
}

TEST_F(MobileAccess, AccountChecksRunInOrder) {
    struct Case {
        double single;
        double day;
        const char* spay;
        const char* dpay;
        const char* message;
    };
    // The checks run in order: single limit non-zero, single not above day, then the single and
    // day limits against spay and dpay where those are non-zero; equal values pass, e.g. 100/100,
    // and 50/150 against 50/150.
    const Case cases[] = {
        {0, 100, "0", "0", "单笔限额不能为0"},
        {200, 100, "0", "0", "单笔限额不能大于日支付限额"},
        {100, 100, "0", "0", ""},
        {100, 200, "50", "0", "移动端单笔限额不能大于客户端单笔限额"},
        {100, 200, "0", "150", "移动端日支付限额不能大于客户端日支付限额"},
        {50, 150, "50", "150", ""},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // A1 starts unticked with zero limits and the case's client limits.
        TfrmFinancialServiceNotice* form = openEntry({account("A1", "0", "0", "1", c.spay, c.dpay)});
        openAccount(form, 0, c.single, c.day);
        const QStringList expected =
            *c.message ? QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)}
                       : QStringList{};
        EXPECT_EQ(dialogs.log(), expected) << c.single << "/" << c.day << " " << c.spay << "/" << c.dpay;
        EXPECT_EQ(form->grdList_acc->cellBool(form->colAccOpenFlag, 0), !*c.message);
    }
}

TEST_F(MobileAccess, UntickingAnAccountZeroesItsLimitsAtOnceAndCannotBeSentHalfDone) {
    TfrmFinancialServiceNotice* form = openStandard();
    openUser(form, 1, "13900000002");
    form->pgcData->setActivePageIndex(1);
    form->grdList_acc->setSelectedRow(0); // A1, open at 100 / 500
    // Unticking zeroes the row's limits in the grid at once and locks the boxes, but the tick
    // itself changes only when BtnAddAcc saves.
    form->chkAccOpenFlag->setChecked(false);
    EXPECT_EQ(form->grdList_acc->cellNumber(form->colLimit_Single, 0), 0.0);
    EXPECT_TRUE(form->edtLimitSingle->readOnly());
    EXPECT_TRUE(form->grdList_acc->cellBool(form->colAccOpenFlag, 0)) << "not saved: still ticked";
    dialogs.answers = {lxfw::IdYes};
    // Submission checks the ticked rows again: A1 is ticked with a single limit of 0, so it is
    // refused and nothing is sent.
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("information: 单笔限额不能为0"));
    EXPECT_TRUE(channel.sent(QStringLiteral("504054")).empty());
    form->BtnAddAcc->click(); // saved unticked
    EXPECT_FALSE(form->grdList_acc->cellBool(form->colAccOpenFlag, 0));
    // A limit box refuses a minus sign.
    form->grdList_acc->setSelectedRow(1);
    form->chkAccOpenFlag->setChecked(true);
    form->edtLimitSingle->setFocus();
    // The box is emptied first, so the typed text is the whole value.
    form->edtLimitSingle->userReplaceText(QString());
    form->edtLimitSingle->typeText(QStringLiteral("-5"));
    // The minus sign is dropped, leaving 5.
    EXPECT_EQ(form->edtLimitSingle->text(), QStringLiteral("5"));
}

TEST_F(MobileAccess, SubmissionNeedsUsersAndAccountsTogether) {
    struct Case {
        bool users;
        bool accounts;
        const char* message;
    };
    // With only users ticked the form asks for accounts, and with only accounts it asks for users.
    for (const Case& c : {Case{true, false, "请选择开通移动端的账户信息，并设置交易限额！"},
                          Case{false, true, "请选择开通移动端的用户信息，并设置手机号码！"}}) {
        TearDown();
        SetUp();
        TfrmFinancialServiceNotice* form = openEntry(
            {user("u1", "甲", "139", c.users ? "0" : "1"), account("A1", "1", "2", c.accounts ? "0" : "1")});
        form->tbnSubmit->click();
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)});
    }
    // Nothing ticked goes out with "record_num" "0" and no file.
    TfrmFinancialServiceNotice* form = openEntry({user("u1", "甲", ""), account("A1", "0", "0")});
    channel.succeed(QStringLiteral("504054"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504054"));
    ASSERT_NE(sent, nullptr);
    // Exactly three body fields go out, with no file_name.
    EXPECT_EQ(sent->fieldNames(), (QStringList{"zpm_corp_no", "corp_cn_name", "record_num"}));
    EXPECT_EQ(sent->field(QStringLiteral("record_num")), QStringLiteral("0"));
    EXPECT_EQ(sent->head.at(QStringLiteral("file_flag")), QStringLiteral("0"));
    EXPECT_TRUE(sent->dataFile.isEmpty());
    // No data file is left in the temp directory.
    EXPECT_TRUE(QDir(LxGetTempPath()).entryList({QStringLiteral("*.dat")}).isEmpty());
}

TEST_F(MobileAccess, TwoUsersAndOneAccountMakeFourLinesAndThree) {
    TfrmFinancialServiceNotice* form = openStandard(); // u1 open on 13900000001, A1 open
    openUser(form, 1, "13900000002");
    // Selecting A2 does not tick it, so it stays out of the file.
    form->grdList_acc->setSelectedRow(1);
    // Serial S77 with status "1", which jnl_stat turns into 待复核.
    channel.succeed(QStringLiteral("504054"), QStringLiteral("S77"), QStringLiteral("1"));
    // This answers the query the entry runs again after success.
    channel.succeed(QStringLiteral("504053")).rows = {};
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504054"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->fieldNames(), (QStringList{"zpm_corp_no", "corp_cn_name", "record_num", "file_name"}));
    EXPECT_EQ(sent->field(QStringLiteral("record_num")), QStringLiteral("3"));
    // A header line, then one line per ticked row with users first; fields are |-separated with a
    // trailing |, lines end in CRLF, user lines leave the account fields empty, and limits have
    // two decimals.
    EXPECT_EQ(sent->dataFile,
              QByteArray("data_flag|user_no|user_name|phone_no|account_no|account_name|limit_single|"
                         "limit_day|\r\n0|u1|\xBC\xD7|13900000001|||||\r\n"
                         "0|u2|\xD2\xD2|13900000002|||||\r\n1||||A1|\xBB\xA7\xC3\xFB|100.00|500.00|\r\n"));
    EXPECT_EQ(
        dialogs.log().last(),
        QStringLiteral("information: 小企业移动端开通设置提交成功！\r\n\r\n流水号：S77，交易状态：待复核"));
    // One query runs on opening and one after the successful submission.
    EXPECT_EQ(channel.sent(QStringLiteral("504053")).size(), 2u) << "the entry queries afresh";
    // The entry kind refreshes no to-do list.
    EXPECT_TRUE(host.todoRefreshes.empty());
}

TEST_F(MobileAccess, ReworkAndSubmissionOfASavedEntryKeepTheToDoListCurrentAndClose) {
    TfrmFinancialServiceNotice* maker = openStandard();
    openUser(maker, 1, "13900000002");
    channel.succeed(QStringLiteral("504054"));
    dialogs.answers = {lxfw::IdYes};
    maker->tbnSubmit->click();
    TTradeSerialInfo trade;
    trade.SerialNo = QStringLiteral("S1");
    trade.TradeDate = QStringLiteral("20150316");
    trade.FlowNo = QStringLiteral("F1");
    // The rework and submit forms below load this request.
    trade.SavedRequest = channel.last(QStringLiteral("504054"))->savedRequest();
    EXPECT_FALSE(trade.SavedRequest.contains(QStringLiteral("123456"))) << "no code in the saved request";

    TfrmFinancialServiceNotice* rework = openEntry({}, "504054E", &trade);
    EXPECT_EQ(rework->grdList_user->rowCount(), 3) << "refilled";
    // The panel starts unticked, with the code box empty.
    EXPECT_FALSE(rework->chkUserOpenFlag->checked());
    EXPECT_EQ(rework->edtCode->text(), QString());
    channel.succeed(QStringLiteral("504054"));
    dialogs.answers = {lxfw::IdYes};
    rework->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("504054"));
    // A rework puts the original serial number, accounting date and flow number ahead of the
    // entry's own fields.
    EXPECT_EQ(sent->fieldNames().mid(0, 6), (QStringList{"org_serial_no", "org_tr_acdt", "flowno",
                                                         "zpm_corp_no", "corp_cn_name", "record_num"}));
    EXPECT_EQ(sent->field(QStringLiteral("record_num")), QStringLiteral("3"));

    TfrmFinancialServiceNotice* submit = openEntry({}, "504054S", &trade);
    // Submitting a saved entry sends 000020 with action submit rather than 504054.
    channel.succeed(QStringLiteral("000020"), QStringLiteral("S1"), QStringLiteral("1"));
    dialogs.answers = {lxfw::IdYes};
    submit->tbnSubmit->click();
    EXPECT_EQ(channel.last(QStringLiteral("000020"))->field(QStringLiteral("action")),
              QStringLiteral("submit"));
    // Rework and submit each refresh the to-do list once.
    EXPECT_EQ(host.todoRefreshes.size(), 2u);
    processMessages();
    // Both forms close once queued messages are processed.
    EXPECT_FALSE(isAlive(rework));
    EXPECT_FALSE(isAlive(submit));
}

TEST_F(MobileAccess, ACompletedEntryOffersItsVoucher) {
    TfrmFinancialServiceNotice* form = openStandard();
    // Status "9" leads the form to ask whether to print the voucher, and the second Yes accepts.
    channel.succeed(QStringLiteral("504054"), QStringLiteral("S9"), QStringLiteral("9"));
    dialogs.answers = {lxfw::IdYes, lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_TRUE(dialogs.log().at(1).startsWith(
        QStringLiteral("question: 小企业移动端开通设置提交成功，是否打印凭证？")))
        << dialogs.log().join('\n').toStdString();
    ASSERT_EQ(printer.reports.size(), 1u);
    EXPECT_EQ(printer.reports[0].serialNo, QStringLiteral("S9"));
}

TEST_F(MobileAccess, AnotherEnterpriseStartsFromEmptyGrids) {
    // loginAs(true): the query goes out with an empty enterprise number and the enterprise lookup
    // is enabled.
    loginAs(true);
    TfrmFinancialServiceNotice* form = openStandard();
    EXPECT_EQ(channel.last(QStringLiteral("504053"))->body, (Row{{"zpm_corp_no", ""}}));
    EXPECT_TRUE(form->edtCorpName->findButton.enabled);
    openUser(form, 1, "13900000002");
    // The 000030 lookup answers with one enterprise, which chosenRows picks.
    channel.succeed(QStringLiteral("000030")).rows = {
        {{"corp_code", "1002"}, {"corp_name", "南方贸易"}, {"organ_code", "O1002"}}};
    dialogs.chosenRows = {0};
    form->edtCorpName->clickFindButton();
    EXPECT_EQ(form->edtCorpName->data(), QStringLiteral("1002"));
    // Choosing another enterprise empties both grids and both panels, dropping the user opened
    // just before.
    EXPECT_EQ(form->grdList_user->rowCount(), 0);
    EXPECT_EQ(form->grdList_acc->rowCount(), 0);
    EXPECT_EQ(form->edtUserNo->text(), QString());
    EXPECT_EQ(form->edtAccNo->text(), QString());
}

TEST_F(MobileAccess, ClosingNeverAsks) {
    TfrmFinancialServiceNotice* form = openStandard();
    openUser(form, 1, "13900000002");
    ASSERT_TRUE(form->Modified);
    dialogs.clear();
    // Although Modified is set, closing shows no dialog.
    form->tbnClose->click();
    processMessages();
    EXPECT_FALSE(isAlive(form));
    EXPECT_TRUE(dialogs.boxes.empty());
}
