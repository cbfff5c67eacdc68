#pragma once
// The store's schema as numbered migrations, in the two dialects. A database records the last
// migration it has run in schema_version; opening runs the ones after it, each in a
// transaction of its own. Migrations are only ever added, never changed.
#include <string>
#include <vector>

namespace Store::Schema {

enum class Dialect { SQLite, PostgreSQL };

struct Migration {
    int version;
    std::vector<std::string> statements;
};

std::vector<Migration> Migrations(Dialect dialect);
int LatestVersion();

}  // namespace Store::Schema
