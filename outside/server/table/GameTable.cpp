#include "table/GameTable.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <utility>

#include "players/RulePlayer.h"
#include "table/Messages.h"
#include "rules/Cards.h"
#include "rules/Classify.h"
#include "wire/Commands.h"
#include "wire/Fields.h"

namespace Server {

namespace {

using Rules::PlayType;

using Engine::Partner;

constexpr size_t RoundsKept = 64;

std::string Ordinal(int place)
{
    static const char* const Names[] = {"-", "1st", "2nd", "3rd", "4th"};
    return place >= 1 && place <= 4 ? Names[place] : "-";
}

}  // namespace

GameTable::GameTable(TableConfig config, LogSink log)
    : m_config(std::move(config)), m_log(std::move(log)),
      m_rng(m_config.seed ? *m_config.seed : std::random_device{}()),
      m_chatRng(m_config.seed ? *m_config.seed + 1 : std::random_device{}()),
      m_botRng(m_config.seed ? *m_config.seed + 2ULL : std::random_device{}())
{
    m_config.bots = std::clamp(m_config.bots, 0, 4);
    m_config.turnSeconds = std::clamp(m_config.turnSeconds, 1, 255);
    m_config.botDelayMs = std::max(0, m_config.botDelayMs);
    m_config.readySeconds = std::max(0, m_config.readySeconds);
    m_config.botLevel = std::clamp(m_config.botLevel, 1, 2);
    m_config.botWorkMs = std::max(0, m_config.botWorkMs);
    for (int seat = 4 - m_config.bots; seat < 4; ++seat)
        SeatBot(seat);
    // A table of computer players starts on the first tick of the clock.
    if (m_config.bots == 4)
        Schedule(Due::BotsReady, 0);
}

// ---------------------------------------------------------------- seats

bool GameTable::IsHumanSeat(int seat) const
{
    const SeatKind k = At(seat).kind;
    return k == SeatKind::Human || k == SeatKind::Away;
}

std::string GameTable::Who(int seat) const
{
    const SeatState& s = At(seat);
    std::string who = "seat " + std::to_string(seat & 3) + " " + s.profile.logName;
    if (s.kind == SeatKind::Bot)
        who += " (cpu)";
    else if (s.kind == SeatKind::Away)
        who += " (away)";
    return who;
}

void GameTable::Log(const std::string& line)
{
    if (m_log)
        m_log(line);
}

SeatKind GameTable::Kind(int seat) const { return At(seat).kind; }
const PlayerProfile& GameTable::Profile(int seat) const { return At(seat).profile; }
std::span<const CardValue> GameTable::Hand(int seat) const { return m_round.hands[static_cast<size_t>(seat & 3)]; }
bool GameTable::IsReady(int seat) const { return At(seat).ready; }
int GameTable::Turn() const { return m_phase == Phase::Playing ? m_round.turn : -1; }

uint16_t GameTable::Stamp(Packet& p)
{
    ++m_sessionCode;
    p[Wire::SessionCodeByte] = static_cast<uint8_t>(m_sessionCode & 0xFF);
    p[Wire::SessionCodeByte + 1] = static_cast<uint8_t>(m_sessionCode >> 8);
    return m_sessionCode;
}

void GameTable::Send(int seat, Packet p)
{
    SeatState& s = At(seat);
    if (s.kind != SeatKind::Human && s.kind != SeatKind::Away)
        return;
    ++s.packets;
    Deliver(seat, p);
}

void GameTable::Deliver(int seat, Packet p)
{
    SeatState& s = At(seat);
    Stamp(p);
    s.history.push_back(p);
    while (s.history.size() > m_config.historyLimit)
        s.history.pop_front();
    if (s.kind == SeatKind::Human)
        m_outbox.push_back(Outgoing{seat & 3, p});
}

void GameTable::SendAll(const Packet& p)
{
    for (int seat = 0; seat < 4; ++seat)
        Send(seat, p);
}

std::vector<Outgoing> GameTable::TakeOutgoing() { return std::exchange(m_outbox, {}); }
std::vector<int> GameTable::TakeReleasedSeats() { return std::exchange(m_released, {}); }

void GameTable::SeatBot(int seat, const std::vector<PlayerProfile>& alsoTaken)
{
    std::vector<PlayerProfile> taken = alsoTaken;
    for (const SeatState& s : m_seats)
        if (s.kind != SeatKind::Empty)
            taken.push_back(s.profile);
    SeatState& s = At(seat);
    s = SeatState{};
    s.kind = SeatKind::Bot;
    s.profile = MakeBotProfile(m_rng, taken);
    s.ready = m_phase == Phase::Waiting && m_due != Due::BotsReady;
    Log(Who(seat) + " sits down, " + std::to_string(s.profile.coins) + " coins");
    for (int h = 0; h < 4; ++h)
        if (IsHumanSeat(h))
            Send(h, Msg::SeatInfo(SeatBit(h), seat, s.profile, s.ready));
    if (s.ready)
        SendAll(Msg::Ready(s.profile.key));
}

int GameTable::Enter(const std::string& key, Packet reply, int64_t now)
{
    return Enter(MakeHumanProfile(key, m_config.humanCoins), reply, now);
}

int GameTable::Enter(const PlayerProfile& profile, Packet reply, int64_t now)
{
    const std::string& key = profile.key;
    // Someone who lost the link in a round that is over now comes back as a new entry.
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).kind == SeatKind::Away && At(seat).profile.key == key && m_phase == Phase::Waiting)
            FreeSeat(seat, true);
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).kind != SeatKind::Empty && At(seat).profile.key == key) {
            Log("entry of " + MakeHumanProfile(key, 0).logName + " refused: that key already sits at seat "
                + std::to_string(seat));
            return -1;
        }
    int seat = -1;
    for (int i = 0; i < 4 && seat < 0; ++i)
        if (At(i).kind == SeatKind::Empty)
            seat = i;
    if (seat < 0) {
        Log("entry of " + MakeHumanProfile(key, 0).logName + " refused: the table is full");
        return -1;
    }

    SeatState& s = At(seat);
    s = SeatState{};
    s.kind = SeatKind::Human;
    s.profile = profile;
    s.profile.bot = false;
    Log(Who(seat) + " sits down (human), " + std::to_string(s.profile.coins) + " coins");

    reply[Field::Seat] = SeatBit(seat);
    Send(seat, reply);
    // The newcomer's own seat first, then everyone else's, then who is ready.
    Send(seat, Msg::SeatInfo(SeatBit(seat), seat, s.profile, false));
    for (int other = 0; other < 4; ++other)
        if (other != seat && At(other).kind != SeatKind::Empty)
            Send(seat, Msg::SeatInfo(SeatBit(seat), other, At(other).profile, At(other).ready));
    for (int other = 0; other < 4; ++other)
        if (other != seat && At(other).kind != SeatKind::Empty && At(other).ready)
            Send(seat, Msg::Ready(At(other).profile.key));
    for (int other = 0; other < 4; ++other)
        if (other != seat && IsHumanSeat(other))
            Send(other, Msg::SeatInfo(SeatBit(other), seat, s.profile, false));

    // Only a human's entry can fill the table: computer players come with it or take a broke
    // one's seat at once, and neither may start the wait between rounds.
    const bool full = std::none_of(m_seats.begin(), m_seats.end(),
                                   [](const SeatState& other) { return other.kind == SeatKind::Empty; });
    if (full && m_phase == Phase::Waiting && m_config.readySeconds > 0)
        m_humansReadyAt = now + 1000LL * m_config.readySeconds;
    BotSays({0, 1, 2, 3}, ChatMoment::Greeting);
    return seat;
}

