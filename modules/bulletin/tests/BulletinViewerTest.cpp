// The latest-bulletins viewer: opening, paging, going to a page, failed and empty pages,
// re-entry while a page is fetched, the view dialog and links.
#include "BulletinSupport.h"

#include <QDir>
#include <QFile>

using namespace lxtest;
using namespace lxui;

namespace {

// Answers "200600" from a list of `total` bulletins in force, by "from_line" and "count".
class BulletinServer : public lxfw::TradeChannel {
public:
    int total = 45;
    QString totalText;                  // when set, the reply's "total" as it stands
    int inForce = -1;                   // bulletins actually there (default: total)
    int failures = 0;                   // the next requests fail
    std::function<void()> whileSending; // runs once during the next request
    // heads and bodies record every request in order, failed or not, so tests can check what was
    // asked.
    std::vector<std::map<QString, QString>> heads;
    std::vector<std::vector<std::pair<QString, QString>>> bodies;

    lxfw::TradeReply send(const QByteArray& xml, const QString&) override {
        TLxXMLDoc doc;
        QString error;
        doc.loadXml(xml, error);
        std::map<QString, QString> head;
        for (const char* name : {"tr_code", "from_line", "count", "file_flag"})
            head[QString::fromLatin1(name)] =
                doc.GetChildNodeText(QStringLiteral("head"), QString::fromLatin1(name));
        heads.push_back(head);
        std::vector<std::pair<QString, QString>> body;
        for (const char* name : {"bulletin_title", "begin_date", "end_date"})
            body.emplace_back(QString::fromLatin1(name),
                              doc.GetChildNodeText(QStringLiteral("body"), QString::fromLatin1(name)));
        bodies.push_back(body);
        // std::exchange clears the hook before calling it, so a request that the hook itself
        // causes does not run it again.
        if (whileSending) std::exchange(whileSending, nullptr)();
        ScriptedReply reply;
        // A failure is recorded in heads like any other request and uses up one of failures.
        if (failures > 0) {
            --failures;
            return {false, {}, QStringLiteral("交易通讯失败！"), QStringLiteral("连接超时")};
        }
        // totalText, when not null, is sent unchanged, which lets a test send an empty or
        // non-numeric total.
        reply.body = {{QStringLiteral("total"), totalText.isNull() ? QString::number(total) : totalText}};
        const int from = head[QStringLiteral("from_line")].toInt();
        const int last =
            std::min(from + head[QStringLiteral("count")].toInt() - 1, inForce < 0 ? total : inForce);
        for (int line = std::max(from, 1); line <= last; ++line)
            reply.rows.push_back(
                BulletinFixture::bulletin("", QStringLiteral("公告%1").arg(line).toUtf8().constData(),
                                          line == 1 ? "第一行^第二行" : "内容", "20150316", "20150416",
                                          line == 1 ? "https://www.bank.example/1" : ""));
        return {true, FakeTradeChannel::replyXml(reply), {}, {}};
    }
    // Throws std::out_of_range when fewer requests were made.
    QString fromLine(size_t request) const { return heads.at(request).at(QStringLiteral("from_line")); }
};

class BulletinViewer : public BulletinFixture {
protected:
    void SetUp() override {
        BulletinFixture::SetUp();
        // Replaces the fixture's login with loginAs(false), then sends trades through
        // lxfw::Services::channel to this server, whose replies page the viewer.
        loginAs(false);
        lxfw::Services::channel = &server;
    }
    // Opens the viewer and runs `act` in it while it is shown; the viewer is then closed.
    void view(const std::function<void(TfrmCurrentBulletin&)>& act) {
        // The script runs when LoadBulletinInfo shows the viewer modally; an empty modalScripts
        // afterwards shows that it ran.
        modalScripts.push_back([act](Form& form) {
            act(dynamic_cast<TfrmCurrentBulletin&>(form));
            form.close();
            return form.modalResult();
        });
        EXPECT_EQ(LoadBulletinInfo(), 0);
        EXPECT_TRUE(modalScripts.empty());
    }
    // "start - end", "page/pages", and which of Home, Previous, Next, End, Go are enabled.
    static QString state(const TfrmCurrentBulletin& v) {
        // Each button flag is 1 when the button is enabled; for example, page 1 of 3 reads 00111
        // because Home and Previous are off.
        QString buttons;
        for (const Button* b : {v.btnHome, v.btnBefore, v.btnNext, v.btnEnd, v.btnQueryGo})
            buttons += b->enabled() ? QLatin1Char('1') : QLatin1Char('0');
        return v.lblStartCnt->caption() + v.lblEndCnt->caption() + QLatin1Char(' ') +
               v.lblPageInfo->caption() + QLatin1Char(' ') + buttons + QLatin1Char(' ') + v.edtPageNo->text();
    }
    // Counts the success line the viewer logs for each page fetched; a missing log file counts as
    // 0.
    int logLines() const {
        QFile file(QDir(configDir.path()).filePath(QStringLiteral("LxClient.log")));
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return QString::fromUtf8(file.readAll()).count(QStringLiteral("查询公告信息成功！"));
    }
    BulletinServer server;
};

} // namespace

