// Demo data written into an empty database: the bank and its corporate customers, their users
// and accounts, the public code tables and the function list of the five packages.
//
// Every demo user's password is "123456".
//
// Account flag masks (one character per position, "1" = on):
//   zpm_kindsflag, 9 positions = the services of code table "78" the account is signed for:
//     1 资金归集  2 多级账簿  3 委托贷款  4 票据池  5 现金管理  6 移动金融  7 电子对账  8 代发工资  9
//     协定存款
//   limit_type, 8 positions = what may be done with the account:
//     1 转账支付  2 账户查询  3 批量代发  4 对账确认  5-8 reserved ("0")
#include "Crypto.h"
#include "Db.h"
#include "SystemSchema.h"

#include <string>
#include <vector>

namespace lxsb {

namespace {

// Hashed anew for each user with options.passwordIterations rounds, so seeding costs 25 hashes.
constexpr const char* kDemoPassword = "123456";

// bank becomes corp.is_bank (1 or 0), which checkRights reads to tell the bank's accounts from an
// enterprise's.
struct CorpSeed {
    const char* code;
    const char* name;
    const char* organCode;
    bool bank;
    const char* reviewerAbort;
    const char* currCode;
    const char* branchCode;
    const char* branchName;
};

// Table order gives corp.sort 1 to 5; the single bank row comes first.
const CorpSeed kCorps[] = {
    {"0000", "示范银行股份有限公司", "10000000-1", true, "1", "01", "000001", "示范银行总行营业部"},
    {"1001", "上海东方精密机械有限公司", "73291045-6", false, "1", "01", "310001", "示范银行上海分行"},
    {"1002", "江苏华新纺织集团有限公司", "13488210-3", false, "0", "01", "320001", "示范银行南京分行"},
    {"1003", "浙江明远国际贸易有限公司", "70462318-X", false, "0", "01", "330001", "示范银行杭州分行"},
    {"1004", "广州南粤物流股份有限公司", "61840937-2", false, "1", "01", "440001", "示范银行广州分行"},
};

// The same five users in every corporation; roles M maker, C checker, A approver.
struct UserRole {
    const char* code;
    const char* level;
    const char* roles;
};

// Every corporation gets all five, so 25 users; level "1" users hold every account of their
// corporation, level "0" users only what user_account grants.
const UserRole kUserRoles[] = {
    {"maker1", "0", "M"},    // ordinary maker
    {"maker2", "1", "M"},    // privileged maker
    {"checker1", "0", "C"},  // ordinary checker
    {"approver1", "1", "A"}, // privileged approver
    {"manager", "1", "MCA"}, // supervisor holding every role
};

struct UserNames {
    const char* corp;
    const char* names[5]; // in the order of kUserRoles
};

// userName looks a corporation up here by code and takes the name at the role's index, so each
// names array must follow kUserRoles order.
const UserNames kUserNames[] = {
    {"0000", {"赵敏", "钱立新", "孙晓燕", "李建国", "周海涛"}},
    {"1001", {"吴静", "郑强", "王磊", "冯丽华", "陈志远"}},
    {"1002", {"褚雪梅", "卫东", "蒋红", "沈国平", "韩冰"}},
    {"1003", {"杨帆", "朱琳", "秦刚", "尤佳", "许文博"}},
    {"1004", {"何欣", "吕小军", "施敏", "张天宇", "孔德明"}},
};

// acno with curCode identifies an account row; the same acno may appear with several currencies.
struct AccountSeed {
    const char* acno;
    const char* curCode;
    const char* corp;
    const char* acname;
    const char* kindsFlag;
    const char* limitType;
};

// kindsFlag has nine positions and limitType eight; e.g. "111000100" signs position 2, so that row
// gets sub-account books. The bank's internal rows sign nothing and allow query only.
const AccountSeed kAccounts[] = {
    // The bank's internal entrusted-deposit and entrusted-loan accounts.
    {"9010000000000001", "01", "0000", "委托存款-上海东方精密机械有限公司", "000000000", "01000000"},
    {"9010000000000002", "01", "0000", "委托贷款-上海东方精密机械有限公司", "000000000", "01000000"},
    {"9010000000000003", "01", "0000", "委托存款-江苏华新纺织集团有限公司", "000000000", "01000000"},
    {"9010000000000004", "01", "0000", "委托贷款-江苏华新纺织集团有限公司", "000000000", "01000000"},
    {"9010000000000005", "01", "0000", "委托存款-浙江明远国际贸易有限公司", "000000000", "01000000"},
    {"9010000000000006", "01", "0000", "委托贷款-浙江明远国际贸易有限公司", "000000000", "01000000"},
    {"9010000000000007", "01", "0000", "委托存款-上海东方精密机械有限公司研发中心", "000000000", "01000000"},
    {"9010000000000008", "01", "0000", "委托贷款-上海东方精密机械有限公司研发中心", "000000000", "01000000"},

    {"310100100000001", "01", "1001", "上海东方精密机械有限公司", "111000100", "11010000"},
    {"310100100000001", "14", "1001", "上海东方精密机械有限公司", "001000100", "11000000"},
    {"310100100000002", "01", "1001", "上海东方精密机械有限公司研发中心", "010000100", "11000000"},
    {"310100100000003", "01", "1001", "上海东方精密机械有限公司工资专户", "000000010", "10100000"},
    {"310100100000004", "38", "1001", "上海东方精密机械有限公司", "000000100", "01000000"},

    {"320100200000001", "01", "1002", "江苏华新纺织集团有限公司", "111000100", "11010000"},
    {"320100200000001", "13", "1002", "江苏华新纺织集团有限公司", "000000100", "01000000"},
    {"320100200000002", "01", "1002", "江苏华新纺织集团有限公司南通分公司", "101000000", "11000000"},
    {"320100200000003", "14", "1002", "江苏华新纺织集团有限公司", "000000000", "11000000"},

    {"330100300000001", "01", "1003", "浙江明远国际贸易有限公司", "011000100", "11010000"},
    {"330100300000001", "14", "1003", "浙江明远国际贸易有限公司", "000000100", "11000000"},
    {"330100300000002", "27", "1003", "浙江明远国际贸易有限公司", "000000000", "01000000"},

    {"440100400000001", "01", "1004", "广州南粤物流股份有限公司", "000001100", "11010000"},
    {"440100400000002", "01", "1004", "广州南粤物流股份有限公司车队分公司", "000001000", "11000000"},
    {"440100400000002", "14", "1004", "广州南粤物流股份有限公司车队分公司", "000001000", "01000000"},
};

// Sub-account books of every account signed for multi-level books (position 2).
const char* const kBookNames[] = {"一般资金账簿", "专项资金账簿", "项目资金账簿"};

// sort numbering runs across all tables in the order of kCodes, not per table.
struct CodeSeed {
    const char* table;
    const char* code;
    const char* text;
};

const CodeSeed kCodes[] = {
    // 12 currency
    {"12", "01", "人民币"},
    {"12", "12", "英镑"},
    {"12", "13", "港币"},
    {"12", "14", "美元"},
    {"12", "27", "日元"},
    {"12", "38", "欧元"},
    // 34 trade type
    {"34", "1", "转账交易"},
    {"34", "2", "现金交易"},
    {"34", "3", "代收代付"},
    {"34", "4", "利息结算"},
    {"34", "5", "冲正交易"},
    // 59 processed
    {"59", "0", "未处理"},
    {"59", "1", "已处理"},
    // 60 trade origin
    {"60", "1", "柜面"},
    {"60", "2", "网上银行"},
    {"60", "3", "自助设备"},
    {"60", "4", "批量系统"},
    {"60", "5", "手机银行"},
    // 78 account services (positions of zpm_kindsflag)
    {"78", "01", "资金归集"},
    {"78", "02", "多级账簿"},
    {"78", "03", "委托贷款"},
    {"78", "04", "票据池"},
    {"78", "05", "现金管理"},
    {"78", "06", "移动金融"},
    {"78", "07", "电子对账"},
    {"78", "08", "代发工资"},
    {"78", "09", "协定存款"},
    // 81 collection type
    {"81", "0", "不归集"},
    {"81", "1", "全额归集"},
    {"81", "2", "定额归集"},
    {"81", "3", "比例归集"},
    // 93 entrusted-loan flag
    {"93", "0", "非委托贷款"},
    {"93", "1", "委托贷款"},
    // 97 debit / credit
    {"97", "D", "借"},
    {"97", "C", "贷"},
    // 108 cash / remittance
    {"108", "1", "现钞"},
    {"108", "2", "现汇"},
    // 109 cash / transfer
    {"109", "0", "现金"},
    {"109", "1", "转账"},
    // 10 same city / other city
    {"10", "0", "同城"},
    {"10", "1", "异地"},
    // 11 own bank / other bank
    {"11", "0", "本行"},
    {"11", "1", "跨行"},
    // 33 amount flag
    {"33", "0", "正常"},
    {"33", "1", "冲正"},
    {"33", "2", "调整"},
    // 137 term type
    {"137", "1", "三个月"},
    {"137", "2", "六个月"},
    {"137", "3", "一年"},
    {"137", "4", "二年"},
    {"137", "5", "三年"},
    {"137", "6", "五年"},
    {"137", "7", "七天通知"},
    {"137", "8", "一天通知"},
    // 141 roll-over type
    {"141", "0", "不转存"},
    {"141", "1", "本金转存"},
    {"141", "2", "本息转存"},
    // 246 product
    {"246", "001", "整存整取"},
    {"246", "002", "通知存款"},
    {"246", "003", "协定存款"},
    {"246", "004", "定活两便"},
    {"246", "005", "结构性存款"},
    // 651 public / private
    {"651", "0", "对公"},
    {"651", "1", "对私"},
    // 660 reconciliation result
    {"660", "0", "相符"},
    {"660", "1", "不符"},
    // workflow statuses
    {"jnl_stat", "0", "待提交"},
    {"jnl_stat", "1", "待复核"},
    {"jnl_stat", "2", "待审批"},
    {"jnl_stat", "3", "复核退回"},
    {"jnl_stat", "4", "审批退回"},
    {"jnl_stat", "8", "已作废"},
    {"jnl_stat", "9", "交易成功"},
};

// voucher and menu are stored as "1" or "0" in need_voucher and menu.
struct FuncSeed {
    std::string code;
    std::string name;
    bool voucher;
    bool menu;
};

// A maker code with its checker, approver, rework, withdraw, submit and view codes.
std::vector<FuncSeed> workflowFamily(const std::string& maker, const std::string& check,
                                     const std::string& approve, const std::string& name, bool voucher,
                                     bool makerInMenu = true) {
    // Seven codes per family; the E, U, S and V variants never appear in the menu, and the maker
    // only when makerInMenu. E.g. "585004" yields 585004, 585104, 585204, 585004E, 585004U,
    // 585004S and 585004V.
    return {
        {maker, name, voucher, makerInMenu},     {check, name + "复核", voucher, true},
        {approve, name + "审批", voucher, true}, {maker + "E", name, voucher, false},
        {maker + "U", name, voucher, false},     {maker + "S", name, voucher, false},
        {maker + "V", name, voucher, false},
    };
}

struct PackageSeed {
    const char* package;
    const char* name;
    std::vector<FuncSeed> functions;
};

// Package order and the order within each package set func.sort.
std::vector<PackageSeed> packages() {
    std::vector<PackageSeed> list;
    {
        PackageSeed p{"LxReconcile", "电子对账管理", {}};
        for (auto v : {workflowFamily("585004", "585104", "585204", "对账账户签约", false),
                       workflowFamily("585005", "585105", "585205", "对账账户解约", false)})
            p.functions.insert(p.functions.end(), v.begin(), v.end());
        p.functions.push_back({"585006", "余额对账发起", false, true});
        // The confirmation maker is left out of the menu.
        auto confirm = workflowFamily("585007", "585107", "585207", "余额对账确认", false, false);
        p.functions.insert(p.functions.end(), confirm.begin(), confirm.end());
        p.functions.push_back({"585008", "余额对账结果", false, true});
        p.functions.push_back({"585001", "明细对账查询", false, true});
        list.push_back(std::move(p));
    }
    {
        // The maintenance family is inserted first, its query after it.
        PackageSeed p{"LxWhitelist", "内部委存委贷管理",
                      workflowFamily("504051", "514051", "524051", "内部委存委贷维护", true)};
        p.functions.push_back({"504050", "内部委存委贷查询", false, true});
        list.push_back(std::move(p));
    }
    // Listed by hand: its extra codes do not follow the family suffixes.
    list.push_back({"LxTermLedger",
                    "多级账簿定期管理",
                    {{"504006", "多级账簿定期信息查询", false, true},
                     {"504003", "多级账簿定期信息维护", false, true},
                     {"5040031", "多级账簿定期信息注销", false, false},
                     {"5040032", "多级账簿定期信息调整", false, false},
                     {"514003", "多级账簿定期信息复核", false, true},
                     {"524003", "多级账簿定期信息审批", false, true}}});
    {
        PackageSeed p{"LxNoticeBoard",
                      "公告管理",
                      {{"200600", "最新公告", false, true}, {"2006001", "公告信息查看", false, false}}};
        auto maintain = workflowFamily("100600", "110600", "120600", "公告信息维护", false);
        p.functions.insert(p.functions.end(), maintain.begin(), maintain.end());
        p.functions.push_back({"200602", "公告信息查询", false, true});
        list.push_back(std::move(p));
    }
    list.push_back({"LxMobileAccess", "移动金融服务",
                    workflowFamily("504054", "514054", "524054", "小企业移动端开通设置", true)});
    return list;
}

// Returns "" for a corporation missing from kUserNames; every corporation in kCorps has an entry.
const char* userName(const char* corp, std::size_t roleIndex) {
    for (const UserNames& n : kUserNames)
        if (std::string(n.corp) == corp) return n.names[roleIndex];
    return "";
}

} // namespace

// Inserts corporations with their users, then accounts with their books, then authorisations, then
// code items and functions; sort restarts at 0 before each table so each numbers from 1.
void seedSystemData(Db& db, const Options& options) {
    int sort = 0;
    for (const CorpSeed& c : kCorps) {
        db.run("INSERT INTO corp(corp_code, corp_name, organ_code, is_bank, reviewer_abort, curr_code, "
               "branch_code, "
               "branch_name, sort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               c.code, c.name, c.organCode, c.bank ? 1 : 0, c.reviewerAbort, c.currCode, c.branchCode,
               c.branchName, ++sort);
        for (std::size_t r = 0; r < std::size(kUserRoles); ++r) {
            const UserRole& role = kUserRoles[r];
            const PasswordHash hash = hashPassword(kDemoPassword, options.passwordIterations);
            db.run(
                "INSERT INTO users(corp_code, user_code, user_name, user_level, roles, pwd_salt, pwd_hash, "
                "pwd_iter) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                c.code, role.code, userName(c.code, r), role.level, role.roles, hash.saltHex, hash.hashHex,
                hash.iterations);
        }
    }

    sort = 0;
    for (const AccountSeed& a : kAccounts) {
        db.run("INSERT INTO account(acno, cur_code, corp_code, acname, zpm_kindsflag, limit_type, sort) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               a.acno, a.curCode, a.corp, a.acname, a.kindsFlag, a.limitType, ++sort);
        // Index 1 is position 2 (multi-level books).
        if (a.kindsFlag[1] == '1') {
            int n = 0;
            for (const char* book : kBookNames) {
                // E.g. acno "310100100000001" in "01" gets "310100100000001-01-01" to "-03"; the
                // fixed "-0" keeps two digits only while there are nine books or fewer.
                const std::string asAcno = std::string(a.acno) + "-" + a.curCode + "-0" + std::to_string(++n);
                db.run("INSERT INTO account_book(acno, cur_code, as_acno, as_acname) VALUES (?, ?, ?, ?)",
                       a.acno, a.curCode, asAcno, book);
            }
        }
    }

    // Authorisations: privileged users get every account of their corporation with its own
    // limits; ordinary users get all but the corporation's last account, makers with payment
    // and query, others with query only.
    for (const CorpSeed& c : kCorps) {
        // Pointers in kAccounts order, each currency row counted separately; corporation 1001 has
        // five rows, so ordinary users get the first four.
        std::vector<const AccountSeed*> own;
        for (const AccountSeed& a : kAccounts)
            if (std::string(a.corp) == c.code) own.push_back(&a);
        for (const UserRole& role : kUserRoles) {
            const bool privileged = std::string(role.level) == "1";
            for (std::size_t i = 0; i < own.size(); ++i) {
                // Ordinary users skip the last row, so checkRights refuses them queries on it.
                if (!privileged && i + 1 == own.size()) continue;
                // Privileged users copy the account's own limits; an ordinary user whose roles are
                // exactly "M" (maker1) gets payment and query, any other ordinary user (checker1)
                // query only.
                const char* limit = privileged                       ? own[i]->limitType
                                    : std::string(role.roles) == "M" ? "11000000"
                                                                     : "01000000";
                db.run("INSERT INTO user_account(corp_code, user_code, acno, cur_code, limit_type) "
                       "VALUES (?, ?, ?, ?, ?)",
                       c.code, role.code, own[i]->acno, own[i]->curCode, limit);
            }
        }
    }

    sort = 0;
    for (const CodeSeed& code : kCodes)
        db.run("INSERT INTO code_item(tbl, code, text, sort) VALUES (?, ?, ?, ?)", code.table, code.code,
               code.text, ++sort);

    sort = 0;
    // packages() builds its list once for this loop; every function row carries its package's code
    // and name.
    for (const PackageSeed& p : packages())
        for (const FuncSeed& f : p.functions)
            db.run("INSERT INTO func(func_code, func_name, package, package_name, need_voucher, menu, sort) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                   f.code, f.name, p.package, p.name, f.voucher ? "1" : "0", f.menu ? "1" : "0", ++sort);
}

} // namespace lxsb