int GameTable::Reconnect(const std::string& key, uint16_t code, int64_t now)
{
    for (int seat = 0; seat < 4; ++seat) {
        SeatState& s = At(seat);
        if (!IsHumanSeat(seat) || s.profile.key != key)
            continue;
        auto it = std::find_if(s.history.rbegin(), s.history.rend(), [code](const Packet& p) {
            return (p[Wire::SessionCodeByte] | p[Wire::SessionCodeByte + 1] << 8) == code;
        });
        if (it == s.history.rend())
            break;
        // Everything after the last packet the client saw goes out again with fresh codes.
        const auto from = it.base();
        std::vector<Packet> missed(from, s.history.end());
        s.history.erase(from, s.history.end());
        s.kind = SeatKind::Human;
        Packet accepted = Msg::ReconnectResult(true);
        Stamp(accepted);
        m_outbox.push_back(Outgoing{seat, accepted});
        for (Packet& p : missed)
            Deliver(seat, p);
        Log(Who(seat) + " reconnected; " + std::to_string(missed.size()) + " missed packets sent again");
        if (m_phase == Phase::Playing && m_round.turn == seat && m_due == Due::Turn)
            m_dueAt = now + 1000LL * m_config.turnSeconds + m_config.clientSlackMs;
        return seat;
    }
    Log("reconnect of " + MakeHumanProfile(key, 0).logName + " with session code " + std::to_string(code)
        + " refused");
    return -1;
}

