// Tables and seed data of the system trades (corporations, users, accounts, code tables,
// functions, sessions, uploads, workflow trades).
#pragma once

#include "Options.h"

namespace lxsb {

class Db;

extern const char* const kSystemSchema;
// Brings a database written by an earlier server up to the current tables (run after the schemas).
void upgradeSystemSchema(Db& db);
// Writes the demo corporations, users, accounts, code tables and function list.
void seedSystemData(Db& db, const Options& options);

} // namespace lxsb
