// The benchmark account: one enterprise account with a chosen number of transactions, for the
// benchmarks of the client (bench/). Only seeded when lxsandbox is started with --bench-rows.
#pragma once

#include <string>

namespace lxsb {

class Db;
struct Options;

// The account, its corporation and currency; every transaction lies in the month before the
// accounting month, so the detail query of the client's default month returns all of them.
inline constexpr const char* kBenchAccount = "310100100099999";
inline constexpr const char* kBenchCorp = "1001";
inline constexpr const char* kBenchCurrency = "01";

// The statement "585001" reads an account's transactions with (bound: acno, cur_code, start and
// end date, tr_type, serial_no, cert_no, low and high amount in cents or -1, counterpart text).
extern const char* const kAccountDetailsSql;

// Makes the benchmark account hold exactly options.benchRows transactions (creating the account
// and replacing transactions of a different count). Nothing happens when benchRows is 0.
void seedBenchAccount(Db& db, const Options& options);

} // namespace lxsb