void GameTable::Disconnected(int seat, int64_t now)
{
    SeatState& s = At(seat);
    if (s.kind != SeatKind::Human)
        return;
    if (m_phase == Phase::Waiting) {
        Log(Who(seat) + " lost the link between rounds");
        FreeSeat(seat, true);
        return;
    }
    Log(Who(seat) + " lost the link during the round; the seat waits for a reconnect");
    s.kind = SeatKind::Away;
    s.awayUntil = now + m_config.awayGraceMs;
    ++s.profile.disconnects;
    if (s.profile.kept && m_config.events.disconnected)
        m_config.events.disconnected(m_config.number, s.profile.key);
}

void GameTable::FreeSeat(int seat, bool announce)
{
    SeatState& s = At(seat);
    const std::string key = s.profile.key;
    const bool human = IsHumanSeat(seat);
    Log(Who(seat) + " leaves the table");
    s = SeatState{};
    if (human && m_config.events.seatFreed)
        m_config.events.seatFreed(m_config.number, key);
    // The table is no longer full; the next entry that fills it starts the wait again.
    m_humansReadyAt.reset();
    if (human)
        m_released.push_back(seat & 3);
    if (announce)
        SendAll(Msg::LeftTable(key));
}

void GameTable::CloseTable(const std::string& noticeUtf8, int64_t now)
{
    Log("table closes: " + (noticeUtf8.empty() ? std::string("(no notice)") : noticeUtf8));
    SendAll(Msg::TableClosed(ToGbk(noticeUtf8)));
    if (m_phase != Phase::Waiting)
        AbandonRound(now);
    for (int seat = 0; seat < 4; ++seat)
        if (IsHumanSeat(seat))
            FreeSeat(seat, false);
    m_levels = Engine::GameLevels{};
    m_roundsSinceOpen = 0;
}

// ---------------------------------------------------------------- packets from humans

void GameTable::Receive(int seat, const Packet& p, int64_t now)
{
    if (seat < 0 || seat > 3 || At(seat).kind != SeatKind::Human)
        return;
    switch (p[Wire::CommandByte]) {
    case Command::PlayRequest:
        PlayRequest(seat, p, now);
        break;
    case Command::Chat:
        RouteChat(seat, p);
        break;
    case Command::Departure:
        if (p[Field::Request::Kind] == 1)
            SetReady(seat, now);
        else if (p[Field::Request::Leave] == 1)
            Leave(seat, now);
        break;
    default:  // keep-alive and anything unknown
        break;
    }
}

void GameTable::SetReady(int seat, int64_t now)
{
    SeatState& s = At(seat);
    if (m_phase != Phase::Waiting || s.ready)
        return;
    s.ready = true;
    Log(Who(seat) + " is ready");
    SendAll(Msg::Ready(s.profile.key));
    TryStart(now);
}

void GameTable::Leave(int seat, int64_t now)
{
    if (m_phase == Phase::Finishing) {
        // The last card is down: the others get their results rather than a lost round.
        Log(Who(seat) + " asks to leave as round " + std::to_string(m_roundNumber) + " ends");
        FinishRound(now);
        if (At(seat).kind != SeatKind::Human)
            return;  // already sent away: too few coins, or the table closed
    }
    if (m_phase == Phase::Waiting) {
        FreeSeat(seat, true);
        return;
    }
    // Leaving in the middle of a round ends it for everyone.
    Log(Who(seat) + " leaves during round " + std::to_string(m_roundNumber) + "; the round is abandoned");
    // The worst plain loss (three levels, no bombs): running away never pays better than losing.
    if (At(seat).profile.kept && m_config.events.ranAway)
        m_config.events.ranAway(m_config.number, At(seat).profile.key, 3LL * m_config.stake);
    const uint8_t staying = static_cast<uint8_t>(15 & ~SeatBit(seat));
    for (int other = 0; other < 4; ++other)
        if (other != seat)
            Send(other, Msg::Departure(staying, DepartureLeftGame));
    AbandonRound(now);
    FreeSeat(seat, true);
}

