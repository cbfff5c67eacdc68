/*
 * Builds the packets a scripted load player sends and keeps one seat's view of its table from the
 * packets it receives. Receive dispatches on the command byte: it keeps the session code, gathers
 * seat keys, takes the deal, follows plays, and returns what the caller should send next. Play
 * asks the rule player for a move from the tracked hand, trick and card counts, then records what
 * it sent. When the table echoes that turn, OnPlay counts it as answered, refused or timed out.
 * Ready and Play stamp the last session code seen, so they are only meaningful after packets have
 * arrived.
 */
#include "programs/quellor-load/LoadSeat.h"

#include <algorithm>
#include <span>

#include "players/RulePlayer.h"
#include "rules/Cards.h"
#include "rules/Classify.h"
#include "wire/Commands.h"
#include "wire/Fields.h"

namespace Load {

namespace {

// Copies at most width bytes with no terminator, so longer text is cut and shorter text leaves the
// rest of the field as NewPacket made it.
void PutText(Packet& p, int at, int width, const std::string& text)
{
    const size_t n = std::min(text.size(), static_cast<size_t>(width));
    std::copy_n(text.begin(), n, p.begin() + at);
}

// Reads little-endian 32-bit cards four bytes apart, stopping early rather than reading past the
// end of the packet.
std::vector<CardValue> CardsAt(const Packet& p, int at, int count)
{
    std::vector<CardValue> cards;
    for (int i = 0; i < count && at + 4 * i + 4 <= PacketSize; ++i)
        cards.push_back(Wire::ReadLE32(p, at + 4 * i));
    return cards;
}

// Sorting makes the same cards compare equal in any order, which OnPlay relies on when it matches
// the echoed play against m_sentCards.
std::vector<int> Identifiers(std::span<const CardValue> cards)
{
    std::vector<int> ids;
    for (CardValue c : cards)
        ids.push_back(Rules::CardIdentifier(c));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Seat number of a seat byte; only the low four bits carry it.
int SeatOf(uint8_t bits)
{
    // The final mask keeps the result in 0..3, so it can always index the four-seat arrays.
    return Rules::BitIndex(bits & 15) & 3;
}

}  // namespace

Packet EntryRequest(const std::string& key, const std::string& password)
{
    Packet p = Wire::NewPacket(Command::Entry);
    PutText(p, Field::EntryRequest::Key, Field::EntryRequest::KeyWidth, key);
    PutText(p, Field::EntryRequest::Password, Field::EntryRequest::PasswordWidth, password);
    return p;
}

Packet ChatLine(const std::string& text)
{
    Packet p = Wire::NewPacket(Command::Chat);
    PutText(p, Field::Chat::Text, Field::Chat::TextLast - Field::Chat::Text + 1, text);
    return p;
}

LoadSeat::Next LoadSeat::Receive(const Packet& p)
{
    const uint8_t command = p[Wire::CommandByte];
    // Every other command carries the session code; keeping the latest one lets Stamp echo it
    // back.
    if (command != Command::ReconnectResult) {
        m_code[0] = p[Wire::SessionCodeByte];
        m_code[1] = p[Wire::SessionCodeByte + 1];
    }
    // Cleared on every packet, so it reports only whether this packet took the seat's turn.
    m_turnGone = false;
    switch (command) {
    case Command::Entry:
        // Only outcome 1 counts as accepted; any other value is a refusal.
        m_entered = p[Field::EntryResult::Outcome] == 1;
        m_entryRefused = !m_entered;
        return Next::Nothing;
    case Command::SeatInfo: {
        // Byte 6 names the addressee, the seat value the seat the message is about.
        const int bits = p[Field::Seat] & 15;
        const int about = p[Field::SeatInfo::SeatValue] & 15;
        // A seat message with no addressee or no subject seat is ignored.
        if (bits == 0 || about == 0)
            return Next::Nothing;
        m_ownBit = bits;
        const int n = Wire::FieldLength(p, Field::SeatInfo::Key, Field::SeatInfo::KeyWidth);
        keys[static_cast<size_t>(SeatOf(static_cast<uint8_t>(about)))] =
            std::string(reinterpret_cast<const char*>(p.data()) + Field::SeatInfo::Key, static_cast<size_t>(n));
        const bool full = std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return !k.empty(); });
        // Ready goes out once, when all four keys are known and more rounds remain.
        if (full && !m_readySent && !Done()) {
            m_readySent = true;
            return Next::Ready;
        }
        return Next::Nothing;
    }
    case Command::Deal:
        Deal(p);
        return Next::Nothing;
    case Command::Play:
        return OnPlay(p);
    case Command::RoundResult:
        // One result arrives per seat: for example, the first three return Nothing, and the fourth
        // resets the counter and counts the round.
        if (++m_resultsThisRound < 4)
            return Next::Nothing;
        m_resultsThisRound = 0;
        m_turnDue = false;
        ++m_roundsComplete;
        return Done() ? Next::Nothing : Next::Ready;
    case Command::TableClosed:
        m_closed = true;
        m_turnDue = false;
        return Next::Nothing;
    default:
        return Next::Nothing;
    }
}

