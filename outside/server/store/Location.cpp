#include "store/Location.h"

#include <QByteArray>

#include <cctype>

namespace Store {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Decode(const std::string& part, std::string& out)
{
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%')
            continue;
        if (i + 2 >= part.size() || !std::isxdigit(static_cast<unsigned char>(part[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(part[i + 2])))
            return false;
    }
    out = QByteArray::fromPercentEncoding(QByteArray::fromStdString(part)).toStdString();
    return out.find('\0') == std::string::npos;
}

}  // namespace

bool ParseLocation(const std::string& text, Location& location, std::string& error)
{
    location = Location{};
    if (text.empty()) {
        error = "no store given: a file path or a postgresql:// address";
        return false;
    }
    std::string rest;
    if (StartsWith(text, "postgresql://"))
        rest = text.substr(13);
    else if (StartsWith(text, "postgres://"))
        rest = text.substr(11);
    else if (text.find("://") != std::string::npos) {
        error = "unknown kind of store address (postgresql:// or a file path): " + text;
        return false;
    } else {
        if (text.find('\0') != std::string::npos) {
            error = "the store's file path holds a zero byte";
            return false;
        }
        location.kind = Location::Kind::SQLite;
        location.path = text;
        return true;
    }

    const std::string bad = "not a postgresql://user[:password]@host[:port]/database address";
    location.kind = Location::Kind::PostgreSQL;
    const size_t slash = rest.find('/');
    const size_t at = rest.rfind('@', slash);
    if (slash == std::string::npos || at == std::string::npos || rest.find('?') != std::string::npos) {
        error = bad;
        return false;
    }
    const std::string userInfo = rest.substr(0, at);
    const std::string hostPort = rest.substr(at + 1, slash - at - 1);
    const std::string database = rest.substr(slash + 1);

    const size_t colon = userInfo.find(':');
    std::string user = colon == std::string::npos ? userInfo : userInfo.substr(0, colon);
    std::string password = colon == std::string::npos ? std::string() : userInfo.substr(colon + 1);

    std::string host = hostPort, port;
    if (!hostPort.empty() && hostPort[0] == '[') {  // [::1]:5432
        const size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            error = bad;
            return false;
        }
        host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') {
                error = bad;
                return false;
            }
            port = hostPort.substr(close + 2);
        }
    } else if (const size_t c = hostPort.rfind(':'); c != std::string::npos) {
        host = hostPort.substr(0, c);
        port = hostPort.substr(c + 1);
    }

    if (!Decode(user, location.user) || !Decode(password, location.password) || !Decode(host, location.host) ||
        !Decode(database, location.database)) {
        error = "bad percent-encoding in the store address";
        return false;
    }
    if (location.user.empty() || location.host.empty() || location.database.empty()) {
        error = bad + " (user, host and database are needed)";
        return false;
    }
    if (!port.empty()) {
        int value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)) || value > 65535) {
                error = "bad port in the store address";
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) {
            error = "bad port in the store address";
            return false;
        }
        location.port = value;
    }
    return true;
}

}  // namespace Store