void GameTable::PlayRequest(int seat, const Packet& p, int64_t now)
{
    if (m_phase != Phase::Playing || m_round.turn != seat) {
        int leftOut = 0;
        if (m_logThrottle.Allow(OutOfTurnKey(seat), now, leftOut))
            Log(Who(seat) + " sent a play out of turn; ignored"
                + (leftOut > 0 ? " (and " + std::to_string(leftOut) + " more since the last line)" : ""));
        // Between rounds there is no round to charge it to.
        if (m_phase != Phase::Waiting)
            ++Record().outOfTurn[static_cast<size_t>(seat & 3)];
        return;
    }
    const std::vector<CardValue>& hand = m_round.hands[static_cast<size_t>(seat & 3)];
    if (p[Field::Request::Kind] == 1 && !m_round.Leading()) {
        Pass(seat, now, PlayedBy::Seat);
        return;
    }
    if (p[Field::Request::Kind] == 2) {
        // The cards by their identifiers, each once, taken from the hand in hand order.
        const int n = p[Field::Request::Count];
        std::vector<int> slots;
        bool found = n >= 1 && n <= Rules::MaxPlayCards && n <= static_cast<int>(hand.size());
        for (int i = 0; found && i < n; ++i) {
            const int id = p[static_cast<size_t>(Field::Request::Cards + i)];
            const auto at =
                std::find_if(hand.begin(), hand.end(), [id](CardValue c) { return Rules::CardIdentifier(c) == id; });
            const int slot = static_cast<int>(at - hand.begin());
            found = at != hand.end() && std::find(slots.begin(), slots.end(), slot) == slots.end();
            slots.push_back(slot);
        }
        if (found) {
            std::sort(slots.begin(), slots.end());
            std::vector<CardValue> cards;
            for (int slot : slots)
                cards.push_back(hand[static_cast<size_t>(slot)]);
            if (const auto type = Engine::CheckTurn(m_round, cards)) {
                if (Rules::PlayTypeFromCode(p[Field::Request::Type]) != *type)
                    Log(Who(seat) + " named the play type " + std::to_string(p[Field::Request::Type]) + "; it is "
                        + PlayTypeName(*type));
                PlayCards(seat, std::move(cards), *type, now, PlayedBy::Seat);
                return;
            }
        }
    }
    Log(Who(seat) + " sent a play the rules refuse; the table plays for the seat as on a time-out");
    ForcedTurn(seat, now, PlayedBy::Refusal);
}

// ---------------------------------------------------------------- rounds

void GameTable::TryStart(int64_t now)
{
    if (m_phase != Phase::Waiting)
        return;
    for (const SeatState& s : m_seats)
        if ((s.kind != SeatKind::Bot && s.kind != SeatKind::Human) || !s.ready)
            return;
    StartRound(now);
}

void GameTable::StartRound(int64_t now)
{
    ++m_roundNumber;
    m_phase = Phase::Playing;
    m_due = Due::None;
    m_humansReadyAt.reset();

    // 54 cards, each with its own identifier drawn from 0..127.
    std::vector<int> ids(128);
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), m_rng);
    std::vector<CardValue> deck = Engine::NewDeck(ids);
    std::shuffle(deck.begin(), deck.end(), m_rng);
    const int starter = m_levels.nextStarter >= 0 ? m_levels.nextStarter
                                                  : std::uniform_int_distribution<int>(0, 3)(m_rng);
    m_round = Engine::StartRound(Engine::DealHands(deck, starter, m_levels.levelRank), m_levels.levelRank, starter);

    m_rounds.push_back(RoundRecord{});
    while (m_rounds.size() > RoundsKept)
        m_rounds.pop_front();
    RoundRecord& record = Record();
    record.number = m_roundNumber;
    record.levelRank = m_round.levelRank;
    record.starter = starter;
    record.hands = m_round.hands;
    for (SeatState& s : m_seats)
        s.ready = false;

    Log("round " + std::to_string(m_roundNumber) + ": level " + RankText(m_round.levelRank)
        + ", " + Who(starter) + " starts");
    for (int seat = 0; seat < 4; ++seat) {
        Log("  " + Who(seat) + " holds " + CardsText(Hand(seat)));
        if (!IsHumanSeat(seat))
            continue;
        Msg::DealInfo info;
        info.addresseeBit = SeatBit(seat);
        info.starter = starter;
        info.levelRank = m_round.levelRank;
        info.turnSeconds = m_config.turnSeconds;
        // The starter and the next player, one of each side, hold the two extra cards.
        info.longSeatA = starter;
        info.longSeatB = (starter + 1) & 3;
        info.ourLevel = m_levels.Of(seat);
        info.theirLevel = m_levels.Of(seat + 1);
        Send(seat, Msg::Deal(info, Hand(seat)));
    }
    // The opening turn is announced like a pass of the starter that leaves the lead to itself.
    SendAll(Msg::Play(starter, starter, TurnOpening, PlayType::Illegal, {}));
    m_dealtAt = now;
    BeginTurn(starter, now);
}

void GameTable::Schedule(Due due, int64_t at)
{
    m_due = due;
    m_dueAt = at;
}

