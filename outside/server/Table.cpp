/*
 * Runs one four-seat table from the server's side: it seats humans and computer players, deals
 * rounds, checks and applies plays, scores each round, moves the sides' levels and queues packets
 * for the connected humans. The caller passes the time in milliseconds as `now` and calls Advance
 * regularly; each step that must wait (a turn's clock, the results, the computer players'
 * readiness) goes into a single due slot that Advance fires. The phase runs Waiting, Playing,
 * Finishing, then back to Waiting. Within a round, BeginTurn arms the turn's clock; a request, a
 * time-out or a computer player's choice then ends in PlayCards or Pass, which begin the next turn
 * or schedule the results. Outgoing packets are stamped with a table-wide session code, kept per
 * seat for replay on reconnect, and drained by the caller with TakeOutgoing.
 */
#include "Table.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <utility>

#include "Bot.h"
#include "Messages.h"
#include "rules/Cards.h"
#include "rules/Classify.h"
#include "wire/Commands.h"
#include "wire/Fields.h"

namespace Server {

namespace {

using Rules::PlayType;

// StartRound drops the oldest round record once more than this many are kept; ViewOf and the play
// counts only ever read the newest.
constexpr size_t RoundsKept = 64;
// When the winners' level goes past this, FinishRound puts both sides back to LowestLevel.
constexpr int HighestLevel = Rules::RankAce;  // a side that climbs past the ace has won the game
constexpr int LowestLevel = 3;

// Same seat arithmetic as PartnerOf: seat 1 gives 3 and seat 3 gives 1; the mask keeps the result
// in 0..3.
int Partner(int seat) { return (seat + 2) & 3; }

// Tags each card with its index as a HandEntry so Rules::SortHand can order them for the level
// rank, then writes the values back in that order; the indices are not kept.
void SortCards(std::vector<CardValue>& cards, int levelRank)
{
    std::vector<HandEntry> entries(cards.size());
    for (size_t i = 0; i < cards.size(); ++i)
        entries[i] = HandEntry{cards[i], static_cast<int16_t>(i)};
    Rules::SortHand(entries, static_cast<int>(entries.size()), levelRank);
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i] = entries[i].value;
}

// Finishing places 1 to 4 become text; 0 (still playing) or anything out of range gives "-", so
// Names[0] is never picked.
std::string Ordinal(int place)
{
    static const char* const Names[] = {"-", "1st", "2nd", "3rd", "4th"};
    return place >= 1 && place <= 4 ? Names[place] : "-";
}

}  // namespace

// Three separate generators: deals and computer profiles, chat lines, and search seeds. With a
// fixed seed they start from seed, seed + 1 and seed + 2, so how often chat draws never shifts the
// deals of a seeded table.
GameTable::GameTable(TableConfig config, LogSink log)
    : m_config(std::move(config)), m_log(std::move(log)),
      m_rng(m_config.seed ? *m_config.seed : std::random_device{}()),
      m_chatRng(m_config.seed ? *m_config.seed + 1 : std::random_device{}()),
      m_botRng(m_config.seed ? *m_config.seed + 2ULL : std::random_device{}())
{
    // Only the turn clock is kept in 1..255 seconds; delays and times below zero become zero, and
    // the computer level is either 1 or 2.
    m_config.bots = std::clamp(m_config.bots, 0, 4);
    m_config.turnSeconds = std::clamp(m_config.turnSeconds, 1, 255);
    m_config.botDelayMs = std::max(0, m_config.botDelayMs);
    m_config.readySeconds = std::max(0, m_config.readySeconds);
    m_config.botLevel = std::clamp(m_config.botLevel, 1, 2);
    m_config.botThinkMs = std::max(0, m_config.botThinkMs);
    // Computer players take the highest seats: with bots = 1 only seat 3, with bots = 3 seats 1 to
    // 3, leaving seat 0 for a human.
    for (int seat = 4 - m_config.bots; seat < 4; ++seat)
        SeatBot(seat);
    // A table of computer players starts on the first tick of the clock.
    if (m_config.bots == 4)
        Schedule(Due::BotsReady, 0);
}

// ---------------------------------------------------------------- seats

bool GameTable::IsHumanSeat(int seat) const
{
    // An Away seat still counts as human: it keeps receiving packets into its history so they can
    // be replayed when the link comes back.
    const SeatKind k = At(seat).kind;
    return k == SeatKind::Human || k == SeatKind::Away;
}

bool GameTable::Active(int seat) const
{
    const SeatState& s = At(seat);
    // Between rounds every hand is cleared, so no seat is active then.
    return s.kind != SeatKind::Empty && s.place == 0 && !s.hand.empty();
}

