#include "store/Checks.h"

#include <QStringDecoder>

#include <cctype>

#include "wire/Fields.h"
#include "wire/Gbk.h"

namespace Store::Checks {

namespace {

bool Printable(const std::string& text)
{
    for (char c : text)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

// The text when the bytes are valid UTF-8 without control characters; otherwise the reason.
bool DecodeUtf8(const std::string& utf8, QString& text, std::string& why)
{
    // A leading byte-order mark is kept as a character, so that it is refused like any other
    // invisible one rather than dropped from what is checked but not from what is stored.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    if (decoder.hasError()) {
        why = "is not valid UTF-8";
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xFEFF) {
            why = "holds a control character";
            return false;
        }
    }
    return true;
}

// GBK bytes of text that the wire reads back as the same characters: a byte of 128 or more
// always leads a two-byte character there, so a character GBK writes as one such byte (the
// euro sign) would be read wrong. Empty `why` when every character fits; `twoByteOnly` for
// fields the client reads two bytes at a time.
QByteArray ToWireGbk(const QString& text, bool twoByteOnly, std::string& why)
{
    QByteArray out;
    for (QChar unit : text) {
        const QByteArray bytes = Gbk::EncodeUnit(unit);
        const bool unknown = bytes == "?" && unit != QLatin1Char('?');
        const bool misread = bytes.size() == 1 && static_cast<uint8_t>(bytes[0]) >= 0x80;
        if (unknown || misread) {
            why = "holds a character the game's code page (GBK) cannot carry";
            return {};
        }
        if (twoByteOnly && bytes.size() != 2) {
            why = "may hold only Chinese (two-byte) characters";
            return {};
        }
        out += bytes;
    }
    return out;
}

std::string WireText(const char* what, const std::string& utf8, int width, bool twoByteOnly, bool mayBeEmpty)
{
    QString text;
    std::string why;
    if (!DecodeUtf8(utf8, text, why))
        return std::string(what) + " " + why;
    if (text.isEmpty())
        return mayBeEmpty ? std::string() : std::string(what) + " is empty";
    const QByteArray gbk = ToWireGbk(text, twoByteOnly, why);
    if (!why.empty())
        return std::string(what) + " " + why;
    if (gbk.size() > width)
        return std::string(what) + " is longer than " + std::to_string(width) + " bytes in GBK";
    return {};
}

}  // namespace

std::string Key(const std::string& key)
{
    if (key.empty() || key.size() > 16 || !Printable(key))
        return "a key is 1 to 16 printable characters without spaces";
    return {};
}

std::string Nickname(const std::string& utf8)
{
    if (utf8.size() > 256)
        return "the nickname is too long";
    return WireText("the nickname", utf8, Field::SeatInfo::NicknameWidth, false, false);
}

std::string Face(const std::string& face)
{
    const bool shape = (face.size() == 2 || face.size() == 3) && (face[0] == 'm' || face[0] == 'w') &&
                       std::isdigit(static_cast<unsigned char>(face[1])) &&
                       (face.size() == 2 || std::isdigit(static_cast<unsigned char>(face[2])));
    return shape ? std::string() : "a face is m or w and one or two digits";
}

std::string Area(const std::string& utf8)
{
    if (utf8.size() > 256)
        return "the area is too long";
    return WireText("the area", utf8, Field::SeatInfo::AreaWidth, true, true);
}

std::string Title(const std::string& utf8)
{
    if (utf8.size() > 256)
        return "the title is too long";
    return WireText("the title", utf8, Field::SeatInfo::TitleWidth, true, true);
}

std::string Name(const std::string& what, const std::string& name)
{
    if (name.empty() || name.size() > 64 || !Printable(name))
        return what + " is 1 to 64 printable characters without spaces";
    return {};
}

std::string TableName(const std::string& utf8)
{
    if (utf8.size() > 64)
        return "the table name is longer than 64 bytes";
    QString text;
    std::string why;
    return DecodeUtf8(utf8, text, why) ? std::string() : "the table name " + why;
}

std::string Amount(const std::string& what, int64_t amount, bool mayBeNegative)
{
    if (amount > MaxAmount || amount < -MaxAmount || (!mayBeNegative && amount < 0))
        return what + (mayBeNegative ? " is out of range" : " is negative or out of range");
    return {};
}

}  // namespace Store::Checks