void GameTable::BeginTurn(int seat, int64_t now)
{
    const SeatState& s = At(seat);
    if (s.kind == SeatKind::Bot && m_config.botLevel >= 2) {
        ForgetThought();
        m_thought.seat = seat;
        m_thought.round = m_roundNumber;
        m_thought.plays = Record().plays.size();
        m_thought.seed = m_botRng();
        if (m_config.thinkPool)
            m_thought.decision = m_config.thinkPool->Think(ViewOf(seat), BotBudget(), m_thought.seed);
    }
    // A seat whose player is past coming back is played as quickly as a computer player's.
    if (s.kind == SeatKind::Bot || (s.kind == SeatKind::Away && now >= s.awayUntil))
        Schedule(Due::Turn, now + m_config.botDelayMs);
    else {
        // Whoever watches the log (a script playing the client) sees when a person is to play.
        Log(Who(seat) + " is to play");
        // A client sliding the deal in handles no turn before it is done, so every turn that
        // begins during the deal counts from its end.
        const int64_t from = std::max(now, m_dealtAt + m_config.dealSlackMs);
        Schedule(Due::Turn, from + 1000LL * m_config.turnSeconds + m_config.clientSlackMs);
    }
}

std::string GameTable::OutOfTurnKey(int seat)
{
    return std::to_string(seat & 3);
}

void GameTable::Advance(int64_t now)
{
    for (const auto& [key, leftOut] : m_logThrottle.Due(now))
        Log(Who(std::stoi(key)) + " sent " + std::to_string(leftOut) + " more plays out of turn; ignored");
    if (m_phase == Phase::Waiting)
        for (int seat = 0; seat < 4; ++seat)
            if (At(seat).kind == SeatKind::Away && now >= At(seat).awayUntil) {
                Log(Who(seat) + " did not come back");
                FreeSeat(seat, true);
            }
    if (m_humansReadyAt && now >= *m_humansReadyAt)
        HumansMadeReady(now);
    // Bounded, so that a table of computer players without delay still returns.
    for (int step = 0; step < 256 && m_due != Due::None && now >= m_dueAt; ++step) {
        const Due due = std::exchange(m_due, Due::None);
        switch (due) {
        case Due::Turn:
            RunTurn(now);
            break;
        case Due::Results:
            FinishRound(now);
            break;
        case Due::BotsReady:
            BotsReady(now);
            break;
        case Due::None:
            break;
        }
    }
}

void GameTable::RunTurn(int64_t now)
{
    const int seat = m_round.turn;
    if (m_phase != Phase::Playing || seat < 0)
        return;
    if (At(seat).kind == SeatKind::Bot)
        BotTurn(seat, now);
    else {
        Log(Who(seat) + " let the clock run out");
        // A seat away is already counted by its disconnect.
        if (At(seat).kind == SeatKind::Human && At(seat).profile.kept && m_config.events.timedOut)
            m_config.events.timedOut(m_config.number, At(seat).profile.key);
        ForcedTurn(seat, now, PlayedBy::TimeOut);
    }
}

Engine::SeatView GameTable::ViewOf(int seat) const
{
    std::vector<Engine::SeenPlay> plays;
    if (!m_rounds.empty()) {
        plays.reserve(m_rounds.back().plays.size());
        for (const PlayRecord& p : m_rounds.back().plays)
            plays.push_back(Engine::SeenPlay{p.seat, p.cards});
    }
    return Engine::ViewOf(m_round, seat, std::move(plays));
}

Players::SearchBudget GameTable::BotBudget() const
{
    Players::SearchBudget budget;
    budget.work = Players::WorkOfMs(m_config.botWorkMs);
    // Thinking aside must be done when the delay is up; on the caller's thread the delay is
    // the caller's business.
    if (m_config.thinkPool && m_config.botDelayMs > 0)
        budget.capMs = std::max(m_config.botDelayMs, 1);
    return budget;
}

void GameTable::ForgetThought()
{
    if (m_thought.decision)
        m_thought.decision->CallOff();
    m_thought = Thought{};
}

GameTable::~GameTable() { ForgetThought(); }

