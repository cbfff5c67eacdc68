/*
 * Converts between Qt's UTF-16 text and GBK bytes through iconv's CP936, with one converter per
 * direction for each thread. Encoding goes one UTF-16 unit at a time, and any unit iconv cannot
 * turn into one or two bytes becomes '?'. Decoding runs iconv over the whole buffer, putting
 * U+FFFD in place of each bad byte and carrying on after it. DecodeTextFile tries strict UTF-8
 * first and falls back to GBK.
 */
#include "wire/Gbk.h"

#include <iconv.h>

#include <QStringDecoder>

#include <cerrno>
#include <vector>

namespace {

// iconv descriptors keep state, so each thread opens its own once and reuses it: the client has
// one thread, the server checks text on its store thread as well.
struct Converter {
    iconv_t cd;
    // iconv_open gives (iconv_t)-1 on failure; the object keeps that value and every user checks
    // for it.
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    // Copying would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

Converter& ToGbk()
{
    thread_local Converter c("CP936", "UTF-16LE");
    return c;
}

Converter& FromGbk()
{
    thread_local Converter c("UTF-16LE", "CP936");
    return c;
}

// Converts one UTF-16 unit; an empty result means GBK has no such character.
QByteArray ConvertUnit(char16_t unit)
{
    Converter& c = ToGbk();
    // A surrogate half cannot be converted alone, so a character outside the basic plane becomes
    // two '?' in Encode.
    if (c.cd == reinterpret_cast<iconv_t>(-1) || (unit >= 0xD800 && unit <= 0xDFFF))
        return {};
    // Low byte first, to match the UTF-16LE source encoding.
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 2;
    size_t outLeft = sizeof out;
    // Resets the conversion state so that an earlier failure leaves nothing behind.
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(c.cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return {};
    return QByteArray(out, static_cast<qsizetype>(sizeof out - outLeft));
}

}  // namespace

namespace Gbk {

QByteArray EncodeUnit(QChar unit)
{
    QByteArray bytes = ConvertUnit(unit.unicode());
    if (bytes.isEmpty() || bytes.size() > 2)
        return QByteArray(1, '?');
    return bytes;
}

QByteArray Encode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar unit : text)
        out += EncodeUnit(unit);
    return out;
}

QString Decode(const QByteArray& bytes)
{
    QString text;
    Converter& c = FromGbk();
    if (c.cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    // Sized at two output bytes per input byte plus a margin; if iconv still reports E2BIG, the
    // loop keeps what was produced and calls again with the buffer empty.
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 2 + 4);
    char* inPtr = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t r = iconv(c.cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = out.size() - outLeft;
        // What was produced is appended before the error is handled, so the text before a bad byte
        // is kept.
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                                   static_cast<qsizetype>(produced / 2));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // Invalid or truncated sequence: show a replacement and move past one byte.
            text += QChar(0xFFFD);
            // Skips exactly one byte and resets the state, so decoding carries on at the next
            // byte.
            ++inPtr;
            --inLeft;
            iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return text;
}

QString DecodeTextFile(const QByteArray& bytes)
{
    QByteArray body = bytes;
    // A UTF-8 byte-order mark is dropped; the GBK fallback also sees the text without it.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    // Any invalid UTF-8 sequence makes the whole file decode as GBK.
    if (!utf8.hasError())
        return text;
    return Decode(body);
}

QString DecodeCode(int code)
{
    QByteArray bytes;
    // Codes outside 0..0xFFFF give a single U+FFFD.
    if (code < 0 || code > 0xFFFF)
        return QString(QChar(0xFFFD));
    if (code < 256)
        bytes.append(static_cast<char>(code));
    else {
        bytes.append(static_cast<char>(code >> 8));
        bytes.append(static_cast<char>(code & 0xFF));
    }
    return Decode(bytes);
}

int SingleByte(QChar unit)
{
    // Only a character with a one-byte GBK form gives its byte ('A' gives 65); -1 otherwise,
    // including when no converter could be opened.
    const QByteArray bytes = ConvertUnit(unit.unicode());
    if (bytes.size() != 1)
        return -1;
    return static_cast<uint8_t>(bytes[0]);
}

}  // namespace Gbk
