#pragma once
// The store suite runs against both back ends: each test gets a fresh SQLite file or a fresh
// database on the PostgreSQL server this test process starts (once, on first use).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "PgServer.h"
#include "store/PlayerStore.h"

namespace StoreTest {

// The server shared by the tests of this process; nothing (and why) when it cannot start.
PgServer* SharedServer(std::string& error);

// A place for a new, empty store of the kind ("sqlite" or "postgresql").
std::string NewLocation(const std::string& kind, const QTemporaryDir& dir, std::string& error);

// A password hash at the least cost, made once: account set-up stays fast.
const std::string& CheapHash(const std::string& password = "secret");

// Runs the caller's event loop until `done` or the time is up.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    // Another connection to the same store, as a second server process would have.
    std::unique_ptr<Store::PlayerStore> Connect(const Store::OpenOptions& options = {});
    void MakeAccount(const std::string& key, int64_t coins = 1000, Store::PlayerStore* on = nullptr);
    int64_t Coins(const std::string& key);

    QTemporaryDir m_dir;
    std::string m_location;
    std::unique_ptr<Store::PlayerStore> m_store;
};

std::string KindName(const ::testing::TestParamInfo<std::string>& info);

}  // namespace StoreTest