TEST_F(BulletinViewer, FortyFiveBulletinsArePagedTwentyAtATime) {
    view([this](TfrmCurrentBulletin& v) {
        EXPECT_EQ(v.caption(), QStringLiteral("最新公告信息"));
        EXPECT_EQ(v.bounds().width, 723);
        EXPECT_EQ(v.bounds().height, 393);
        EXPECT_EQ(v.lblRecordCnt->caption(), QStringLiteral("45"));
        EXPECT_EQ(v.PageCount, 3);
        // 45 bulletins at 20 a page make 3 pages.
        EXPECT_EQ(state(v), QStringLiteral("1 - 20 1/3 00111 1"));
        EXPECT_EQ(v.grdList->rowCount(), 20);
        EXPECT_EQ(logLines(), 0) << "no log line for the opening";

        v.btnNext->click();
        EXPECT_EQ(state(v), QStringLiteral("21 - 40 2/3 11111 2"));
        EXPECT_EQ(v.grdList->cell(v.colBulletinTitle, 0), QStringLiteral("公告21"));
        v.btnEnd->click();
        EXPECT_EQ(state(v), QStringLiteral("41 - 45 3/3 11001 3"));
        EXPECT_EQ(v.grdList->rowCount(), 5);
        v.btnBefore->click();
        EXPECT_EQ(state(v), QStringLiteral("21 - 40 2/3 11111 2"));
        v.btnHome->click();
        EXPECT_EQ(state(v), QStringLiteral("1 - 20 1/3 00111 1"));
        // Each of the four page moves logs one success line; the opening logs none.
        EXPECT_EQ(logLines(), 4);
    });
    ASSERT_EQ(server.heads.size(), 5u);
    EXPECT_EQ(server.heads[0],
              (std::map<QString, QString>{
                  {"tr_code", "200600"}, {"from_line", "1"}, {"count", "20"}, {"file_flag", "2"}}));
    // The opening asks for every title, with no begin date and the login's accounting date as end
    // date.
    EXPECT_EQ(server.bodies[0], (std::vector<std::pair<QString, QString>>{
                                    {"bulletin_title", ""}, {"begin_date", ""}, {"end_date", "20150316"}}));
    EXPECT_EQ(server.fromLine(1), QStringLiteral("21"));
    EXPECT_EQ(server.fromLine(2), QStringLiteral("41"));
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
}

