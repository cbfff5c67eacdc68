#pragma once
// One scripted player of the load tool without a socket: it is fed the packets its link
// receives, keeps what it needs of the table (its seat, its hand, the play to beat, the cards
// each seat holds) and says what to send: a ready once the table is full and after each round
// until the rounds asked are played, and at its turn a play the rule player chooses. It also
// counts what the table did with its turns.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/CardTypes.h"
#include "rules/Compare.h"
#include "wire/Packet.h"

namespace Load {

// The entry request of a key and its password; both are cut to their fields' widths.
Packet EntryRequest(const std::string& key, const std::string& password);
// A chat line to everyone at the table.
Packet ChatLine(const std::string& text);

class LoadSeat {
public:
    explicit LoadSeat(int rounds) : m_roundsWanted(rounds) {}

    enum class Next {
        Nothing,
        Ready,  // send Ready() now
        Turn,   // the seat is to play: send Play() when the pace allows
    };
    // A packet the server sent. Later packets of the server may make a turn not yet played moot
    // (the table played it on time-out): the next call says so by TurnGone().
    Next Receive(const Packet& p);

    // The ready request, with the last session code.
    Packet Ready() const;
    // The play for the turn now due, as the rule player chooses it from the hand and the play to
    // beat; marks the turn as sent.
    Packet Play();

    bool Seated() const { return m_ownBit != 0; }
    bool TurnDue() const { return m_turnDue; }
    // The last turn due was played by the table before the seat sent its play.
    bool TurnGone() const { return m_turnGone; }
    int RoundsComplete() const { return m_roundsComplete; }
    bool Done() const { return m_roundsComplete >= m_roundsWanted; }
    bool Refused() const { return m_entryRefused; }
    bool Entered() const { return m_entered; }
    bool Closed() const { return m_closed; }

    // What became of the seat's turns.
    int turnsSent = 0;      // plays and passes sent
    int turnsAnswered = 0;  // sent and answered with the same cards
    int turnsTimedOut = 0;  // the table played before the seat's play was sent
    int turnsRefused = 0;   // answered with other cards than those sent
    // The keys of the table's four seats by seat number, as the seat messages gave them.
    std::array<std::string, 4> keys;

private:
    void Deal(const Packet& p);
    Next OnPlay(const Packet& p);
    void Stamp(Packet& p) const;

    int m_roundsWanted;
    int m_roundsComplete = 0;
    int m_resultsThisRound = 0;
    bool m_readySent = false;
    bool m_entered = false;
    bool m_entryRefused = false;
    bool m_closed = false;
    uint8_t m_code[2] = {0, 0};
    int m_ownBit = 0;
    int m_levelRank = 3;
    std::vector<CardValue> m_hand;  // in hand order
    std::array<int, 4> m_held{};    // cards held by each seat number
    Rules::CurrentPlayRecord m_current{};
    int m_currentSeat = -1;         // who made the play to beat
    bool m_turnDue = false;
    bool m_turnGone = false;
    std::vector<int> m_sentCards;   // identifiers of the play in flight, sorted
};

}  // namespace Load
