/*
 * Checks how SpineLoadModule, called through openFunction, turns a function code into a TfrmSpine
 * form with its action kind, and how it behaves when a code is unknown, a form cannot be built,
 * initialisation fails or the trade record cannot be read. Each test opens forms through the
 * SpineTest fixture and then reads back the recorded dialog boxes, which toolbar items are
 * visible, the pending timers and whether a form is still alive. Errors surface in one of two
 * ways: at once, through a box and a result of -1, or later, through a timer that reports the
 * error and closes the form. Tests of the later path therefore call fireTimers and then
 * processMessages, in that order.
 */
#include "SpineTestSupport.h"

using namespace lxtest;

TEST_F(SpineTest, DispatchOpensTheFormOfTheCodeInItsKind) {
    struct Case {
        const char* code;
        TActionKind kind;
    };
    // One record serves every case, and each open keeps a copy of its own, as
    // TheTradeRecordIsCopiedDeep checks.
    TTradeSerialInfo info = trade();
    // In these cases the leading digits pick input (90), check (91) or approve (92), and a
    // one-letter suffix on 900001 picks modify, withdraw, submit or view. 900002 opens the query
    // kind.
    for (const Case& c : {Case{"900001", akInput}, Case{"910001", akCheck}, Case{"920001", akApprove},
                          Case{"900001E", akModify}, Case{"900001U", akWithdraw}, Case{"900001S", akSubmit},
                          Case{"900001V", akView}, Case{"900002", akQuery}}) {
        // Starts at 1 so that the check for 0 proves the loader wrote the result.
        int result = 1;
        auto* form = dynamic_cast<TfrmSpine*>(
            openFunction(SpineLoadModule, QString::fromLatin1(c.code), &info, &result));
        ASSERT_NE(form, nullptr) << c.code;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(form->ActionKind(), c.kind) << c.code;
        EXPECT_EQ(form->FuncCode(), QString::fromLatin1(c.code));
        EXPECT_EQ(frmSpine.get(), form) << "the unit's pointer follows the newest form";
    }
    // A clean open shows no box; the joined log is printed only to explain a failure.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
}

TEST_F(SpineTest, CodesThatDifferInCaseOrBlanksOpenNothing) {
    // Matching is exact. A lowercase suffix, a blank at either end, a code one digit short, an
    // empty code and an unknown code all give no form, but the result stays 0, not -1, because
    // nothing failed to build.
    for (const char* code : {"900001e", "900001 ", " 900001", "90000", "", "999999"}) {
        int result = 1;
        EXPECT_EQ(openFunction(SpineLoadModule, QString::fromLatin1(code), nullptr, &result), nullptr)
            << code;
        EXPECT_EQ(result, 0) << code;
    }
    bool flag = true;
    // Called directly with no module info, the loader returns 0 and sets the bool it is given to
    // false.
    EXPECT_EQ(SpineLoadModule(nullptr, &flag), 0);
    EXPECT_FALSE(flag);
}

TEST_F(SpineTest, AFormThatCannotBeCreatedReportsAndGivesMinusOne) {
    // Starts at 0 so that -1 can only have come from the loader.
    int result = 0;
    EXPECT_EQ(
        openFunction(SpineLoadModule, QStringLiteral("900003"), nullptr, &result, QStringLiteral("签约")),
        nullptr);
    EXPECT_EQ(result, -1);
    // The caption passed to openFunction goes into the error title, and the reason the creation
    // failed follows the separator.
    EXPECT_EQ(dialogs.log(), QStringList{"error: 加载签约窗体出错！ | 窗体资源缺失"});
}

TEST_F(SpineTest, AFormThatThrowsWhileShownIsClosedAndReleased) {
    int result = 0;
    lxui::Form* form =
        openFunction(SpineLoadModule, QStringLiteral("900005"), nullptr, &result, QStringLiteral("签约"));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dialogs.log(), QStringList{"error: 加载签约窗体出错！ | 代码表缺失"});
    // Lets any deferred deletion run before asking whether the form survived.
    processMessages();
    // The returned pointer may be null or a form that has since been deleted; either way, no live
    // form may remain.
    if (form) {
        EXPECT_FALSE(isAlive(form)) << "no half-initialised form stays docked";
    }
    // No initialisation timer is left pending, so the single box counted below is the load error
    // itself.
    EXPECT_EQ(fireTimers(), 0);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(SpineTest, AnUnreadablePackageRecordIsReportedAtOnce) {
    TTradeSerialInfo record = trade();
    int result = 0;
    // 900006 opens and the result is 0, yet reading the record fails at once with an error box;
    // the controls filled before the failure keep their values.
    auto* form = dynamic_cast<TfrmSpine*>(
        openFunction(SpineLoadModule, QStringLiteral("900006"), &record, &result, QStringLiteral("编辑")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dialogs.log(), QStringList{"error: 取记录数据出错！ | 记录格式不符"});
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("6222000011")) << "the controls stay as far as filled";
}