int GameTable::NextActive(int seat) const
{
    // The three other seats are tried clockwise and the seat itself last (k = 4). For seat 3 the
    // order is 0, 1, 2, 3, so the seat comes back only when it is the sole one with cards.
    for (int k = 1; k <= 4; ++k)
        if (Active((seat + k) & 3))
            return (seat + k) & 3;
    return -1;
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
std::span<const CardValue> GameTable::Hand(int seat) const { return At(seat).hand; }
bool GameTable::IsReady(int seat) const { return At(seat).ready; }
// Reports -1 outside Playing, including while a finished round waits for its results.
int GameTable::Turn() const { return m_phase == Phase::Playing ? m_turn : -1; }

// Each stamped packet gets the next 16-bit code, low byte first; after 65535 it wraps to 0. The
// counter is shared by the whole table, so one seat's codes rise but skip numbers. Reconnect looks
// up these codes in a seat's history.
uint16_t GameTable::Stamp(Packet& p)
{
    ++m_sessionCode;
    p[Wire::SessionCodeByte] = static_cast<uint8_t>(m_sessionCode & 0xFF);
    p[Wire::SessionCodeByte + 1] = static_cast<uint8_t>(m_sessionCode >> 8);
    return m_sessionCode;
}

// Computer and empty seats get nothing. The packet counter counts only sends from here, not the
// replays Reconnect hands straight to Deliver.
void GameTable::Send(int seat, Packet p)
{
    SeatState& s = At(seat);
    if (s.kind != SeatKind::Human && s.kind != SeatKind::Away)
        return;
    ++s.packets;
    Deliver(seat, p);
}

// The packet is taken by value, so the stamp goes on this seat's copy. History keeps at most
// historyLimit packets, dropping the oldest first. An Away seat only grows its history; only a
// connected human's packets go to the outbox.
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

// Each seat gets its own copy with its own session code.
void GameTable::SendAll(const Packet& p)
{
    for (int seat = 0; seat < 4; ++seat)
        Send(seat, p);
}

// The exchange hands over what was gathered and leaves an empty list for the next batch.
std::vector<Outgoing> GameTable::TakeOutgoing() { return std::exchange(m_outbox, {}); }
std::vector<int> GameTable::TakeReleasedSeats() { return std::exchange(m_released, {}); }

// MakeBotProfile is given every profile in use plus `alsoTaken`. SendAwayShortOfCoins passes the
// profiles that just left, because their seats are already empty and would not show up in the
// loop.
void GameTable::SeatBot(int seat, const std::vector<PlayerProfile>& alsoTaken)
{
    std::vector<PlayerProfile> taken = alsoTaken;
    for (const SeatState& s : m_seats)
        if (s.kind != SeatKind::Empty)
            taken.push_back(s.profile);
    SeatState& s = At(seat);
    // Resetting the whole seat clears any hand, place, history and counters left by the previous
    // occupant.
    s = SeatState{};
    s.kind = SeatKind::Bot;
    s.profile = MakeBotProfile(m_rng, taken);
    // A computer player seated between rounds is ready at once, unless a BotsReady is pending; in
    // that case BotsReady marks it ready along with the others.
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
    // Someone who lost the link in a round that is over now comes back as a new entry.
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).kind == SeatKind::Away && At(seat).profile.key == key && m_phase == Phase::Waiting)
            FreeSeat(seat, true);
    // Keys are unique at the table: a key that still holds a seat, connected or away during a
    // round, is refused.
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).kind != SeatKind::Empty && At(seat).profile.key == key) {
            Log("entry of " + MakeHumanProfile(key, 0).logName + " refused: that key already sits at seat "
                + std::to_string(seat));
            return -1;
        }
    // The lowest-numbered empty seat is taken.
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
    s.profile = MakeHumanProfile(key, m_config.humanCoins);
    Log(Who(seat) + " sits down (human), " + std::to_string(s.profile.coins) + " coins");

    // The reply carries the new seat's bit and is the first packet in that seat's fresh history.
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
    // The humans already seated learn of the newcomer, each in a packet addressed to their own
    // seat.
    for (int other = 0; other < 4; ++other)
        if (other != seat && IsHumanSeat(other))
            Send(other, Msg::SeatInfo(SeatBit(other), seat, s.profile, false));

    // Only a human's entry can fill the table: computer players come with it or take a broke
    // one's seat at once, and neither may start the wait between rounds.
    const bool full = std::none_of(m_seats.begin(), m_seats.end(),
                                   [](const SeatState& other) { return other.kind == SeatKind::Empty; });
    // The ready deadline starts only when a human's entry fills the table between rounds and
    // readySeconds is above 0. Example: readySeconds 10 at now = 5000 gives 15000, after which
    // Advance marks unready humans ready.
    if (full && m_phase == Phase::Waiting && m_config.readySeconds > 0)
        m_humansReadyAt = now + 1000LL * m_config.readySeconds;
    // Any seat may be named; BotSays keeps only computer seats and rolls its own chance.
    BotSays({0, 1, 2, 3}, ChatMoment::Greeting);
    return seat;
}

