// quellor-match: two computer players against each other in duplicate deals, on every core.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "programs/quellor-match/Match.h"

namespace {

constexpr const char* Usage =
    "usage: quellor-match [options]\n"
    "Plays deals twice with the same cards, the players' sides swapped, and prints the rounds,\n"
    "levels and score won by each with 95 % intervals and the time per decision.\n"
    "  --deals N        deals to play (each twice), default 100\n"
    "  --seed N         seed of the deals and of the players' sampling, default 1\n"
    "  --a-level L      player A: 1 the rule player, 2 the searching player (default 2)\n"
    "  --a-think-ms MS  player A's budget per decision, default 50\n"
    "  --b-level L      player B, default 1\n"
    "  --b-think-ms MS  player B's budget per decision, default 50\n"
    "  --a-read-passes B, --b-read-passes B\n"
    "                   1 (default): the searching player weighs deals by the passes seen\n"
    "  --threads N      threads, default one per core\n"
    "  --quiet          no progress on standard error\n";

bool Number(const char* text, long long low, long long high, long long& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Match::MatchConfig config;
    config.b.workMs = 50;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        struct Setting {
            const char* name;
            long long low, high;
            long long* into;
        };
        long long deals = config.deals, seed = static_cast<long long>(config.seed), aLevel = config.a.level,
                  aMs = config.a.workMs, bLevel = config.b.level, bMs = config.b.workMs, threads = config.threads,
                  aPasses = config.a.readPasses, bPasses = config.b.readPasses;
        const Setting settings[] = {
            {"--deals", 1, 1000000, &deals},   {"--seed", 0, 4294967295LL, &seed}, {"--a-level", 1, 2, &aLevel},
            {"--a-think-ms", 0, 60000, &aMs}, {"--b-level", 1, 2, &bLevel},       {"--b-think-ms", 0, 60000, &bMs},
            {"--threads", 1, 256, &threads},   {"--a-read-passes", 0, 1, &aPasses}, {"--b-read-passes", 0, 1, &bPasses},
        };
        const Setting* found = nullptr;
        for (const Setting& s : settings)
            if (arg == s.name)
                found = &s;
        if (!found) {
            std::fprintf(stderr, "quellor-match: unknown option %s\n%s", argv[i], Usage);
            return 2;
        }
        if (i + 1 >= argc || !Number(argv[i + 1], found->low, found->high, *found->into)) {
            std::fprintf(stderr, "quellor-match: %s takes a whole number from %lld to %lld\n", found->name, found->low,
                         found->high);
            return 2;
        }
        ++i;
        config.deals = static_cast<int>(deals);
        config.seed = static_cast<uint64_t>(seed);
        config.a = {static_cast<int>(aLevel), static_cast<int>(aMs), aPasses == 1};
        config.b = {static_cast<int>(bLevel), static_cast<int>(bMs), bPasses == 1};
        config.threads = static_cast<int>(threads);
    }

    int lastTenth = 0;
    const Match::MatchResult result = Match::RunMatch(config, [&](int done) {
        const int tenth = done * 10 / config.deals;
        if (!quiet && tenth > lastTenth) {
            lastTenth = tenth;
            std::fprintf(stderr, "quellor-match: %d of %d deals\n", done, config.deals);
        }
    });
    std::fputs(Match::MatchReport(config, result).c_str(), stdout);
    return 0;
}
