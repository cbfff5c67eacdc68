/*
 * Builds each outgoing table packet from Wire::NewPacket by writing fields at the offsets named in
 * Field, and turns cards and play types into text for the log. The helpers Put, WriteU64,
 * WriteU32BigEndian and WriteText drop any byte outside the packet. The builders also index p
 * directly with field constants. Card lists are cut to 14, and each card takes four bytes.
 */
#include "table/Messages.h"

#include <algorithm>
#include <array>

#include "rules/Cards.h"
#include "wire/Commands.h"
#include "wire/Fields.h"

namespace Server {

namespace Msg {

namespace {

// A byte whose offset falls outside 0..PacketSize-1 is silently dropped, so a field running past
// the end is cut short and does not overrun.
void Put(Packet& p, int at, uint8_t value)
{
    if (at >= 0 && at < PacketSize)
        p[static_cast<size_t>(at)] = value;
}

}  // namespace

void WriteU64(Packet& p, int at, uint64_t value)
{
    // Least significant byte first: byte i holds bits 8i..8i+7, so 0x0102 writes 02 01 followed by
    // six zero bytes.
    for (int i = 0; i < 8; ++i)
        Put(p, at + i, static_cast<uint8_t>(value >> (8 * i)));
}

void WriteU32BigEndian(Packet& p, int at, uint32_t value)
{
    // Most significant byte first: 0x01020304 writes 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        Put(p, at + i, static_cast<uint8_t>(value >> (8 * (3 - i))));
}

void WriteText(Packet& p, int at, int width, const std::string& bytes)
{
    int n = 0;
    const int size = static_cast<int>(bytes.size());
    // Advances over whole characters, where a byte of 0x80 or more starts a two-byte one. Take two
    // two-byte characters and then one ASCII byte: width 5 takes all five bytes, width 4 stops at
    // 4, and width 3 stops at 2. A lead byte that is the last byte of the text is also left out.
    while (n < size) {
        const int step = static_cast<uint8_t>(bytes[static_cast<size_t>(n)]) >= 0x80 ? 2 : 1;
        if (n + step > width || n + step > size)
            break;
        n += step;
    }
    for (int i = 0; i < n; ++i)
        Put(p, at + i, static_cast<uint8_t>(bytes[static_cast<size_t>(i)]));
}

Packet EntryResult(uint8_t outcome, uint8_t timeoutLimit, const std::string& webAddress, uint8_t seatBit)
{
    using namespace Field::EntryResult;
    Packet p = Wire::NewPacket(Command::Entry);
    p[Field::Seat] = seatBit;
    p[TimeoutLimit] = timeoutLimit;
    p[Outcome] = outcome;
    // The web address is cut at WebAddressWidth bytes with no regard for character boundaries,
    // unlike WriteText.
    const size_t n = std::min<size_t>(webAddress.size(), WebAddressWidth);
    for (size_t i = 0; i < n; ++i)
        p[WebAddress + i] = static_cast<uint8_t>(webAddress[i]);
    return p;
}

Packet SeatInfo(uint8_t addresseeBit, int seat, const PlayerProfile& player, bool ready)
{
    using namespace Field::SeatInfo;
    Packet p = Wire::NewPacket(Command::SeatInfo);
    p[Field::Seat] = addresseeBit;
    WriteText(p, Nickname, NicknameWidth, player.nickname);
    WriteText(p, Face, FaceWidth, player.face);
    p[Sex] = player.sex;
    WriteText(p, Area, AreaWidth, player.area);
    WriteU64(p, Points, player.points);
    WriteU64(p, Credit, player.credit);
    WriteU64(p, Coins, player.coins);
    WriteText(p, LevelName, LevelNameWidth, LevelNameGbk(PlayerLevel(player.points)));
    Wire::WriteLE32(p, Logins, player.logins);
    Wire::WriteLE32(p, Disconnects, player.disconnects);
    Wire::WriteLE32(p, Wins, player.wins);
    Wire::WriteLE32(p, Losses, player.losses);
    WriteText(p, Key, KeyWidth, player.key);
    WriteText(p, Title, TitleWidth, player.title);
    p[IsReady] = ready ? 1 : 0;
    WriteText(p, VoiceSet, VoiceSetWidth, "27");
    // The voice id follows the seat: seats 0..3 give "10", "20", "30" and "40".
    WriteText(p, VoiceId, VoiceIdWidth, std::to_string(10 * (1 + (seat & 3))));
    WriteU64(p, SeatValue, SeatBit(seat));
    return p;
}

Packet Ready(const std::string& key)
{
    Packet p = Wire::NewPacket(Command::Ready);
    p[Field::Ready::IsReady] = 1;
    WriteText(p, Field::Ready::Key, Field::Ready::KeyWidth, key);
    return p;
}

Packet Deal(const DealInfo& info, std::span<const CardValue> hand)
{
    using namespace Field::Deal;
    Packet p = Wire::NewPacket(Command::Deal);
    p[Field::Seat] = info.addresseeBit;
    p[Starter] = SeatBit(info.starter);
    p[LevelRank] = static_cast<uint8_t>(info.levelRank);
    p[TurnSeconds] = static_cast<uint8_t>(std::clamp(info.turnSeconds, 0, 255));
    // The two long seats go out lower seat first, in whatever order DealInfo holds them.
    const int a = std::min(info.longSeatA, info.longSeatB);
    const int b = std::max(info.longSeatA, info.longSeatB);
    p[LongSeatA] = SeatBit(a);
    p[LongSeatB] = SeatBit(b);
    p[OurLevel] = static_cast<uint8_t>(info.ourLevel);
    p[TheirLevel] = static_cast<uint8_t>(info.theirLevel);
    // At most 14 cards are written, four bytes each from Cards, through Wire::WriteLE32.
    const size_t n = std::min<size_t>(hand.size(), 14);
    for (size_t k = 0; k < n; ++k)
        Wire::WriteLE32(p, static_cast<int>(Cards + 4 * k), hand[k]);
    return p;
}

Packet Play(int seat, int nextSeat, uint8_t turnState, Rules::PlayType type, std::span<const CardValue> cards)
{
    using namespace Field::Play;
    Packet p = Wire::NewPacket(Command::Play);
    p[Field::Seat] = SeatBit(seat);
    p[Next] = SeatBit(nextSeat);
    p[TurnState] = turnState;
    const size_t n = std::min<size_t>(cards.size(), 14);
    p[Count] = static_cast<uint8_t>(n);
    // A pass with no cards carries type 0, whatever type is given.
    p[Type] = n == 0 ? 0 : static_cast<uint8_t>(Rules::PlayTypeCode(type));
    for (size_t i = 0; i < n; ++i)
        Wire::WriteLE32(p, static_cast<int>(Cards + 4 * i), cards[i]);
    return p;
}

Packet Result(const ResultInfo& info)
{
    using namespace Field::Result;
    Packet p = Wire::NewPacket(Command::RoundResult);
    p[Field::Seat] = SeatBit(info.seat);
    WriteU32BigEndian(p, RoomFigure, info.roomFigure);
    // No second score line: the final score is shown on its own line already.
    p[SecondLine] = 1;
    p[Currency] = 1;  // coins
    // Levels gained are sent only on a win (outcome 1); any other outcome sends zero.
    p[LevelsGained] = static_cast<uint8_t>(info.outcome == 1 ? info.levelsGained : 0);
    const size_t n = std::min<size_t>(info.remaining.size(), 14);
    p[Remaining] = static_cast<uint8_t>(n);
    // Each remaining card takes four bytes: its suit bit, then its rank. The other two bytes stay
    // zero from the fresh packet.
    for (size_t j = 0; j < n; ++j) {
        p[RemainingCards + 4 * j] = static_cast<uint8_t>(Rules::CardSuitBit(info.remaining[j]));
        p[RemainingCards + 1 + 4 * j] = static_cast<uint8_t>(Rules::CardRank(info.remaining[j]));
    }
    p[Place] = static_cast<uint8_t>(info.place);
    p[Outcome] = info.outcome;
    WriteU64(p, Total, info.total);
    WriteU64(p, Final, info.final);
    // The player level is clamped into 1..MaxPlayerLevel before narrowing to a byte.
    p[Field::Result::PlayerLevel] = static_cast<uint8_t>(std::clamp(info.playerLevel, 1, MaxPlayerLevel));
    return p;
}

Packet Departure(uint8_t stayingMask, uint8_t reason)
{
    Packet p = Wire::NewPacket(Command::Departure);
    // Only the low four bits, one per seat, are kept from the staying mask.
    p[Field::Seat] = stayingMask & 15;
    p[Field::Departure::Reason] = reason;
    return p;
}

Packet LeftTable(const std::string& key)
{
    Packet p = Wire::NewPacket(Command::PlayerLeft);
    WriteText(p, Field::PlayerLeft::Key, Field::PlayerLeft::KeyWidth, key);
    return p;
}

Packet TableClosed(const std::string& noticeGbk)
{
    Packet p = Wire::NewPacket(Command::TableClosed);
    WriteText(p, Field::TableClosed::Notice, Field::TableClosed::NoticeWidth, noticeGbk);
    return p;
}

Packet ReconnectResult(bool accepted)
{
    Packet p = Wire::NewPacket(Command::ReconnectResult);
    p[Field::ReconnectResult::Outcome] = accepted ? 1 : 0;
    return p;
}

}  // namespace Msg

std::string RankText(int rank)
{
    static constexpr std::array<const char*, 7> High{"J", "Q", "K", "A", "2", "小王", "大王"};
    // Ranks 3..10 show their number, and RankJack..RankBigJoker index High in order from "J".
    // Anything else shows "?".
    if (rank >= 3 && rank <= 10)
        return std::to_string(rank);
    if (rank >= Rules::RankJack && rank <= Rules::RankBigJoker)
        return High[static_cast<size_t>(rank - Rules::RankJack)];
    return "?";
}

std::string CardText(CardValue card)
{
    const int rank = Rules::CardRank(card);
    // Jokers carry no suit mark.
    if (rank == Rules::RankSmallJoker || rank == Rules::RankBigJoker)
        return RankText(rank);
    static constexpr std::array<const char*, 4> Suits{"♦", "♣", "♥", "♠"};
    // The suit index is masked to 0..3, so it always falls within Suits.
    return Suits[static_cast<size_t>(Rules::SuitIndex(card) & 3)] + RankText(rank);
}

std::string CardsText(std::span<const CardValue> cards)
{
    std::string text;
    // Cards are joined by single spaces; an empty span gives an empty string.
    for (CardValue c : cards) {
        if (!text.empty())
            text += ' ';
        text += CardText(c);
    }
    return text;
}

const char* PlayTypeName(Rules::PlayType type)
{
    switch (type) {
    case Rules::PlayType::Single: return "single";
    case Rules::PlayType::Pair: return "pair";
    case Rules::PlayType::Straight: return "straight";
    case Rules::PlayType::PairRun: return "run of pairs";
    case Rules::PlayType::Bomb: return "bomb";
    case Rules::PlayType::TripleWithSingle: return "triple with single";
    case Rules::PlayType::TripleWithPair: return "triple with pair";
    case Rules::PlayType::Triple: return "triple";
    case Rules::PlayType::TripleRun: return "run of triples";
    // Any value not listed above reads "illegal".
    default: return "illegal";
    }
}

}  // namespace Server