void GameTable::BotTurn(int seat, int64_t now)
{
    if (m_config.botLevel >= 2) {
        const bool begun = m_thought.seat == seat && m_thought.round == m_roundNumber
                           && m_thought.plays == Record().plays.size();
        std::vector<CardValue> cards;
        if (begun && m_thought.decision) {
            const auto& decision = m_thought.decision;
            if (!decision->Done()) {
                // Still thinking: the table never waits for it. A decision no worker has
                // taken up by the time the delay is over is given up for the rule player's
                // choice, so that a busy pool slows no table down; without a delay the turn
                // simply comes when the answer does.
                if (decision->Started() || m_config.botDelayMs == 0) {
                    Schedule(Due::Turn, now + 1);
                    return;
                }
                ForgetThought();
                Log(Who(seat) + " had no thread to think on in time; the rule player takes the turn");
                PlayRulePlayer(seat, now);
                return;
            }
            cards = decision->Cards();
            m_thought = Thought{};
        } else {
            const uint64_t seed = begun ? m_thought.seed : m_botRng();
            m_thought = Thought{};
            cards = Players::ChooseSearchPlay(ViewOf(seat), BotBudget(), seed);
        }
        if (const auto type = Engine::CheckTurn(m_round, cards)) {
            if (cards.empty())
                Pass(seat, now, PlayedBy::Seat);
            else
                PlayCards(seat, std::move(cards), *type, now, PlayedBy::Seat);
            return;
        }
        Log(Who(seat) + " thought of a play the rules refuse; the rule player takes the turn");
    }
    PlayRulePlayer(seat, now);
}

void GameTable::PlayRulePlayer(int seat, int64_t now)
{
    std::vector<CardValue> cards = Players::ChooseRulePlay(Players::RuleViewOf(m_round, seat));
    if (cards.empty())
        Pass(seat, now, PlayedBy::Seat);
    else {
        const PlayType type = Rules::ClassifyPlay(cards, m_round.levelRank);
        PlayCards(seat, std::move(cards), type, now, PlayedBy::Seat);
    }
}

void GameTable::ForcedTurn(int seat, int64_t now, PlayedBy by)
{
    const bool leading = m_round.Leading();
    std::vector<CardValue> cards = Engine::TimeoutPlay(Hand(seat), leading);
    if (cards.empty() && leading)
        return;  // an empty hand never has the turn
    if (cards.empty())
        Pass(seat, now, by);
    else
        PlayCards(seat, std::move(cards), PlayType::Single, now, by);
}

void GameTable::Pass(int seat, int64_t now, PlayedBy by)
{
    if (m_round.Leading()) {
        // Nobody may pass a lead; the callers never ask for it.
        ForcedTurn(seat, now, by == PlayedBy::Seat ? PlayedBy::TimeOut : by);
        return;
    }
    Record().plays.push_back(
        PlayRecord{seat, false, PlayType::Illegal, {}, by != PlayedBy::Seat, by == PlayedBy::Refusal});
    const Engine::TurnTaken taken = Engine::ApplyTurn(m_round, {}, PlayType::Illegal);
    const int next = m_round.turn;
    if (taken.newTrick) {
        // Everyone passed: the last player leads, or for one who has run out, the partner.
        Log(Who(seat) + " passes; " + Who(next) + " leads");
        SendAll(Msg::Play(seat, next, TurnNewTrick, PlayType::Illegal, {}));
    } else {
        Log(Who(seat) + " passes");
        SendAll(Msg::Play(seat, next, TurnFollow, PlayType::Illegal, {}));
    }
    BeginTurn(next, now);
}

void GameTable::PlayCards(int seat, std::vector<CardValue> cards, PlayType type, int64_t now, PlayedBy by)
{
    const bool lead = m_round.Leading();
    RoundRecord& record = Record();
    record.plays.push_back(PlayRecord{seat, lead, type, cards, by != PlayedBy::Seat, by == PlayedBy::Refusal});
    if (type == PlayType::Bomb) {
        BotSays({Partner(seat)}, ChatMoment::PartnerBomb, 0.5);
        BotSays({(seat + 1) & 3, (seat + 3) & 3}, ChatMoment::OpponentBomb, 0.25);
    }
    const Engine::TurnTaken taken = Engine::ApplyTurn(m_round, cards, type);
    record.bombs = m_round.bombs;
    record.finishOrder = m_round.finishOrder;

    std::string line = Who(seat) + (lead ? " leads " : " plays ") + PlayTypeName(type) + ": " + CardsText(cards);
    if (taken.out)
        line += " and is out, " + Ordinal(m_round.place[static_cast<size_t>(seat)]);
    if (m_round.over) {
        Log(line + "; the round is over");
        m_phase = Phase::Finishing;
        SendAll(Msg::Play(seat, seat, TurnRoundOver, type, cards));
        Schedule(Due::Results, now + m_config.botDelayMs);
        return;
    }
    const int next = m_round.turn;
    Log(line);
    SendAll(Msg::Play(seat, next, TurnFollow, type, cards));
    BeginTurn(next, now);
}

