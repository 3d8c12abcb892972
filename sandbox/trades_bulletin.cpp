// Bulletin trades (package LxNoticeBoard):
//   "N200602" the bulletins issued in a date range, for maintenance
//   "100600"  maintenance of bulletins: additions, changes and deletions (batch workflow trade)
//   "200600"  one page of the bulletins in force on a date
//
// Dates are stored and exchanged as "yyyyMMdd". A bulletin's content keeps its line breaks as
// "^", as the client writes them.
#include "Db.h"
#include "TradeRegistry.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lxsb {

namespace {

// bulletin holds one row per bulletin, and seq orders bulletins issued on the same date.
// bulletin_change records which bulletins a maintenance trade deletes or changes, so that a second
// batch touching one of them can be refused while the first is still in the workflow.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS bulletin (
    bulletin_no      TEXT PRIMARY KEY,
    seq              INTEGER NOT NULL,
    bulletin_title   TEXT NOT NULL,
    bulletin_content TEXT NOT NULL,
    issue_date       TEXT NOT NULL,
    end_date         TEXT NOT NULL,
    bulletin_ie      TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS bulletin_change (
    serial_no   TEXT NOT NULL,
    bulletin_no TEXT NOT NULL,
    PRIMARY KEY (serial_no, bulletin_no)
);
)sql";

// The ten fields of a maintenance data file, in order ("reserverd2" is spelled so).
const char* const kFileFields[] = {"OPER_FLAG",  "bulletin_No", "bulletin_title", "bulletin_content",
                                   "issue_date", "bulletin_ie", "end_date",       "reserved1",
                                   "reserverd2", "reserved3"};

// The reply columns, in this order; seq is used only for sorting and is not returned.
constexpr const char* kColumns =
    "bulletin_no, bulletin_title, bulletin_content, issue_date, end_date, bulletin_ie";