// The client sends the last session code it saw. The seat's history is searched newest first; if
// that code is no longer in the history (trimmed or never sent), the attempt is refused.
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
        // The missed packets leave the history and Deliver stamps them again in order, so the
        // history stays in the order of its codes.
        s.history.erase(from, s.history.end());
        // The seat is marked Human before the replay, because Deliver queues packets to the outbox
        // only for a connected human.
        s.kind = SeatKind::Human;
        // The acceptance goes straight to the outbox and never enters the history, so no later
        // reconnect can resume from its code.
        Packet accepted = Msg::ReconnectResult(true);
        Stamp(accepted);
        m_outbox.push_back(Outgoing{seat, accepted});
        for (Packet& p : missed)
            Deliver(seat, p);
        Log(Who(seat) + " reconnected; " + std::to_string(missed.size()) + " missed packets sent again");
        // If the returning player holds the turn, its clock restarts in full. Example: turnSeconds
        // 20 and clientSlackMs 500 give now + 20500. This also replaces the short delay BeginTurn
        // used once the away time had run out.
        if (m_phase == Phase::Playing && m_turn == seat && m_due == Due::Turn)
            m_dueAt = now + 1000LL * m_config.turnSeconds + m_config.clientSlackMs;
        return seat;
    }
    Log("reconnect of " + MakeHumanProfile(key, 0).logName + " with session code " + std::to_string(code)
        + " refused");
    return -1;
}

// Only a connected human is affected. Between rounds the seat is freed and announced at once.
// During a round (playing or finishing) the seat turns Away until now + awayGraceMs and keeps its
// cards; Advance frees it only once the table is back to Waiting.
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
}

void GameTable::FreeSeat(int seat, bool announce)
{
    SeatState& s = At(seat);
    // The key is copied first because resetting the seat clears the profile.
    const std::string key = s.profile.key;
    const bool human = IsHumanSeat(seat);
    Log(Who(seat) + " leaves the table");
    s = SeatState{};
    // The table is no longer full; the next entry that fills it starts the wait again.
    m_humansReadyAt.reset();
    // Human seats, including Away ones, are reported through TakeReleasedSeats.
    if (human)
        m_released.push_back(seat & 3);
    if (announce)
        SendAll(Msg::LeftTable(key));
}

// The notice goes out in GBK before any seat is freed, so every human still seated receives it. A
// running round is abandoned and human seats are freed without a leaving notice; computer seats
// stay. Levels, the next starter and the round count start over, but round numbers keep rising.
void GameTable::CloseTable(const std::string& noticeUtf8, int64_t now)
{
    Log("table closes: " + (noticeUtf8.empty() ? std::string("(no notice)") : noticeUtf8));
    SendAll(Msg::TableClosed(ToGbk(noticeUtf8)));
    if (m_phase != Phase::Waiting)
        AbandonRound(now);
    for (int seat = 0; seat < 4; ++seat)
        if (IsHumanSeat(seat))
            FreeSeat(seat, false);
    m_teamLevel = {LowestLevel, LowestLevel};
    m_levelRank = LowestLevel;
    m_nextStarter = -1;
    m_roundsSinceOpen = 0;
}

// ---------------------------------------------------------------- packets from humans

void GameTable::Receive(int seat, const Packet& p, int64_t now)
{
    // Away seats cannot send: their link is down until Reconnect restores it.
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
        // Request kind 1 means ready; otherwise the leave flag is checked.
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
    // Readiness counts only between rounds, and repeats are ignored; each new ready may start the
    // round.
    if (m_phase != Phase::Waiting || s.ready)
        return;
    s.ready = true;
    Log(Who(seat) + " is ready");
    SendAll(Msg::Ready(s.profile.key));
    TryStart(now);
}

void GameTable::Leave(int seat, int64_t now)
{
    // From Finishing, the results are paid at once. FinishRound returns to Waiting, so if the seat
    // is still human it falls through to the plain free below.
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
    // The four low bits minus the leaver's bit: the other seats are told that they stay.
    const uint8_t staying = static_cast<uint8_t>(15 & ~SeatBit(seat));
    for (int other = 0; other < 4; ++other)
        if (other != seat)
            Send(other, Msg::Departure(staying, DepartureLeftGame));
    AbandonRound(now);
    FreeSeat(seat, true);
}