void GameTable::FinishRound(int64_t now)
{
    RoundRecord& record = Record();
    const Engine::RoundOutcome outcome = Engine::OutcomeOf(m_round);
    const int winners = outcome.winners;
    const int levels = outcome.levels;
    const uint64_t total = outcome.Total(m_config.stake);
    RoundReport report;
    report.table = m_config.number;
    report.number = record.number;
    report.levelsGained = levels;
    report.bombs = m_round.bombs;
    report.multiplier = outcome.multiplier;

    for (int seat = 0; seat < 4; ++seat) {
        SeatState& s = At(seat);
        SeatResult& r = record.results[static_cast<size_t>(seat)];
        const Engine::Settlement settled = Engine::Settle(outcome, seat, total, s.profile.coins, s.profile.points);
        RoundReport::Seat& reported = report.seats[static_cast<size_t>(seat)];
        if (s.profile.kept && IsHumanSeat(seat))
            reported.key = s.profile.key;
        reported.win = settled.win;
        reported.coinChange = settled.win ? static_cast<int64_t>(settled.coins) : -static_cast<int64_t>(settled.coins);
        reported.pointsChange = static_cast<int64_t>(settled.pointsAfter) - static_cast<int64_t>(s.profile.points);
        r.place = outcome.place[static_cast<size_t>(seat)];
        r.win = settled.win;
        r.levelsGained = settled.levelsGained;
        r.total = total;
        r.remaining = m_round.hands[static_cast<size_t>(seat)];
        r.final = settled.coins;
        s.profile.coins = settled.coinsAfter;
        s.profile.points = settled.pointsAfter;
        ++(r.win ? s.profile.wins : s.profile.losses);
        r.playerLevel = PlayerLevel(s.profile.points);
        r.coinsAfter = s.profile.coins;
    }
    record.complete = true;
    if (m_config.events.roundEnded)
        m_config.events.roundEnded(report);
    const bool gameWon = m_levels.Record(outcome);

    for (int seat = 0; seat < 4; ++seat) {
        const SeatResult& r = record.results[static_cast<size_t>(seat)];
        Msg::ResultInfo info;
        info.seat = seat;
        info.roomFigure = m_config.stake;
        info.levelsGained = r.levelsGained;
        info.remaining = r.remaining;
        info.place = r.place;
        info.outcome = r.win ? 1 : 2;
        info.total = r.total;
        info.final = r.final;
        info.playerLevel = r.playerLevel;
        SendAll(Msg::Result(info));
    }
    Log("round " + std::to_string(record.number) + " won by seats " + std::to_string(winners) + " and "
        + std::to_string(winners + 2) + ", up " + std::to_string(levels) + " level(s), bombs "
        + std::to_string(record.bombs) + ", score " + std::to_string(total)
        + (gameWon ? "; they passed the ace and won the game, levels start again" : ""));
    for (int seat = 0; seat < 4; ++seat) {
        const SeatResult& r = record.results[static_cast<size_t>(seat)];
        Log("  " + Who(seat) + ": " + Ordinal(r.place) + ", " + (r.win ? "+" : "-") + std::to_string(r.final)
            + " coins, now " + std::to_string(r.coinsAfter) + ", " + LevelNameUtf8(r.playerLevel)
            + (r.remaining.empty() ? "" : ", left with " + CardsText(r.remaining)));
    }
    LogTurnCounts();
    BotSays({winners, winners + 2}, ChatMoment::RoundWon, 0.5);
    BotSays({1 - winners, 3 - winners}, ChatMoment::RoundLost, 0.25);

    m_phase = Phase::Waiting;
    m_round = Engine::Round{};
    ++m_roundsSinceOpen;
    for (SeatState& s : m_seats)
        s.ready = false;

    SendAwayShortOfCoins();

    if (m_config.maxRounds > 0 && m_roundsSinceOpen >= m_config.maxRounds)
        CloseTable("本桌已打完" + std::to_string(m_config.maxRounds) + "局，欢迎下次再来！", now);
    Schedule(Due::BotsReady, now + 3LL * m_config.botDelayMs);
}

void GameTable::RouteChat(int seat, Packet p)
{
    // The line is from the seat whose link it came on, whatever the packet claims.
    p[Field::Seat] = SeatBit(seat);
    const uint8_t to = p[Field::Chat::Whisper];
    const std::vector<int> recipients = ChatRecipients(seat, to);
    if (recipients.empty()) {
        Log(Who(seat) + " addressed a chat line to seat bits " + std::to_string(to) + "; dropped");
        return;
    }
    const int addressee = SeatOfBit(to);
    Log(Who(seat) + (addressee < 0 ? " says: " : " to " + Who(addressee) + ": ") + ChatTextUtf8(p));
    for (int other : recipients)
        Send(other, p);
}

