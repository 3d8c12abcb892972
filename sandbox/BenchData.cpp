/*
 * Fills the benchmark account with a fixed number of generated transactions, all inside one
 * database transaction. seedBenchAccount compares the stored row count with options.benchRows and
 * returns early when they match. Otherwise it deletes the account's rows, creates the account row
 * if it is missing, and inserts every row through one prepared statement that is reset for each
 * row. Dates fall in the calendar month before the one given by options.clock(). Counterparts,
 * direction, amounts and purposes come from a fixed-seed xorshift generator, so the same count
 * always produces the same rows.
 */
#include "BenchData.h"

#include "Db.h"
#include "Options.h"
#include "Text.h"

#include <chrono>
#include <cstdint>
#include <iterator>

namespace lxsb {

namespace {

// A fixed opposite party of a generated transaction; the pointers reference string literals, so
// the table owns nothing.
struct Counterpart {
    const char* acno;
    const char* name;
    const char* bankNo;
    const char* bankName;
};

// Indexed by next() modulo the table size, so adding an entry changes which counterpart every
// generated row gets.
const Counterpart kCounterparts[] = {
    {"31001520300050012345", "上海鑫达贸易有限公司", "105290036005", "建设银行上海浦东分行"},
    {"1001234509000098765", "苏州恒通电子科技有限公司", "102305002013", "工商银行苏州分行"},
    {"622700102030405", "杭州之江包装材料有限公司", "330001", "示范银行杭州分行"},
    {"440100400000001", "广州南粤物流股份有限公司", "440001", "示范银行广州分行"},
    {"8110701012900456789", "南京金陵化纤原料有限公司", "302301000012", "中信银行南京分行"},
};
// Each pair is {postscript, purpose} for a receipt; kPayments gives the same for a payment, and
// both are indexed by next() modulo their size.
const char* const kReceipts[][2] = {{"货款", "销售回款"}, {"预收款", "合同预付款"}, {"服务费", "技术服务费"}};
const char* const kPayments[][2] = {{"货款", "原材料采购"}, {"运费", "物流运输费"}, {"租金", "厂房租金"}};

// Left-pads the decimal form with zeros up to width and returns longer values whole rather than
// cutting them: padded(7, 2) gives "07", padded(123, 2) gives "123".
std::string padded(std::uint64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

} // namespace

void seedBenchAccount(Db& db, const Options& options) {
    using namespace std::chrono;
    // Zero or negative benchRows leaves the database untouched.
    if (options.benchRows <= 0) return;
    const std::int64_t wanted = options.benchRows;
    // count(*) always yields one row, and comparing as text works because both sides are plain
    // decimals. An equal count means an earlier run already seeded this size, so the existing rows
    // are kept.
    if (db.scalar("SELECT count(*) FROM recon_txn WHERE acno = ?", "0", kBenchAccount) ==
        std::to_string(wanted))
        return;
    // Everything below runs in one immediate transaction, so an exception anywhere also rolls back
    // the delete and leaves the previous rows in place.
    Transaction tx(db);
    db.run("DELETE FROM recon_txn WHERE acno = ?", kBenchAccount);
    // The account row is created only when it is absent; an existing row keeps its values.
    if (db.scalar("SELECT acno FROM account WHERE acno = ?", "", kBenchAccount).empty())
        db.run("INSERT INTO account(acno, cur_code, corp_code, acname, zpm_kindsflag, limit_type, sort) "
               "VALUES (?, ?, ?, ?, '000000100', '01000000', 9999)",
               kBenchAccount, kBenchCurrency, kBenchCorp, "上海东方精密机械有限公司结算专户");

    // The month before the accounting month, spread evenly over its days.
    const std::string today = formatDate(options.clock());
    // Takes the year from the first four characters of the formatted date and the month from the
    // next two; the day is fixed to 1.
    const year_month_day accounting{year{std::stoi(today.substr(0, 4))},
                                    month{static_cast<unsigned>(std::stoi(today.substr(4, 2)))}, day{1}};
    // Chrono month arithmetic wraps January back to December of the previous year.
    const year_month previous = year_month{accounting.year(), accounting.month()} - months{1};
    // The number of days in the previous month, for example 30, or 28/29 for February.
    const auto days = static_cast<std::int64_t>(
        static_cast<unsigned>(year_month_day_last{previous.year(), month_day_last{previous.month()}}.day()));

    // Prepared once and reset for each row; the 40 placeholders match the 40 arguments given to
    // bindAll below, in the same order.
    Stmt insert = db.prepare(
        "INSERT INTO recon_txn(serial_no, tr_acdt, host_serial_no, tr_time, acno, cur_code, acname, bank_no, "
        "bankname, cert_batchno, cert_no, amt, rcvamt, payamt, fee_amt, balance, postscript, purpose, "
        "opp_acno, opp_cur_code, opp_acname, opp_bankno, opp_bankname, area_flag, bank_flag, tr_type, "
        "tr_from, tr_code, tr_name, tr_bankno, tr_bankname, user_no, trans_flag, csh_dra_flag, cash_flag, "
        "crdr_flag, old_serial_no, old_acdt, reserved2, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The fixed seed makes every seeding draw the same sequence; the lambda performs one xorshift
    // step on the 64-bit state.
    std::uint64_t state = 88172645463325252ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Running balance: receipts add the amount, payments subtract amount plus fee, and each row
    // stores the balance after itself.
    std::int64_t balance = 500'000'000;
    for (std::int64_t i = 0; i < wanted; ++i) {
        // Spreads the rows evenly over the month. With 10000 rows and 30 days, rows 0–333 get
        // dayIndex 0 (day 1), and row 9999 gets 9999*30/10000 = 29 (day 30). dayIndex stays below
        // days because i < wanted.
        const std::int64_t dayIndex = i * days / wanted;
        const year_month_day date{previous.year(), previous.month(),
                                  day{static_cast<unsigned>(dayIndex + 1)}};
        const std::string ymd = std::to_string(static_cast<int>(date.year())) +
                                padded(static_cast<unsigned>(date.month()), 2) +
                                padded(static_cast<unsigned>(date.day()), 2);
        // Times run from 08:00:00 to 16:59:59 in steps of 37 s and wrap after nine hours; row 1000
        // gives 28800 + 37000 % 32400 = 33400 s, which is 09:16:40.
        const std::int64_t secondOfDay = 8 * 3600 + (i * 37) % (9 * 3600);
        const std::string time = padded(static_cast<std::uint64_t>(secondOfDay / 3600), 2) + ":" +
                                 padded(static_cast<std::uint64_t>(secondOfDay / 60 % 60), 2) + ":" +
                                 padded(static_cast<std::uint64_t>(secondOfDay % 60), 2);
        // The order of the next() calls decides which draw each value gets, so reordering or
        // adding a call changes every later row.
        const Counterpart& opp = kCounterparts[next() % std::size(kCounterparts)];
        const bool receipt = next() % 100 < 50;
        // Ranges from 100 to 5,000,099 inclusive.
        const std::int64_t amount = static_cast<std::int64_t>(next() % 5'000'000) + 100;
        // Only payments carry a fee, and the fee is subtracted from the balance as well.
        const std::int64_t fee = receipt ? 0 : 550;
        balance += receipt ? amount : -(amount + fee);
        const auto& why =
            receipt ? kReceipts[next() % std::size(kReceipts)] : kPayments[next() % std::size(kPayments)];
        const auto serial = static_cast<std::uint64_t>(i + 1);
        // Clears the previous row's bindings and makes the statement runnable again after its last
        // run().
        insert.reset();
        // Serial 12 gives serial_no date+"B00000012", host serial "H0005000372" (12*31+5000000)
        // and cert_no "V00095028" (12*7919). A cert batch number is set only on every fourth
        // serial; the others bind an empty string. user_no ranges from T0001 to T0040.
        insert.bindAll(ymd + "B" + padded(serial, 8), ymd, "H" + padded(serial * 31 + 5000000, 10), time,
                       kBenchAccount, kBenchCurrency, "上海东方精密机械有限公司结算专户", "310001",
                       "示范银行上海分行", serial % 4 == 0 ? "B" + ymd + padded(serial % 100, 2) : "",
                       "V" + padded(serial * 7919 % 100'000'000, 8), amount, receipt ? amount : 0,
                       receipt ? 0 : amount, fee, balance, why[0], why[1], opp.acno, kBenchCurrency, opp.name,
                       opp.bankNo, opp.bankName, "1", "1", "1", std::to_string(1 + next() % 5),
                       receipt ? "2101" : "2102", receipt ? "转账收入" : "转账支出", "310001",
                       "示范银行上海分行", "T0" + padded(1 + next() % 40, 3), "0", "", "1",
                       receipt ? "C" : "D", "", "", "示范银行上海分行", i + 1);
        insert.run();
    }
    // If an exception skips this commit, the Transaction destructor rolls back.
    tx.commit();
}

} // namespace lxsb