void GameTable::PlayRequest(int seat, const Packet& p, int64_t now)
{
    // A play out of turn is charged to the current round's record while a round is playing or
    // finishing.
    if (m_phase != Phase::Playing || m_turn != seat) {
        Log(Who(seat) + " sent a play out of turn; ignored");
        // Between rounds there is no round to charge it to.
        if (m_phase != Phase::Waiting)
            ++Record().outOfTurn[static_cast<size_t>(seat & 3)];
        return;
    }
    SeatState& s = At(seat);
    const bool leading = m_current.type == PlayType::Illegal;
    // A pass is accepted only when following. A pass request on a lead matches neither branch and
    // ends in the forced turn below.
    if (p[Field::Request::Kind] == 1 && !leading) {
        Pass(seat, now, PlayedBy::Seat);
        return;
    }
    if (p[Field::Request::Kind] == 2) {
        // The count must be 1..MaxPlayCards and no more than the cards held. Each identifier must
        // match a card in the hand and name a slot not already used, so a repeated identifier is
        // refused. Once a check fails the loop stops; the failing slot is pushed but never read.
        const int n = p[Field::Request::Count];
        std::vector<int> slots;
        bool found = n >= 1 && n <= Rules::MaxPlayCards && n <= static_cast<int>(s.hand.size());
        for (int i = 0; found && i < n; ++i) {
            const int id = p[static_cast<size_t>(Field::Request::Cards + i)];
            const auto at = std::find_if(s.hand.begin(), s.hand.end(),
                                         [id](CardValue c) { return Rules::CardIdentifier(c) == id; });
            const int slot = static_cast<int>(at - s.hand.begin());
            found = at != s.hand.end() && std::find(slots.begin(), slots.end(), slot) == slots.end();
            slots.push_back(slot);
        }
        if (found) {
            // Sorting the slots puts the cards in hand order, as the sorted hand has them.
            std::sort(slots.begin(), slots.end());
            std::vector<CardValue> cards;
            for (int slot : slots)
                cards.push_back(s.hand[static_cast<size_t>(slot)]);
            const PlayType type = Rules::ClassifyPlay(cards, m_levelRank);
            if (type != PlayType::Illegal
                && (leading || Rules::BeatsPlay(cards, type, m_current, m_levelRank))) {
                // The table's own classification is what gets played; a different type named by
                // the client is only logged.
                if (Rules::PlayTypeFromCode(p[Field::Request::Type]) != type)
                    Log(Who(seat) + " named the play type " + std::to_string(p[Field::Request::Type]) + "; it is "
                        + PlayTypeName(type));
                PlayCards(seat, std::move(cards), type, now, PlayedBy::Seat);
                return;
            }
        }
    }
    // Every refused request, including a pass on a lead, costs the seat a time-out play, recorded
    // as a refusal.
    Log(Who(seat) + " sent a play the rules refuse; the table plays for the seat as on a time-out");
    ForcedTurn(seat, now, PlayedBy::Refusal);
}

// ---------------------------------------------------------------- rounds

