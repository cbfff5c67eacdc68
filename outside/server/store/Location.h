#pragma once
// Where the store lives, from the one string the configuration gives: a file path for SQLite,
// postgresql://user[:password]@host[:port]/database (or postgres://) for PostgreSQL. Parts of
// the address may be percent-encoded; a host that begins with "/" (written %2F...) is the
// folder of the server's Unix socket.
#include <string>

namespace Store {

struct Location {
    enum class Kind { SQLite, PostgreSQL } kind = Kind::SQLite;
    std::string path;  // SQLite
    std::string user, password, host, database;
    int port = 5432;
};

// False with the reason for an address that is not one of the two forms.
bool ParseLocation(const std::string& text, Location& location, std::string& error);

}  // namespace Store
