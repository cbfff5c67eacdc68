#pragma once
// An accounts book for the fuzz targets: the first `count` keys with their passwords, hashed
// at the least cost libsodium takes, so that a step that checks a password costs microseconds.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "net/Accounts.h"

namespace FuzzSupport {

inline Accounts::Book CheapBook(const char* const* keys, const char* const* passwords, int count)
{
    char path[] = "/tmp/quellor-fuzz-accounts-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        std::abort();
    ::close(fd);
    ::unlink(path);
    std::string error;
    for (int k = 0; k < count; ++k)
        if (!Accounts::Store(path, keys[k], passwords[k], {1, 8192}, error))
            std::abort();
    auto loaded = Accounts::Book::Load(path, error);
    ::unlink(path);
    if (!loaded)
        std::abort();
    return *loaded;
}

}  // namespace FuzzSupport