void GameTable::TryStart(int64_t now)
{
    if (m_phase != Phase::Waiting)
        return;
    // Every seat must be a computer or a connected human and be ready; one empty or Away seat
    // holds the start.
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
    std::vector<CardValue> deck;
    for (int suit : {Rules::SuitDiamonds, Rules::SuitClubs, Rules::SuitHearts, Rules::SuitSpades})
        for (int rank = 3; rank <= Rules::RankTwo; ++rank)
            deck.push_back(Rules::MakeCard(rank, suit, ids[deck.size()]));
    deck.push_back(Rules::MakeCard(Rules::RankSmallJoker, Rules::SuitDiamonds, ids[deck.size()]));
    deck.push_back(Rules::MakeCard(Rules::RankBigJoker, Rules::SuitDiamonds, ids[deck.size()]));
    // The second shuffle sets the deal order; the first only set the identifiers.
    std::shuffle(deck.begin(), deck.end(), m_rng);

    // The first finisher of the last round starts. On the first round, or after the table closed,
    // a seat is drawn at random.
    const int starter = m_nextStarter >= 0 ? m_nextStarter : std::uniform_int_distribution<int>(0, 3)(m_rng);
    // The starter and the next player, one of each side, hold the two extra cards.
    const int longA = starter;
    const int longB = (starter + 1) & 3;

    m_rounds.push_back(RoundRecord{});
    while (m_rounds.size() > RoundsKept)
        m_rounds.pop_front();
    RoundRecord& record = Record();
    record.number = m_roundNumber;
    record.levelRank = m_levelRank;
    record.starter = starter;

    // Hands are cut one after another from the shuffled deck: two seats of 14 and two of 13 use
    // all 54 cards. Example: starter 3 gives 14 cards to seats 3 and 0 and 13 to seats 1 and 2.
    size_t next = 0;
    for (int seat = 0; seat < 4; ++seat) {
        SeatState& s = At(seat);
        const size_t count = (seat == longA || seat == longB) ? 14 : 13;
        s.hand.assign(deck.begin() + static_cast<std::ptrdiff_t>(next),
                      deck.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
        SortCards(s.hand, m_levelRank);
        s.place = 0;
        s.ready = false;
        // The record keeps the sorted hands as dealt, before any play removes cards.
        record.hands[static_cast<size_t>(seat)] = s.hand;
    }
    // An empty current play (type Illegal) marks the first turn as a lead.
    m_current = {};
    m_lastPlayer = -1;
    m_passes = 0;
    m_finished = 0;

    Log("round " + std::to_string(m_roundNumber) + ": level " + RankText(m_levelRank)
        + ", " + Who(starter) + " starts");
    for (int seat = 0; seat < 4; ++seat) {
        Log("  " + Who(seat) + " holds " + CardsText(At(seat).hand));
        if (!IsHumanSeat(seat))
            continue;
        Msg::DealInfo info;
        info.addresseeBit = SeatBit(seat);
        info.starter = starter;
        info.levelRank = m_levelRank;
        info.turnSeconds = m_config.turnSeconds;
        info.longSeatA = longA;
        info.longSeatB = longB;
        // Levels are by side: seats with the same parity share one entry in m_teamLevel.
        info.ourLevel = m_teamLevel[static_cast<size_t>(seat & 1)];
        info.theirLevel = m_teamLevel[static_cast<size_t>((seat + 1) & 1)];
        Send(seat, Msg::Deal(info, At(seat).hand));
    }
    // The opening turn is announced like a pass of the starter that leaves the lead to itself.
    SendAll(Msg::Play(starter, starter, TurnOpening, PlayType::Illegal, {}));
    // BeginTurn counts a human's first turns from the end of the deal window measured from this
    // time.
    m_dealtAt = now;
    BeginTurn(starter, now);
}

// The table has one due slot: scheduling anything replaces whatever was pending.
void GameTable::Schedule(Due due, int64_t at)
{
    m_due = due;
    m_dueAt = at;
}

void GameTable::BeginTurn(int seat, int64_t now)
{
    m_turn = seat;
    const SeatState& s = At(seat);
    if (s.kind == SeatKind::Bot && m_config.botLevel >= 2) {
        // The thought is keyed by seat, round and number of plays so BotTurn can tell whether it
        // still fits the turn. Its seed is drawn here, so the same seed serves whether the search
        // runs aside or later on the caller's thread.
        m_thought = Thought{};
        m_thought.seat = seat;
        m_thought.round = m_roundNumber;
        m_thought.plays = Record().plays.size();
        m_thought.seed = m_botRng();
        if (m_config.botThinkAside) {
            try {
                // If the thread cannot be started, the future stays invalid and BotTurn searches
                // inline.
                m_thought.cards = std::async(std::launch::async, ChooseSearchPlay, ViewOf(seat), BotBudget(),
                                             m_thought.seed, nullptr);
            } catch (const std::system_error&) {
                // No thread to be had: the turn thinks when it comes due instead.
            }
        }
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
        // Example: a deal at 10000 with dealSlackMs 3000 and a turn beginning at 10500 counts from
        // 13000; with turnSeconds 20 and clientSlackMs 500 it falls due at 33500.
        Schedule(Due::Turn, from + 1000LL * m_config.turnSeconds + m_config.clientSlackMs);
    }
}

void GameTable::Advance(int64_t now)
{
    // Away seats past their grace are freed only between rounds; during a round they are played
    // for instead.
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
        // The slot is cleared before the handler runs, so a handler that schedules the next due is
        // not lost. With botDelayMs 0 each computer turn schedules the next one at `now`, so at
        // most 256 run per call and the rest wait for the next call.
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
    // Guards against a turn due left over after the round ended or was abandoned.
    if (m_phase != Phase::Playing || m_turn < 0)
        return;
    if (At(m_turn).kind == SeatKind::Bot)
        BotTurn(m_turn, now);
    else {
        Log(Who(m_turn) + " let the clock run out");
        ForcedTurn(m_turn, now, PlayedBy::TimeOut);
    }
}

// The bot's view: its own hand, the level rank, the starter and every play of the newest round in
// order, passes included as plays with no cards.
SeatView GameTable::ViewOf(int seat) const
{
    SeatView view;
    view.seat = seat;
    view.hand = At(seat).hand;
    view.levelRank = m_levelRank;
    if (!m_rounds.empty()) {
        const RoundRecord& record = m_rounds.back();
        view.starter = record.starter;
        view.plays.reserve(record.plays.size());
        for (const PlayRecord& p : record.plays)
            view.plays.push_back(SeenPlay{p.seat, p.cards});
    }
    return view;
}

SearchBudget GameTable::BotBudget() const
{
    SearchBudget budget;
    budget.thinkMs = m_config.botThinkMs;
    // Thinking aside must be done when the delay is up; on the caller's thread the delay is
    // the caller's business.
    if (m_config.botThinkAside && m_config.botDelayMs > 0)
        budget.capMs = std::max(m_config.botDelayMs, 1);
    return budget;
}

void GameTable::BotTurn(int seat, int64_t now)
{
    const SeatState& s = At(seat);
    if (m_config.botLevel >= 2) {
        // Taking the thought out of the slot means it is used at most once.
        Thought thought = std::exchange(m_thought, Thought{});
        const bool begun =
            thought.seat == seat && thought.round == m_roundNumber && thought.plays == Record().plays.size();
        std::vector<CardValue> cards;
        // get() waits for the search running aside. Without a usable one the search runs here,
        // with the stored seed if the thought fits this turn, else a fresh one.
        if (begun && thought.cards.valid())
            cards = thought.cards.get();
        else
            cards = ChooseSearchPlay(ViewOf(seat), BotBudget(), begun ? thought.seed : m_botRng());
        const bool leading = m_current.type == PlayType::Illegal;
        const PlayType type = cards.empty() ? PlayType::Illegal : Rules::ClassifyPlay(cards, m_levelRank);
        const bool held = std::all_of(cards.begin(), cards.end(), [&](CardValue c) {
            return std::find(s.hand.begin(), s.hand.end(), c) != s.hand.end();
        });
        // The search's answer is checked like a human's request: a pass only when following, and
        // otherwise cards all held, of a known type, and beating the current play unless leading.
        const bool legal = cards.empty() ? !leading
                                         : held && type != PlayType::Illegal
                                               && (leading || Rules::BeatsPlay(cards, type, m_current, m_levelRank));
        if (legal) {
            if (cards.empty())
                Pass(seat, now, PlayedBy::Seat);
            else
                PlayCards(seat, std::move(cards), type, now, PlayedBy::Seat);
            return;
        }
        Log(Who(seat) + " thought of a play the rules refuse; the rule player takes the turn");
    }
    BotView view;
    view.hand = s.hand;
    view.current = &m_current;
    view.levelRank = m_levelRank;
    // The rule player's view: whether the play to beat is its partner's, how many cards that
    // player has left, and the fewest cards among opponents still playing (0 when none is).
    view.currentByPartner = m_current.type != PlayType::Illegal && m_lastPlayer == Partner(seat);
    view.currentPlayerCards = m_lastPlayer >= 0 ? static_cast<int>(At(m_lastPlayer).hand.size()) : 0;
    for (int other : {(seat + 1) & 3, (seat + 3) & 3})
        if (Active(other)) {
            const int n = static_cast<int>(At(other).hand.size());
            view.fewestOpponentCards = view.fewestOpponentCards == 0 ? n : std::min(view.fewestOpponentCards, n);
        }
    // The rule player's choice is classified and played without the checks above.
    std::vector<CardValue> cards = ChooseBotPlay(view);
    if (cards.empty())
        Pass(seat, now, PlayedBy::Seat);
    else {
        const PlayType type = Rules::ClassifyPlay(cards, m_levelRank);
        PlayCards(seat, std::move(cards), type, now, PlayedBy::Seat);
    }
}

void GameTable::ForcedTurn(int seat, int64_t now, PlayedBy by)
{
    const bool leading = m_current.type == PlayType::Illegal;
    // Whatever TimeoutPlay returns is played as a single.
    std::vector<CardValue> cards = TimeoutPlay(At(seat).hand, leading);
    // A lead with no cards cannot be played or passed, so the turn simply stays.
    if (cards.empty() && leading)
        return;  // an empty hand never has the turn
    if (cards.empty())
        Pass(seat, now, by);
    else
        PlayCards(seat, std::move(cards), PlayType::Single, now, by);
}

void GameTable::Pass(int seat, int64_t now, PlayedBy by)
{
    // With no play to beat, the pass is turned into a forced play; a seat's own pass is recorded
    // as a time-out.
    if (m_lastPlayer < 0) {
        // Nobody may pass a lead; the callers never ask for it.
        ForcedTurn(seat, now, by == PlayedBy::Seat ? PlayedBy::TimeOut : by);
        return;
    }
    Record().plays.push_back(
        PlayRecord{seat, false, PlayType::Illegal, {}, by != PlayedBy::Seat, by == PlayedBy::Refusal});
    ++m_passes;
    const bool lastActive = m_lastPlayer >= 0 && Active(m_lastPlayer);
    int active = 0;
    for (int i = 0; i < 4; ++i)
        active += Active(i) ? 1 : 0;
    // The trick ends once every active seat except the last player has passed; if the last player
    // has gone out, all active seats must pass. Example: four active seats need 3 passes; with the
    // last player out and three still active, also 3.
    if (m_passes >= active - (lastActive ? 1 : 0)) {
        // Everyone passed: the last player leads, or for one who has run out, the partner.
        int leader = m_lastPlayer;
        // The lead passes to the out player's partner if still active, else to the next active
        // seat after the out player.
        if (!lastActive)
            leader = Active(Partner(m_lastPlayer)) ? Partner(m_lastPlayer) : NextActive(m_lastPlayer);
        m_current = {};
        m_lastPlayer = -1;
        m_passes = 0;
        Log(Who(seat) + " passes; " + Who(leader) + " leads");
        SendAll(Msg::Play(seat, leader, TurnNewTrick, PlayType::Illegal, {}));
        BeginTurn(leader, now);
        return;
    }
    const int next = NextActive(seat);
    Log(Who(seat) + " passes");
    SendAll(Msg::Play(seat, next, TurnFollow, PlayType::Illegal, {}));
    BeginTurn(next, now);
}

void GameTable::PlayCards(int seat, std::vector<CardValue> cards, PlayType type, int64_t now, PlayedBy by)
{
    SeatState& s = At(seat);
    const bool lead = m_current.type == PlayType::Illegal;
    // Cards are removed by value; the distinct identifiers make each value match only one card.
    for (CardValue c : cards)
        s.hand.erase(std::remove(s.hand.begin(), s.hand.end(), c), s.hand.end());
    RoundRecord& record = Record();
    // `lead` was taken before SetCurrentPlay below, so it records whether this play opened the
    // trick.
    record.plays.push_back(PlayRecord{seat, lead, type, cards, by != PlayedBy::Seat, by == PlayedBy::Refusal});
    if (type == PlayType::Bomb) {
        ++record.bombs;
        BotSays({Partner(seat)}, ChatMoment::PartnerBomb, 0.5);
        BotSays({(seat + 1) & 3, (seat + 3) & 3}, ChatMoment::OpponentBomb, 0.25);
    }
    Rules::SetCurrentPlay(m_current, type, cards);
    m_lastPlayer = seat;
    m_passes = 0;

    std::string line = Who(seat) + (lead ? " leads " : " plays ") + PlayTypeName(type) + ": " + CardsText(cards);
    if (s.hand.empty()) {
        // Places go up from 1 in the order seats run out of cards.
        s.place = ++m_finished;
        record.finishOrder.push_back(seat);
        line += " and is out, " + Ordinal(s.place);
    }
    // The round ends as soon as both seats of one side have places; the other side's cards are
    // placed by FinishRound.
    const bool teamOut = (At(0).place && At(2).place) || (At(1).place && At(3).place);
    if (teamOut) {
        Log(line + "; the round is over");
        m_phase = Phase::Finishing;
        m_turn = -1;
        SendAll(Msg::Play(seat, seat, TurnRoundOver, type, cards));
        // Results wait for botDelayMs; a leave request in the meantime pays them at once.
        Schedule(Due::Results, now + m_config.botDelayMs);
        return;
    }
    const int next = NextActive(seat);
    Log(line);
    SendAll(Msg::Play(seat, next, TurnFollow, type, cards));
    BeginTurn(next, now);
}

void GameTable::FinishRound(int64_t now)
{
    RoundRecord& record = Record();
    // Places for those still holding cards: fewer cards first, then seat order.
    std::vector<int> rest;
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).place == 0)
            rest.push_back(seat);
    // The stable sort keeps seat order among seats holding equally many cards.
    std::stable_sort(rest.begin(), rest.end(),
                     [this](int a, int b) { return At(a).hand.size() < At(b).hand.size(); });
    for (int seat : rest)
        At(seat).place = ++m_finished;

    // The first finisher decides which side won.
    int first = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).place == 1)
            first = seat;
    const int winners = first & 1;
    const int partnerPlace = At(Partner(first)).place;
    // Partner second gives 3 levels, third gives 2, last gives 1.
    const int levels = partnerPlace == 2 ? 3 : partnerPlace == 3 ? 2 : 1;
    // Example: no bombs gives 1, one bomb 2, three bombs 6; with stake 100 and 2 levels, three
    // bombs make a total of 1200.
    const uint64_t multiplier = record.bombs == 0 ? 1 : 2ULL * static_cast<uint64_t>(record.bombs);
    const uint64_t total = uint64_t{m_config.stake} * static_cast<uint64_t>(levels) * multiplier;

    for (int seat = 0; seat < 4; ++seat) {
        SeatState& s = At(seat);
        SeatResult& r = record.results[static_cast<size_t>(seat)];
        r.place = s.place;
        r.win = (seat & 1) == winners;
        r.levelsGained = r.win ? levels : 0;
        r.total = total;
        r.remaining = s.hand;
        // Each winner gains the full total; each loser pays the total or all their coins if fewer,
        // so coins never go below zero. Points rise by 10 per level and fall by 5 per level,
        // stopping at zero.
        if (r.win) {
            r.final = total;
            s.profile.coins += total;
            s.profile.points += 10ULL * static_cast<uint64_t>(levels);
            ++s.profile.wins;
        } else {
            r.final = std::min(total, s.profile.coins);
            s.profile.coins -= r.final;
            s.profile.points -= std::min<uint64_t>(s.profile.points, 5ULL * static_cast<uint64_t>(levels));
            ++s.profile.losses;
        }
        r.playerLevel = PlayerLevel(s.profile.points);
        r.coinsAfter = s.profile.coins;
    }
    record.complete = true;

    m_teamLevel[static_cast<size_t>(winners)] += levels;
    // The winners add their levels; passing HighestLevel wins the game and resets both sides. The
    // next round is played at the winners' level, and the first finisher starts it.
    const bool gameWon = m_teamLevel[static_cast<size_t>(winners)] > HighestLevel;
    if (gameWon)
        m_teamLevel = {LowestLevel, LowestLevel};
    m_levelRank = m_teamLevel[static_cast<size_t>(winners)];
    m_nextStarter = first;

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
        // All four seats' results go to every human.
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
    m_turn = -1;
    ++m_roundsSinceOpen;
    // Hands, places and ready flags are cleared for the next wait; m_finished is reset only when a
    // round starts.
    for (SeatState& s : m_seats) {
        s.ready = false;
        s.hand.clear();
        s.place = 0;
    }

    // Seats short of the stake are emptied before any close and before the next readiness.
    SendAwayShortOfCoins();

    // After maxRounds rounds since the table opened, it closes with a notice; computer seats stay.
    if (m_config.maxRounds > 0 && m_roundsSinceOpen >= m_config.maxRounds)
        CloseTable("本桌已打完" + std::to_string(m_config.maxRounds) + "局，欢迎下次再来！", now);
    // Computer players become ready after three turn delays.
    Schedule(Due::BotsReady, now + 3LL * m_config.botDelayMs);
}