TEST_F(BulletinViewer, OnePageOrNoneLeavesEveryPagingControlDisabled) {
    // 20 fills exactly one page; 0 leaves no page, shown as 0/0 with page number 0.
    for (int total : {20, 0}) {
        server.total = total;
        view([total](TfrmCurrentBulletin& v) {
            EXPECT_EQ(v.grdList->rowCount(), total);
            EXPECT_EQ(state(v),
                      total ? QStringLiteral("1 - 20 1/1 00000 1") : QStringLiteral("1 - 20 0/0 00000 0"));
            EXPECT_FALSE(v.edtPageNo->enabled());
        });
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
}

TEST_F(BulletinViewer, GoingToAPage) {
    view([this](TfrmCurrentBulletin& v) {
        struct Case {
            QString typed;
            QString state; // after the click
            size_t requests;
        };
        const Case cases[] = {
            {QStringLiteral("2"), QStringLiteral("21 - 40 2/3 11111 2"), 2},
            {QStringLiteral("2"), QStringLiteral("21 - 40 2/3 11111 2"),
             2},                                                            // the page shown: nothing fetched
            {QString(), QStringLiteral("1 - 20 1/3 00111 1"), 3},           // empty means page 1
            {QStringLiteral("0"), QStringLiteral("1 - 20 1/3 00111 1"), 3}, // 0 too, already shown
            {QStringLiteral("9999"), QStringLiteral("41 - 45 3/3 11001 3"), 4},
            {QStringLiteral("9999"), QStringLiteral("41 - 45 3/3 11001 3"), 5}, // beyond: the last page again
        };
        // Each case types into the page box, presses Go and checks the state and the running
        // request count. Going again to the page already shown sends nothing, but a page past the
        // end is fetched again as the last page.
        for (const Case& c : cases) {
            v.edtPageNo->userReplaceText(c.typed);
            v.btnQueryGo->click();
            EXPECT_EQ(state(v), c.state) << c.typed.toStdString();
            EXPECT_EQ(server.heads.size(), c.requests) << c.typed.toStdString();
        }
        // The page box refuses both of these texts.
        EXPECT_FALSE(v.edtPageNo->userReplaceText(QStringLiteral("12345")));
        EXPECT_FALSE(v.edtPageNo->userReplaceText(QStringLiteral("1a")));
    });
}

TEST_F(BulletinViewer, AFailedPageKeepsThePageShownAndCanBeRetried) {
    view([this](TfrmCurrentBulletin& v) {
        // One failing request: the move to page 2 shows an error box and leaves the page, PageNo
        // and Busy as they were.
        server.failures = 1;
        v.btnNext->click();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, Box::Error);
        EXPECT_EQ(state(v), QStringLiteral("1 - 20 1/3 00111 1")) << "still page 1";
        EXPECT_EQ(v.PageNo, 1);
        EXPECT_FALSE(v.Busy);
        // Next again fetches page 2, not 3; the go button can retry a page too.
        v.btnNext->click();
        EXPECT_EQ(state(v), QStringLiteral("21 - 40 2/3 11111 2"));
        server.failures = 1;
        v.edtPageNo->userReplaceText(QStringLiteral("3"));
        v.btnQueryGo->click();
        // After the failed Go, the page box shows the page still in view again.
        EXPECT_EQ(v.edtPageNo->text(), QStringLiteral("2"));
        v.edtPageNo->userReplaceText(QStringLiteral("3"));
        v.btnQueryGo->click();
        EXPECT_EQ(state(v), QStringLiteral("41 - 45 3/3 11001 3"));
    });
    EXPECT_EQ(server.fromLine(1), QStringLiteral("21"));
    EXPECT_EQ(server.fromLine(2), QStringLiteral("21"));
}

TEST_F(BulletinViewer, AnEmptyLaterPageNeverLeadsBelowPageOne) {
    view([this](TfrmCurrentBulletin& v) {
        // The opening reported 45 bulletins, but only 15 lines remain, so page 2 comes back empty.
        server.inForce = 15; // bulletins expired since the opening
        v.btnNext->click();
        EXPECT_EQ(v.PageNo, 0);
        EXPECT_EQ(v.grdList->rowCount(), 0);
        EXPECT_EQ(v.lblStartCnt->caption() + v.lblEndCnt->caption(), QStringLiteral("0 - 0"));
        v.btnBefore->click();
        EXPECT_EQ(v.PageNo, 1);
        EXPECT_EQ(v.grdList->rowCount(), 15);
    });
    ASSERT_EQ(server.heads.size(), 3u);
    EXPECT_EQ(server.fromLine(2), QStringLiteral("1"));
}