void LoadSeat::Deal(const Packet& p)
{
    m_levelRank = p[Field::Deal::LevelRank];
    m_resultsThisRound = 0;
    m_turnDue = false;
    m_sentCards.clear();
    m_current = {};
    m_currentSeat = -1;
    for (int seat = 0; seat < 4; ++seat) {
        const int bit = 1 << seat;
        m_held[static_cast<size_t>(seat)] =
            (p[Field::Deal::LongSeatA] == bit || p[Field::Deal::LongSeatB] == bit) ? 14 : 13;
    }
    const int own = SeatOf(static_cast<uint8_t>(m_ownBit));
    std::vector<HandEntry> entries;
    for (CardValue c : CardsAt(p, Field::Deal::Cards, m_held[static_cast<size_t>(own)]))
        entries.push_back(HandEntry{c, 0});
    Rules::SortHand(entries, static_cast<int>(entries.size()), m_levelRank);
    m_hand.clear();
    for (const HandEntry& e : entries)
        m_hand.push_back(e.value);
}

LoadSeat::Next LoadSeat::OnPlay(const Packet& p)
{
    const int seat = SeatOf(p[Field::Seat]);
    const int state = p[Field::Play::TurnState];
    // Capped at 27 cards, the same cap Play uses when it builds a request.
    const int n = std::min<int>(p[Field::Play::Count], 27);
    const std::vector<CardValue> cards = CardsAt(p, Field::Play::Cards, n);
    if (Field::Play::StartsNewTrick(state)) {
        m_current = {};
        m_currentSeat = -1;
    }
    if (n > 0) {
        int& held = m_held[static_cast<size_t>(seat)];
        // The held count never goes below zero.
        held = std::max(0, held - n);
        // Cards in a play that starts a new trick reduce the count but do not become the play to
        // beat.
        if (!Field::Play::StartsNewTrick(state)) {
            Rules::SetCurrentPlay(m_current, Rules::PlayTypeFromCode(p[Field::Play::Type]), cards);
            m_currentSeat = seat;
        }
    }
    // Whoever chose this seat's turn, the echo removes those cards from the tracked hand.
    if ((p[Field::Seat] & 15) == m_ownBit && m_ownBit != 0) {
        // The table confirms the seat's own turn, whoever chose it.
        for (CardValue c : cards)
            m_hand.erase(std::remove(m_hand.begin(), m_hand.end(), c), m_hand.end());
        // A turn still due means Play was never sent, so the table played on the seat's behalf.
        if (m_turnDue) {
            ++turnsTimedOut;
            m_turnGone = true;
        } else if (!m_sentCards.empty()) {
            // An answer to what was sent; a pass sent is answered by a pass.
            const bool passSent = m_sentCards.front() < 0;
            if (passSent ? n == 0 : Identifiers(cards) == m_sentCards)
                ++turnsAnswered;
            else
                ++turnsRefused;
        }
        m_sentCards.clear();
        m_turnDue = false;
    }
    // A turn is offered only while the round is still in play.
    if (p[Field::Play::Next] == m_ownBit && m_ownBit != 0 && state < Field::Play::TurnRoundOver) {
        m_turnDue = true;
        return Next::Turn;
    }
    return Next::Nothing;
}

void LoadSeat::Stamp(Packet& p) const
{
    p[Wire::SessionCodeByte] = m_code[0];
    p[Wire::SessionCodeByte + 1] = m_code[1];
}

Packet LoadSeat::Ready() const
{
    Packet p = Wire::NewPacket(Command::Departure);
    p[Field::Seat] = static_cast<uint8_t>(m_ownBit);
    p[Field::Request::Kind] = 1;
    Stamp(p);
    return p;
}

Packet LoadSeat::Play()
{
    const int own = SeatOf(static_cast<uint8_t>(m_ownBit));
    Players::RuleView view;
    view.hand = m_hand;
    view.current = &m_current;
    view.levelRank = m_levelRank;
    // The partner sits two places on; for example, own seat 1 has partner 3.
    view.currentByPartner = m_currentSeat >= 0 && m_currentSeat == ((own + 2) & 3);
    view.currentPlayerCards = m_currentSeat >= 0 ? m_held[static_cast<size_t>(m_currentSeat)] : 0;
    // The opponents sit one and three places on. Zero means no count yet, so a seat with no cards
    // left never becomes the fewest.
    for (int other : {(own + 1) & 3, (own + 3) & 3}) {
        const int held = m_held[static_cast<size_t>(other)];
        if (held > 0)
            view.fewestOpponentCards = view.fewestOpponentCards == 0 ? held : std::min(view.fewestOpponentCards, held);
    }
    const std::vector<CardValue> cards = Players::ChooseRulePlay(view);

    Packet p = Wire::NewPacket(Command::PlayRequest);
    p[Field::Seat] = static_cast<uint8_t>(m_ownBit);
    if (cards.empty()) {
        p[Field::Request::Kind] = 1;
        // -1 marks a pass; OnPlay checks the sign of the first element.
        m_sentCards = {-1};  // a pass
    } else {
        p[Field::Request::Kind] = 2;
        // At most 27 card bytes fit the request.
        const size_t count = std::min<size_t>(cards.size(), 27);
        p[Field::Request::Count] = static_cast<uint8_t>(count);
        p[Field::Request::Type] = static_cast<uint8_t>(Rules::PlayTypeCode(Rules::ClassifyPlay(cards, m_levelRank)));
        for (size_t i = 0; i < count; ++i)
            p[static_cast<size_t>(Field::Request::Cards) + i] = static_cast<uint8_t>(Rules::CardIdentifier(cards[i]));
        m_sentCards = Identifiers(cards);
    }
    m_turnDue = false;
    ++turnsSent;
    Stamp(p);
    return p;
}

}  // namespace Load