// A date must be eight ASCII digits with a month from 01 to 12 and a day from 01 to 31. The digit
// check runs first, so stoi always gets digits. The fixed width lets dates be compared as strings,
// which the SQL range tests and the end-after-issue check rely on.
bool isDate(const std::string& text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int month = std::stoi(text.substr(4, 2));
    const int day = std::stoi(text.substr(6, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string requiredDate(const Request& request, const char* name, const char* label) {
    const std::string value = request.required(name, label);
    // The message repeats the label and the value that was received.
    if (!isDate(value)) throw TradeError(ret::kBadField, std::string(label) + "【" + value + "】不合法！");
    return value;
}

// A paging number within [low, high]; 1005 otherwise. The client sends "from_line" and "count"
// in the request head; a body field of the same name is read when the head has none.
int boundedNumber(const Request& request, const char* name, const char* label, int low, int high) {
    const std::string inHead = request.head(name);
    const std::string text = inHead.empty() ? request.required(name, label) : inHead;
    // At most nine digits keeps stoi inside int, since 999999999 is the largest value. Empty or
    // non-digit text becomes -1, which is below every low bound used here. For example, "0" is
    // below 1 and refused, and a ten-digit value also becomes -1 and is refused.
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    const int value = digits ? std::stoi(text) : -1;
    if (value < low || value > high)
        throw TradeError(ret::kBadField, std::string(label) + "【" + text + "】应在" + std::to_string(low) +
                                             "至" + std::to_string(high) + "之间！");
    return value;
}

// ---- "N200602" ----

void bulletinsIssued(TradeContext& ctx) {
    const std::string begin = requiredDate(ctx.request, "begin_date", "开始日期");
    const std::string end = requiredDate(ctx.request, "end_date", "结束日期");
    // BETWEEN includes both dates. Results are newest first, with seq breaking ties within a day.
    // instr(bulletin_title, ?3) > 0 filters by substring, and an empty title from the body matches
    // every bulletin.
    Stmt stmt = ctx.db.query(std::string("SELECT ") + kColumns +
                                 " FROM bulletin WHERE issue_date BETWEEN ?1 AND ?2 "
                                 "AND instr(bulletin_title, ?3) > 0 ORDER BY issue_date DESC, seq DESC",
                             begin, end, ctx.request.body("bulletin_title"));
    ctx.reply.addRows(stmt);
}

// ---- "200600" ----

void bulletinsInForce(TradeContext& ctx) {
    // from_line is 1-based, hence OFFSET fromLine - 1. With from_line 21 and count 10, the page is
    // rows 21 to 30.
    const int fromLine = boundedNumber(ctx.request, "from_line", "起始行", 1, 999999999);
    const int count = boundedNumber(ctx.request, "count", "行数", 1, 100);
    const std::string day = requiredDate(ctx.request, "end_date", "日期");
    // A bulletin is in force once issued and until its end date, but not on it. A bulletin whose
    // end_date is the requested day is therefore left out.
    constexpr const char* kInForce = " FROM bulletin WHERE issue_date <= ?1 AND end_date > ?1";
    // total counts every bulletin in force, not only the page returned.
    ctx.reply.setBody("total", ctx.db.scalar(std::string("SELECT COUNT(*)") + kInForce, "0", day));
    Stmt stmt = ctx.db.query(std::string("SELECT ") + kColumns + kInForce +
                                 " ORDER BY issue_date DESC, seq DESC LIMIT ?2 OFFSET ?3",
                             day, count, fromLine - 1);
    ctx.reply.addRows(stmt);
}

// ---- "100600" ----

struct Change {
    // Add "0", delete "1", change "2". link is stored in the bulletin_ie column.
    std::string flag; // "0" add, "1" delete, "2" change
    std::string number;
    std::string title;
    std::string content;
    std::string issueDate;
    std::string endDate;
    std::string link;
};

// Checks a maintenance batch (the data file of `request`) and returns its rows. `serialNo` is the
// trade itself, which does not count as another batch in progress.
std::vector<Change> checkMaintenance(Db& db, const Session& session, const std::optional<DataFile>& file,
                                     const std::string& fileName, const std::string& serialNo) {
    // Only bank-side sessions may maintain bulletins. The file's fields must be exactly the ten
    // names of kFileFields, in that order.
    if (!session.bankSide) throw TradeError(ret::kForbidden, "只有银行用户可以维护公告信息！");
    if (!file) throw TradeError(ret::kDataFile, "该交易必须附带数据文件！");
    const std::string name = "数据文件【" + fileName + "】";
    bool layout = file->fields.size() == std::size(kFileFields);
    for (std::size_t i = 0; layout && i < std::size(kFileFields); ++i)
        layout = file->fields[i] == kFileFields[i];
    if (!layout)
        throw TradeError(ret::kDataFile, name + "的栏位应为OPER_FLAG|bulletin_No|bulletin_title|bulletin_"
                                                "content|issue_date|bulletin_ie|end_date|reserved1|"
                                                "reserverd2|reserved3|！");
    if (file->rows.empty()) throw TradeError(ret::kDataFile, name + "中没有记录！");

    // The two sets catch titles and bulletin numbers repeated within the same batch. The database
    // queries catch clashes with stored bulletins.
    std::vector<Change> changes;
    std::set<std::string> titles;
    std::set<std::string> numbers;
    for (std::size_t i = 0; i < file->rows.size(); ++i) {
        const std::string line = "数据文件第" + std::to_string(i + 1) + "条记录：";
        // The file lists bulletin_ie before end_date, while Change puts endDate before link, so
        // every value is taken by field name.
        Change c{file->value(i, "OPER_FLAG"),      file->value(i, "bulletin_No"),
                 file->value(i, "bulletin_title"), file->value(i, "bulletin_content"),
                 file->value(i, "issue_date"),     file->value(i, "end_date"),
                 file->value(i, "bulletin_ie")};
        if (c.flag != "0" && c.flag != "1" && c.flag != "2")
            throw TradeError(ret::kDataFile, line + "操作标志【" + c.flag + "】不合法！");
        // A delete or change must name an existing bulletin, only once per batch. No other trade
        // in state 0 to 4 may have claimed it in bulletin_change. The trade's own serial is
        // excluded, so a rework or the re-check at approval does not clash with itself.
        if (c.flag != "0") {
            if (db.scalar("SELECT bulletin_no FROM bulletin WHERE bulletin_no = ?", "", c.number).empty())
                throw TradeError(ret::kBadField, line + "公告编号【" + c.number + "】不存在！");
            if (!numbers.insert(c.number).second)
                throw TradeError(ret::kDataFile, line + "公告编号【" + c.number + "】重复！");
            const std::string pending =
                db.scalar("SELECT b.serial_no FROM bulletin_change b JOIN trade t USING (serial_no) "
                          "WHERE b.bulletin_no = ? AND t.jnl_stat IN ('0', '1', '2', '3', '4') "
                          "AND b.serial_no <> ?",
                          "", c.number, serialNo);
            if (!pending.empty())
                throw TradeError(ret::kBadField, line + "公告编号【" + c.number + "】已有处理中的维护交易【" +
                                                     pending + "】！");
        }
        // An add or change needs a title, two valid dates with the end after the issue, and a link
        // or content. The title may belong to no other stored bulletin; excluding c.number lets a
        // change keep its own title.
        if (c.flag != "1") {
            if (c.title.empty()) throw TradeError(ret::kBadField, line + "公告标题不能为空！");
            if (!isDate(c.issueDate) || !isDate(c.endDate))
                throw TradeError(ret::kBadField, line + "发布日期或失效日期不合法！");
            if (c.endDate <= c.issueDate)
                throw TradeError(ret::kBadField, line + "失效日期必须大于发布日期！");
            if (c.link.empty() && c.content.empty())
                throw TradeError(ret::kBadField, line + "公告链接和公告内容不能同时为空！");
            const bool taken = !db.scalar("SELECT bulletin_no FROM bulletin WHERE bulletin_title = ? AND "
                                          "bulletin_no <> ?",
                                          "", c.title, c.number)
                                    .empty();
            if (taken || !titles.insert(c.title).second)
                throw TradeError(ret::kBadField, line + "已存在公告标题为【" + c.title + "】的公告信息！");
        }
        changes.push_back(std::move(c));
    }
    return changes;
}

WorkflowSpec maintenanceSpec() {
    WorkflowSpec flow;
    flow.dataFile = true;
    flow.makerFunc = "100600";
    flow.checkFunc = "110600";
    flow.approveFunc = "120600";
    // On entry the batch is checked, and then its bulletin_change claims are replaced. The old
    // rows are deleted first, so a rework that drops a bulletin also releases it for other
    // batches. Adds are not recorded because they have no existing number to claim.
    flow.validate = [](TradeContext& ctx) {
        const auto changes =
            checkMaintenance(ctx.db, ctx.session, ctx.dataFile, ctx.dataFileName, ctx.entrySerialNo);
        ctx.db.run("DELETE FROM bulletin_change WHERE serial_no = ?", ctx.entrySerialNo);
        for (const Change& c : changes)
            if (c.flag != "0")
                ctx.db.run("INSERT INTO bulletin_change(serial_no, bulletin_no) VALUES (?, ?)",
                           ctx.entrySerialNo, c.number);
    };
    // The batch is validated again from the saved request's data file, against the table as it
    // stands now. Deletes run first, then changes, then additions.
    flow.onApprove = [](TradeContext& ctx, const TradeRecord& trade, const Request& saved) {
        // Other batches may have been approved since the entry.
        const auto changes = checkMaintenance(ctx.db, ctx.session, savedDataFile(saved),
                                              saved.body("file_name"), trade.serialNo);
        for (const Change& c : changes)
            if (c.flag == "1") ctx.db.run("DELETE FROM bulletin WHERE bulletin_no = ?", c.number);
        for (const Change& c : changes)
            if (c.flag == "2")
                ctx.db.run("UPDATE bulletin SET bulletin_title = ?, bulletin_content = ?, issue_date = ?, "
                           "end_date = ?, bulletin_ie = ? WHERE bulletin_no = ?",
                           c.title, c.content, c.issueDate, c.endDate, c.link, c.number);
        for (const Change& c : changes) {
            if (c.flag != "0") continue;
            // Each addition takes one more than the highest seq currently stored. With only the 27
            // seeded bulletins, the first addition gets seq 28 and the number "GG00000028".
            const std::int64_t seq =
                std::stoll(ctx.db.scalar("SELECT COALESCE(MAX(seq), 0) + 1 FROM bulletin", "1"));
            char number[16];
            std::snprintf(number, sizeof number, "GG%08lld", static_cast<long long>(seq));
            ctx.db.run("INSERT INTO bulletin(bulletin_no, seq, bulletin_title, bulletin_content, issue_date, "
                       "end_date, bulletin_ie) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       std::string(number), seq, c.title, c.content, c.issueDate, c.endDate, c.link);
        }
    };
    return flow;
}

// ---- seed data ----

struct BulletinSeed {
    int issuedDaysAgo;
    // end_date is the issue day moved by this many days. With 0 it equals the accounting date,
    // which is already out of force for trade "200600".
    int endsInDays; // negative or zero: expired by the accounting date
    const char* title;
    const char* content;
    const char* link;
};

// Dates are given in days relative to the clock when seeding, so the same set of bulletins is in
// force whatever the sandbox date. The last four entries end on or before that date.
const BulletinSeed kBulletins[] = {
    {0, 30, "关于调整人民币存款挂牌利率的公告", "自即日起调整人民币存款挂牌利率。^详情请咨询各营业网点。",
     "https://www.bank.example/notice/rate.html"},
    {0, 60, "网上银行系统升级维护通知", "本行将于本周六凌晨进行系统升级维护，期间暂停服务。", ""},
    {1, 45, "企业网银客户端新版本发布", "", "https://www.bank.example/download/client.html"},
    {2, 30, "关于防范电信网络诈骗的风险提示", "请勿向陌生人透露验证码。^如有疑问请致电客服。^谨防上当受骗。",
     ""},
    {3, 90, "客户服务邮箱开通公告", "客户可通过邮件反馈意见和建议。", "mailto:service@bank.example"},
    {4, 30, "票据业务办理时间调整通知", "票据业务办理时间调整为工作日9:00至16:30。", "www.bank.example/bill"},
    {5, 30, "对公账户年检工作通知", "请各单位于月底前完成对公账户年检。", "/usr/share/doc/annual-check.pdf"},
    {6, 120, "电子对账服务上线公告", "", "https://www.bank.example/service/reconcile"},
    {7, 30, "节假日营业安排", "节假日期间部分网点照常营业。^具体安排见各网点公告。", ""},
    {8, 40, "跨行转账手续费优惠活动", "活动期间企业网银跨行转账手续费八折。", ""},
    {9, 40, "数字证书更新提醒", "数字证书即将到期的客户请及时更新。", "https://www.bank.example/cert"},
    {10, 50, "代发工资业务推广", "本行代发工资业务全面升级，欢迎咨询。", ""},
    {11, 50, "外汇业务办理须知", "外汇业务须提供真实合规的交易背景材料。", ""},
    {12, 60, "现金管理服务介绍", "集团账户资金归集、委托贷款等现金管理服务介绍。", ""},
    {13, 60, "支付密码器使用说明", "支付密码器的领取、使用和保管说明。^遗失请立即挂失。", ""},
    {14, 70, "客户信息更新通知", "请及时更新单位联系人及联系方式。", ""},
    {15, 70, "大额存单发行公告", "本期大额存单起存金额一千万元。", ""},
    {16, 80, "反洗钱宣传", "依法履行反洗钱义务，共同维护金融秩序。", ""},
    {17, 80, "网点迁址公告", "城东支行迁至新址营业。", ""},
    {18, 90, "账户管理费用减免公告", "小微企业账户管理费全免。", ""},
    {19, 90, "企业网银操作手册更新", "操作手册已更新，请在网站下载。", ""},
    {20, 100, "客服热线服务时间调整", "客服热线提供全天候服务。", ""},
    {21, 100, "国际结算业务优惠", "国际结算业务手续费优惠。", ""},
    {40, -10, "已过期的系统维护通知", "系统维护已完成。", ""},
    {50, -5, "已过期的利率公告", "原利率公告已失效。", ""},
    {30, -1, "已过期的节日营业安排", "节日已过。", ""},
    {20, 0, "今日失效的活动公告", "活动于今日结束。", ""},
};

// The table is walked in reverse, so the last entry becomes GG00000001 and the first becomes
// GG00000027. Issue and end dates are whole days away from options.clock().
void seedBulletins(Db& db, const Options& options) {
    const std::time_t today = options.clock();
    constexpr std::time_t kDay = 24 * 60 * 60;
    std::int64_t seq = 0;
    // Oldest first, so the sequence grows with the issue date.
    for (auto it = std::rbegin(kBulletins); it != std::rend(kBulletins); ++it) {
        ++seq;
        char number[16];
        std::snprintf(number, sizeof number, "GG%08lld", static_cast<long long>(seq));
        db.run(
            "INSERT INTO bulletin(bulletin_no, seq, bulletin_title, bulletin_content, issue_date, end_date, "
            "bulletin_ie) VALUES (?, ?, ?, ?, ?, ?, ?)",
            std::string(number), seq, std::string(it->title), std::string(it->content),
            formatDate(today - it->issuedDaysAgo * kDay), formatDate(today + it->endsInDays * kDay),
            std::string(it->link));
    }
}

} // namespace

// The schema and seed are registered along with the two query trades. "100600" is registered as a
// workflow trade whose check and approval functions come from maintenanceSpec.
void registerBulletinTrades(TradeRegistry& registry) {
    registry.addSchema(kSchema);
    registry.addSeed("bulletin", seedBulletins);
    registry.add("N200602", "公告信息查询", bulletinsIssued);
    registry.add("200600", "最新公告", bulletinsInForce);
    registry.addWorkflow("100600", "公告信息维护", maintenanceSpec());
}

} // namespace lxsb
