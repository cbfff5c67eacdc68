#pragma once
// The relay target's input: a flag byte, then steps, each a header byte naming one of eight
// places a link is in, what happens to it and a small argument, followed by what the step
// takes. Shared with the seed writer, which writes such steps.
#include <cstdint>

namespace RelayInput {

// The flag byte.
inline constexpr uint8_t WithAccounts = 1;  // two keys with their passwords may log in
inline constexpr uint8_t ChecksAside = 2;   // password checks end when a Finish step says

// What a step does, and what follows its header.
enum Step : uint8_t {
    Open,     // the argument picks one of four addresses
    Bytes,    // a length byte, then that many bytes
    Message,  // a selector byte (Kind, name, wrong password, slot), a length byte, that many bytes
    Lost,     // the remote end closed
    Time,     // a byte: so many tenths of a second pass (its low 6 bits)
    Reading,  // the component stops reading what the relay writes, or starts again
    Finish,   // the argument: a FinishWhat
    Again,    // a count byte: the place's last Message so many times more (its low 5 bits)
};

inline constexpr uint8_t MostTicks = 63;
inline constexpr uint8_t MostAgain = 31;

enum FinishWhat : uint8_t { OldestCheck, NewestCheck, Sweep, HostedPicture };

// Bits 0-2 of a Message step's selector: the message a component sends.
enum class Kind : uint8_t { Login, Logout, Request, Close, Header, Mode, Frame, Rate };
// Bits 3-4: the name (of the login, or of the peer asked for); bit 5: a wrong password; bits
// 6-7: the slot. The bytes are a picture's or header's bytes, a mode's value, a rate's state.
inline constexpr const char* Names[] = {"alice", "bob", "carol", "cpu1"};
inline constexpr const char* Passwords[] = {"alice-pw", "bob-pw", "carol-pw", ""};
inline constexpr int BookKeys = 2;  // the names the accounts book holds, the first ones
inline constexpr uint8_t WrongPassword = 0x20;

constexpr uint8_t Header(int place, Step step, int argument = 0)
{
    return static_cast<uint8_t>((place & 7) | step << 3 | (argument & 3) << 6);
}

constexpr uint8_t Selector(Kind kind, int name = 0, int slot = 0, uint8_t more = 0)
{
    return static_cast<uint8_t>(static_cast<uint8_t>(kind) | (name & 3) << 3 | more | (slot & 3) << 6);
}

}  // namespace RelayInput