TEST_F(BulletinViewer, ASecondNextWhileAPageIsFetchedIsIgnored) {
    view([this](TfrmCurrentBulletin& v) {
        // Runs inside the fetch of page 2 while Busy is set; the nested Next and End clicks send
        // nothing, which leaves 2 requests in all.
        server.whileSending = [&v] {
            EXPECT_TRUE(v.Busy);
            v.btnNext->click();
            v.btnEnd->click();
        };
        v.btnNext->click();
        EXPECT_EQ(state(v), QStringLiteral("21 - 40 2/3 11111 2"));
    });
    EXPECT_EQ(server.heads.size(), 2u);
}

TEST_F(BulletinViewer, AMissingOrBadTotalIsAFailedOpening) {
    // The first is a non-null empty string, so the reply carries an empty total rather than the
    // count.
    for (const QString& total : {QString(QStringLiteral("")), QStringLiteral("abc")}) {
        server.totalText = total;
        dialogs.clear();
        view([](TfrmCurrentBulletin& v) {
            // Field 4 of a state such as "1 - 20 1/3 00111 1" holds the button flags; all five are
            // off after a failed opening.
            EXPECT_EQ(state(v).section(QLatin1Char(' '), 4, 4), QStringLiteral("00000"));
        });
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("初始化公告信息窗体出错！"));
    }
    server.totalText = QString();
    // This time the opening request itself fails, and the error box joins the opening message and
    // the channel's message as "error: text | detail".
    server.failures = 1;
    dialogs.clear();
    view([](TfrmCurrentBulletin& v) { EXPECT_FALSE(v.btnNext->enabled()); });
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("error: 初始化公告信息窗体出错！ | 交易通讯失败！")});
}

TEST_F(BulletinViewer, ADoubleClickShowsTheBulletinAndTheLinkColumnOpensItsLink) {
    view([this](TfrmCurrentBulletin& v) {
        modalScripts.push_back([](Form& form) {
            auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
            EXPECT_EQ(d.caption(), QStringLiteral("公告信息查看"));
            EXPECT_EQ(d.edtBulletinTitle->text(), QStringLiteral("公告1"));
            // The '^' in the reply's content becomes a CRLF line break in the dialog.
            EXPECT_EQ(d.mmoBulletinContent->text(), QStringLiteral("第一行\r\n第二行"));
            EXPECT_EQ(d.dteIssueDate->date(), QDate(2015, 3, 16));
            EXPECT_EQ(d.dteEndDate->date(), QDate(2015, 4, 16));
            EXPECT_EQ(d.edtBulletinLink->text(), QStringLiteral("https://www.bank.example/1"));
            form.close();
            return form.modalResult();
        });
        v.grdList->userDblClickCell(0, 0);
        EXPECT_TRUE(modalScripts.empty()) << "the view dialog ran";

        const int link = v.colBulletinLink->index();
        v.grdList->userClickCell(link, 1); // no link
        v.grdList->userClickCell(0, 0);    // another column
        // Only a click in the link column of a row that has a link opens it; the two clicks before
        // this one open nothing.
        v.grdList->userClickCell(link, 0);
        EXPECT_EQ(dialogs.openedLinks, QStringList{QStringLiteral("https://www.bank.example/1")});

        // With no row selected, a double-click only shows an information box.
        v.grdList->setSelectedRow(-1);
        v.grdListDblClick(v.grdList);
        EXPECT_EQ(dialogs.texts(Box::Information), QStringList{QStringLiteral("请先选择需要修改的记录！")});
    });
}