void GameTable::BotSays(const std::vector<int>& candidates, ChatMoment moment, double chance)
{
    if (!m_config.botChat || std::uniform_real_distribution<double>(0, 1)(m_chatRng) >= chance)
        return;
    std::vector<int> bots;
    for (int seat : candidates)
        if (At(seat).kind == SeatKind::Bot)
            bots.push_back(seat & 3);
    if (bots.empty())
        return;
    const int seat = bots[std::uniform_int_distribution<size_t>(0, bots.size() - 1)(m_chatRng)];
    const Packet p = BotChatPacket(seat, At(seat).profile, PickBotLine(moment, m_chatRng));
    Log(Who(seat) + " says: " + ChatTextUtf8(p));
    SendAll(p);
}

// Whoever cannot pay the next stake leaves, computer players as much as humans: one departure
// names them all to everyone, then each leaver is announced to the humans who stay, and a new
// computer player takes each computer player's seat.
void GameTable::SendAwayShortOfCoins()
{
    uint8_t shortMask = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).kind != SeatKind::Empty && At(seat).profile.coins < m_config.stake)
            shortMask = static_cast<uint8_t>(shortMask | SeatBit(seat));
    if (!shortMask)
        return;
    SendAll(Msg::Departure(static_cast<uint8_t>(15 & ~shortMask), DepartureCoinsShort));
    std::vector<PlayerProfile> gone;
    std::vector<int> botSeats;
    for (int seat = 0; seat < 4; ++seat) {
        if (!(shortMask & SeatBit(seat)))
            continue;
        const bool bot = At(seat).kind == SeatKind::Bot;
        Log(Who(seat) + " has " + std::to_string(At(seat).profile.coins) + " coins, too few for the stake of "
            + std::to_string(m_config.stake) + (bot ? ", and makes room" : ", and must leave"));
        gone.push_back(At(seat).profile);
        if (bot)
            botSeats.push_back(seat);
        // Announced once all have gone, so that no leaver hears of another.
        FreeSeat(seat, false);
    }
    for (const PlayerProfile& p : gone)
        SendAll(Msg::LeftTable(p.key));
    for (int seat : botSeats)
        SeatBot(seat, gone);
}

// One line per human seat, in a fixed form that a test reading the log can take apart: how
// its turns were decided and how often it asked to play while it had no turn.
void GameTable::LogTurnCounts()
{
    const RoundRecord& record = Record();
    for (int seat = 0; seat < 4; ++seat) {
        if (!IsHumanSeat(seat))
            continue;
        int own = 0, timedOut = 0, refused = 0;
        for (const PlayRecord& play : record.plays)
            if (play.seat == seat)
                ++(play.refused ? refused : play.forced ? timedOut : own);
        Log("  turns of " + Who(seat) + ": " + std::to_string(own) + " by the player, " + std::to_string(timedOut)
            + " on time-out, " + std::to_string(refused) + " refused, "
            + std::to_string(record.outOfTurn[static_cast<size_t>(seat)]) + " out of turn");
    }
}

void GameTable::AbandonRound(int64_t now)
{
    ForgetThought();
    Log("round " + std::to_string(m_roundNumber) + " abandoned");
    LogTurnCounts();
    m_phase = Phase::Waiting;
    m_round = Engine::Round{};
    for (SeatState& s : m_seats)
        s.ready = false;
    Schedule(Due::BotsReady, now + 3LL * m_config.botDelayMs);
}

void GameTable::BotsReady(int64_t now)
{
    if (m_phase != Phase::Waiting)
        return;
    for (int seat = 0; seat < 4; ++seat) {
        SeatState& s = At(seat);
        if (s.kind == SeatKind::Bot && !s.ready) {
            s.ready = true;
            SendAll(Msg::Ready(s.profile.key));
        }
    }
    TryStart(now);
}

void GameTable::HumansMadeReady(int64_t now)
{
    m_humansReadyAt.reset();  // once: later rounds are the clients' own business
    for (int seat = 0; seat < 4; ++seat) {
        SeatState& s = At(seat);
        if (s.kind == SeatKind::Human && !s.ready) {
            s.ready = true;
            Log(Who(seat) + " is made ready after " + std::to_string(m_config.readySeconds) + " seconds");
            SendAll(Msg::Ready(s.profile.key));
        }
    }
    TryStart(now);
}

}  // namespace Server