void GameTable::RouteChat(int seat, Packet p)
{
    // The line is from the seat whose link it came on, whatever the packet claims.
    p[Field::Seat] = SeatBit(seat);
    // The whisper byte goes to ChatRecipients; a line with no recipients is dropped.
    const uint8_t to = p[Field::Chat::Whisper];
    const std::vector<int> recipients = ChatRecipients(seat, to);
    if (recipients.empty()) {
        Log(Who(seat) + " addressed a chat line to seat bits " + std::to_string(to) + "; dropped");
        return;
    }
    // A negative addressee is logged as said to the table.
    const int addressee = SeatOfBit(to);
    Log(Who(seat) + (addressee < 0 ? " says: " : " to " + Who(addressee) + ": ") + ChatTextUtf8(p));
    for (int other : recipients)
        Send(other, p);
}

void GameTable::BotSays(const std::vector<int>& candidates, ChatMoment moment, double chance)
{
    // The chance is rolled before looking for computer seats, so every call draws from the chat
    // generator while chat is on.
    if (!m_config.botChat || std::uniform_real_distribution<double>(0, 1)(m_chatRng) >= chance)
        return;
    std::vector<int> bots;
    for (int seat : candidates)
        if (At(seat).kind == SeatKind::Bot)
            bots.push_back(seat & 3);
    if (bots.empty())
        return;
    // One of the computer seats among the candidates is picked at random to speak.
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
    // Every occupied seat is checked, computer or human.
    uint8_t shortMask = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (At(seat).kind != SeatKind::Empty && At(seat).profile.coins < m_config.stake)
            shortMask = static_cast<uint8_t>(shortMask | SeatBit(seat));
    if (!shortMask)
        return;
    // The departure names those who stay, as the four low bits minus the short seats.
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
    // Each computer seat that left is filled again; the profiles that just left are passed as
    // taken.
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

// Nothing is paid and no level moves: the record is not marked complete and the next starter is
// unchanged. The round state is cleared as in FinishRound, and computer players become ready after
// three turn delays.
void GameTable::AbandonRound(int64_t now)
{
    Log("round " + std::to_string(m_roundNumber) + " abandoned");
    LogTurnCounts();
    m_phase = Phase::Waiting;
    m_turn = -1;
    m_current = {};
    m_lastPlayer = -1;
    m_passes = 0;
    for (SeatState& s : m_seats) {
        s.ready = false;
        s.hand.clear();
        s.place = 0;
    }
    Schedule(Due::BotsReady, now + 3LL * m_config.botDelayMs);
}

void GameTable::BotsReady(int64_t now)
{
    // Stale once a round has started, for instance after every human became ready first.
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
    // Cleared first, so the deadline marks humans ready at most once per filling of the table.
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
