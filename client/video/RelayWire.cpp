/*
 * Turns relay messages into bytes and back: a 4-byte little-endian body length, then a body of one
 * type byte, the type's fixed fields, and an optional tail that is either a name (for a login,
 * followed by a zero byte and the password) or raw bytes. Encode builds the body first so its
 * length is known, then puts the length in front. Decode checks that the type is known and that
 * the body holds its fixed fields, then applies the tail rule for that type. Reader collects
 * incoming bytes behind a start cursor; Next takes whole messages off the front and marks the
 * stream bad for good at the first bad length or undecodable body.
 */
#include "video/RelayWire.h"

#include <algorithm>

namespace RelayWire {

namespace {

// Little-endian: 0x1234 is written as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to 32 bits before shifting, so p[3] << 24 is computed unsigned rather than
// in int.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

// The fixed fields of each type after the type byte; -1 for an unknown type.
int FixedSize(Type type)
{
    // These sizes must match the Encode and Decode switches: 2 is a slot (or LoginResult's state),
    // 4 is a slot plus a state, 6 is a slot plus the 32-bit mode.
    switch (type) {
    case Type::Login: case Type::Logout: return 0;
    case Type::Request: case Type::Close: case Type::Header: case Type::Frame: return 2;
    case Type::Mode: case Type::ModeArrived: return 6;
    case Type::Rate: case Type::UserState: return 4;
    case Type::LoginResult: return 2;
    case Type::HeaderArrived: case Type::FrameArrived: return 2;
    }
    // Reached for any byte outside the enum, since Decode casts whatever type byte arrives.
    return -1;
}

bool HasName(Type type)
{
    return type == Type::Login || type == Type::Request || type == Type::UserState;
}

bool HasBytes(Type type)
{
    return type == Type::Header || type == Type::Frame || type == Type::HeaderArrived || type == Type::FrameArrived;
}

}  // namespace

bool ValidName(const std::string& name)
{
    // The cast to uint8_t keeps bytes 0x80 and above (UTF-8) valid where a signed char would make
    // them negative; only bytes below 0x20 are refused.
    return !name.empty() && name.size() <= MaxName
           && std::none_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; });
}

std::vector<uint8_t> Encode(const Message& m)
{
    std::vector<uint8_t> body;
    body.push_back(static_cast<uint8_t>(m.type));
    switch (m.type) {
    case Type::Request: case Type::Close: case Type::Header: case Type::Frame:
    case Type::HeaderArrived: case Type::FrameArrived:
        Put16(body, m.slot);
        break;
    case Type::Mode: case Type::ModeArrived:
        Put16(body, m.slot);
        Put32(body, static_cast<uint32_t>(m.mode));
        break;
    case Type::Rate: case Type::UserState:
        Put16(body, m.slot);
        Put16(body, m.state);
        break;
    case Type::LoginResult:
        Put16(body, m.state);
        break;
    case Type::Login: case Type::Logout:
        break;
    }
    // The name has no length of its own: it runs to the end of the body, or for a login to the
    // zero byte.
    if (HasName(m.type))
        body.insert(body.end(), m.name.begin(), m.name.end());
    // A name holds no control characters, so a zero byte cannot be part of it.
    if (m.type == Type::Login && !m.password.empty()) {
        // An empty password writes no zero byte, so Decode finds no separator and leaves the
        // password empty.
        body.push_back(0);
        body.insert(body.end(), m.password.begin(), m.password.end());
    }
    if (HasBytes(m.type))
        body.insert(body.end(), m.bytes.begin(), m.bytes.end());
    std::vector<uint8_t> out;
    out.reserve(body.size() + 4);
    // The length counts the body only: Close on slot 5 has body 04 05 00 and head 03 00 00 00.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void Reader::Feed(const uint8_t* data, size_t size)
{
    // A bad reader stops collecting bytes; Next will return nothing from then on anyway.
    if (m_bad || size == 0)
        return;
    // Taken bytes are dropped before the buffer grows, so it never holds more than one
    // message in the making plus what has just arrived.
    if (m_start > 0 && m_start * 2 >= m_buffer.size()) {
        // Compaction runs once at least half the buffer is consumed: with 100 bytes and m_start
        // 60, the first 60 bytes are erased.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

uint32_t BodyLength(const uint8_t* head)
{
    return Get32(head);
}

std::optional<Message> Decode(const uint8_t* body, size_t length)
{
    // An empty body has no type byte to read.
    if (length == 0)
        return std::nullopt;
    Message m;
    m.type = static_cast<Type>(body[0]);
    const int fixed = FixedSize(m.type);
    // The body must hold the type byte and the fixed fields: Mode needs at least 7 bytes.
    if (fixed < 0 || length < 1u + static_cast<size_t>(fixed))
        return std::nullopt;
    const uint8_t* f = body + 1;
    switch (m.type) {
    case Type::Request: case Type::Close: case Type::Header: case Type::Frame:
    case Type::HeaderArrived: case Type::FrameArrived:
        m.slot = Get16(f);
        break;
    case Type::Mode: case Type::ModeArrived:
        m.slot = Get16(f);
        m.mode = static_cast<int32_t>(Get32(f + 2));
        break;
    case Type::Rate: case Type::UserState:
        m.slot = Get16(f);
        m.state = Get16(f + 2);
        break;
    case Type::LoginResult:
        m.state = Get16(f);
        break;
    case Type::Login: case Type::Logout:
        break;
    }
    const uint8_t* rest = f + fixed;
    const size_t restSize = length - 1 - static_cast<size_t>(fixed);
    if (HasName(m.type)) {
        m.name.assign(reinterpret_cast<const char*>(rest), restSize);
        // Only a login is split, at its first zero byte. In Request or UserState a zero byte stays
        // in the name, and ValidName then refuses it.
        if (const size_t end = m.name.find('\0'); m.type == Type::Login && end != std::string::npos) {
            m.password = m.name.substr(end + 1);
            m.name.resize(end);
        }
        // Names are checked only after the split, so a login with an empty name before the zero
        // byte is refused.
        if (!ValidName(m.name))
            return std::nullopt;
    } else if (HasBytes(m.type)) {
        m.bytes.assign(rest, rest + restSize);
    } else if (restSize != 0) {
        return std::nullopt;
    }
    return m;
}

std::optional<Message> Reader::Next()
{
    if (m_bad || Buffered() < HeadSize)
        return std::nullopt;
    const uint8_t* p = m_buffer.data() + m_start;
    const uint32_t length = BodyLength(p);
    // A zero or oversized length marks the stream bad before waiting for the body, so an announced
    // length above MaxBody is never buffered.
    if (length == 0 || length > MaxBody) {
        m_bad = true;
        return std::nullopt;
    }
    // An incomplete body consumes nothing; a later Feed completes it and the next call takes it.
    if (Buffered() - HeadSize < length)
        return std::nullopt;
    std::optional<Message> m = Decode(p + HeadSize, length);
    if (!m) {
        m_bad = true;
        return std::nullopt;
    }
    m_start += HeadSize + length;
    // Once everything is consumed the buffer is emptied, which costs nothing to erase.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return m;
}

}  // namespace RelayWire