TEST_F(SpineTest, TheToolbarFollowsTheKind) {
    // Every toolbar item the test looks at, in the same order as the expected lists, so that shown
    // is built in that order.
    const QStringList items = {"tbnAdd",   "tbnEdit",    "tbnDelete",   "tbsEdit",       "tbnSubmit",
                               "tbnCheck", "tbnUnCheck", "tbnAuditing", "tbnUnAuditing", "tbsSubmit",
                               "tbnUndo",  "tbnAbort",   "tbnFlow",     "tbsFlow",       "tbnQuery",
                               "tbsQuery", "tbnPrint",   "tbnDisplay",  "tbnExport"};
    struct Case {
        const char* code;
        int reviewerAbort;
        QStringList shown;
    };
    // Print, display and export are visible in every kind tested.
    const QStringList tail = {"tbnPrint", "tbnDisplay", "tbnExport"};
    // Only the check kind 910001 is tried with both ReviewerAbort values: with 1 the abort button
    // joins the toolbar, with 0 it stays hidden.
    const Case cases[] = {
        {"900001", 0,
         QStringList{"tbnAdd", "tbnEdit", "tbnDelete", "tbsEdit", "tbnSubmit", "tbsSubmit", "tbnQuery",
                     "tbsQuery"} +
             tail},
        {"900001V", 0, QStringList{"tbnFlow", "tbsFlow"} + tail},
        {"910001", 0, QStringList{"tbnCheck", "tbnUnCheck", "tbsSubmit", "tbnFlow", "tbsFlow"} + tail},
        {"910001", 1,
         QStringList{"tbnCheck", "tbnUnCheck", "tbsSubmit", "tbnAbort", "tbnFlow", "tbsFlow"} + tail},
        {"920001", 1,
         QStringList{"tbnAuditing", "tbnUnAuditing", "tbsSubmit", "tbnAbort", "tbnFlow", "tbsFlow"} + tail},
        {"900002", 0, QStringList{"tbnQuery", "tbsQuery"} + tail},
        {"900001E", 0,
         QStringList{"tbnAdd", "tbnEdit", "tbnDelete", "tbsEdit", "tbnSubmit", "tbsSubmit", "tbnAbort",
                     "tbnFlow", "tbsFlow", "tbnQuery", "tbsQuery"} +
             tail},
        {"900001S", 0, QStringList{"tbnSubmit", "tbsSubmit", "tbnAbort", "tbnFlow", "tbsFlow"} + tail},
        {"900001U", 0, QStringList{"tbsSubmit", "tbnUndo", "tbnAbort", "tbnFlow", "tbsFlow"} + tail},
    };
    TTradeSerialInfo info = trade();
    for (const Case& c : cases) {
        // A global system parameter. It is set before each open because the toolbar is laid out
        // when the form opens.
        gLxSysParam.ReviewerAbort = c.reviewerAbort;
        TfrmSpine* form = openSpine(QString::fromLatin1(c.code), &info);
        ASSERT_NE(form, nullptr);
        QStringList shown;
        for (const QString& name : items)
            if (form->find<lxui::ToolbarItem>(name)->visible()) shown << name;
        EXPECT_EQ(shown, c.shown) << c.code << " abort=" << c.reviewerAbort;
    }
}

TEST_F(SpineTest, AFailedInitReportsThroughTheTimerAndCloses) {
    TTradeSerialInfo info = trade();
    // The result pointer may be null here; the failure comes only after the form has been
    // returned.
    lxui::Form* form =
        openFunction(SpineLoadModule, QStringLiteral("900004"), &info, nullptr, QStringLiteral("复核"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(dialogs.boxes.empty()) << "nothing is reported while the form is being shown";
    auto* spine = static_cast<TfrmSpine*>(form);
    // While the deferred report is pending, a click on any of these items returns false.
    for (lxui::ToolbarItem* item : {spine->tbnCheck, spine->tbnUnCheck, spine->tbnFlow, spine->tbnPrint})
        EXPECT_FALSE(item->click()) << item->name().toStdString() << " stays unusable until the form closes";
    // Exactly one timer fires; it shows the deferred error, and the form closes on the next pass
    // over the messages.
    EXPECT_EQ(fireTimers(), 1);
    EXPECT_EQ(dialogs.log(), QStringList{"error: 初始化复核窗体出错！ | 启动查询失败"});
    processMessages();
    EXPECT_FALSE(isAlive(form));
}

TEST_F(SpineTest, AnUnreadableSavedRequestFailsInitInTradeKinds) {
    // A trade record whose saved request is not XML. Opening the view kind sets InitError at once,
    // then the timer reports one error box and closes the form.
    TTradeSerialInfo info = trade(QStringLiteral("not xml"));
    TfrmSpine* form = openSpine(QStringLiteral("900001V"), &info);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->InitError.isEmpty());
    fireTimers();
    processMessages();
    EXPECT_FALSE(isAlive(form));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, Box::Error);
}

TEST_F(SpineTest, TheTradeRecordIsCopiedDeep) {
    TTradeSerialInfo info = trade();
    TfrmSpine* form = openSpine(QStringLiteral("910001"), &info);
    // Changing the caller's record after the open must not reach the form's copy.
    info.SerialNo = QStringLiteral("changed");
    EXPECT_EQ(form->TradeInfo.SerialNo, QStringLiteral("20150316000009"));
    EXPECT_EQ(form->ModuleInfo().CallerData, nullptr) << "the caller's pointer is not kept";
}
