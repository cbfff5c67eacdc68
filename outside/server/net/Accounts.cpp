/*
 * Keeps an accounts file of one key and one password hash a line. Book::Load reads it into a map
 * from key to hash, and Book::Check verifies a password against that map through PasswordHash.
 * Store rewrites the whole file with one key's line set. It writes a temporary file, flushes it to
 * disk and renames it over the original, so the file is either replaced as a whole or left as it
 * was.
 */
#include "net/Accounts.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace Accounts {

namespace {

bool Ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Key and hash of one line; false for a line that is neither.
bool ParseLine(const std::string& line, std::string& key, std::string& hash)
{
    // Splits at the first space; the rest of the line, spaces and all, is the hash, which is
    // refused when too long for libsodium's string form.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return false;
    key = line.substr(0, blank);
    hash = line.substr(blank + 1);
    return ValidKey(key) && !hash.empty() && hash.size() < crypto_pwhash_STRBYTES;
}

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

bool ValidKey(const std::string& key)
{
    if (key.empty() || key.size() > 16)
        return false;
    for (char c : key)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

std::optional<Book> Book::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = SystemError("cannot read " + path);
        return std::nullopt;
    }
    Book book;
    std::string line;
    // Blank lines are skipped but still counted, so the reported line number matches the file; a
    // key seen twice keeps its later hash.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty())
            continue;
        std::string key, hash;
        if (!ParseLine(line, key, hash)) {
            error = path + " line " + std::to_string(number) + " is not a key and a password hash";
            return std::nullopt;
        }
        book.m_hashes[key] = hash;
    }
    return book;
}

bool Book::Check(const std::string& key, const std::string& password) const
{
    if (!Ready())
        return false;
    const auto it = m_hashes.find(key);
    if (it == m_hashes.end()) {
        // An unknown key costs what a wrong password does, so that the time of the answer
        // never tells which keys exist: the same check against another account's hash, its
        // answer thrown away.
        if (!m_hashes.empty()) {
            // begin() is the smallest key, so for a given Book an unknown key is checked against
            // the same hash each time; with no accounts at all, it is refused without hashing.
            const std::string& other = m_hashes.begin()->second;
            const bool ignored = PasswordHash::Verify(other, password);
            (void)ignored;
        }
        return false;
    }
    return PasswordHash::Verify(it->second, password);
}

bool Store(const std::string& path, const std::string& key, const std::string& password, HashCost cost,
           std::string& error)
{
    if (!ValidKey(key)) {
        error = "a key is 1 to 16 printable characters without spaces";
        return false;
    }
    if (!Ready()) {
        error = "libsodium cannot start";
        return false;
    }
    const std::optional<std::string> made = PasswordHash::Make(password, cost);
    if (!made) {
        error = "out of memory for the password hash";
        return false;
    }
    const std::string& hash = *made;

    // Every other line stays as it is; the key's own line is replaced in its place.
    std::vector<std::string> lines;
    bool replaced = false;
    // A missing file starts an empty list; lines that do not parse are kept unchanged.
    if (std::ifstream in(path); in) {
        for (std::string line; std::getline(in, line);) {
            std::string other, otherHash;
            if (ParseLine(line, other, otherHash) && other == key) {
                line = key + " " + hash;
                replaced = true;
            }
            lines.push_back(line);
        }
    } else if (errno != ENOENT) {
        error = SystemError("cannot read " + path);
        return false;
    }
    if (!replaced)
        lines.push_back(key + " " + hash);
    std::ostringstream text;
    for (const std::string& line : lines)
        text << line << '\n';
    const std::string bytes = text.str();

    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = SystemError("cannot write " + temporary);
        return false;
    }
    bool ok = true;
    // write may take only part of the bytes, so the loop advances by what it took; EINTR retries,
    // and a return of 0 or any other error stops it.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // fsync comes before rename so that the new contents are on disk before they replace the old
    // file; on any failure the temporary is removed and the original stays.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        error = SystemError("cannot write " + temporary);
    ::close(fd);
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = SystemError("cannot replace " + path);
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

}  // namespace Accounts
