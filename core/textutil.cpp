/*
 * Decodes stored values and derives request codes. A lenient Base64 decoder and a block swap work
 * on plain char16_t buffers and combine into the line-address and dial-password decoders. md5hex
 * chains the salts from codesalts.h into the login, first-show and connect codes, each step
 * feeding the next.
 */
#include "core/textutil.h"

#include <QCryptographicHash>
#include <QVarLengthArray>
#include <algorithm>
#include <array>

#include "core/codesalts.h"

namespace zenrun {

namespace {
// Built at compile time: each of the 64 Base64 characters maps to its value 0..63, and every other
// ASCII code maps to -1.
constexpr std::array<signed char, 128> kB64 = [] {
    std::array<signed char, 128> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 26; ++i) {
        t[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(i);
        t[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        t[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    return t;
}();
int b64value(char16_t u) {
    return u < 128 ? kB64[u] : -1;
}
}  // namespace

namespace {
// The decoders work on plain buffers: an address is three swaps and decodes deep, and a list
// of ten thousand lines decodes one per line.

// Decodes len characters into `out`, which has room for len * 3 / 4 + 2; returns how many
// it wrote.
qsizetype decodeinto(const char16_t* text, qsizetype len, char16_t* out) {
    // At most two trailing '=' are dropped, so padding is optional. "TWE=" leaves three
    // characters, whose short tail yields 'M' (77) and 'a' (97).
    if (len > 0 && text[len - 1] == u'=') --len;
    if (len > 0 && text[len - 1] == u'=') --len;
    char16_t* to = out;
    const auto value = [text](qsizetype i) { return static_cast<unsigned>(b64value(text[i])); };
    const auto put = [&to](unsigned v) { *to++ = static_cast<char16_t>(v & 0xFFU); };
    qsizetype i = 0;
    for (; i + 4 <= len; i += 4) {
        const unsigned a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
        put((a << 2) | ((b >> 4) & 0x03U));
        put((b << 4) | ((c >> 2) & 0x0FU));
        put((c << 6) | (d & 0x3FU));
    }
    const qsizetype rest = len - i;
    // A tail of two characters gives one output and three give two; a single leftover character
    // gives nothing.
    if (rest >= 2) {
        const unsigned a = value(i), b = value(i + 1);
        put((a << 2) | ((b >> 4) & 0x03U));
        if (rest == 3) put((b << 4) | ((value(i + 2) >> 2) & 0x0FU));
    }
    return to - out;
}

// base64decode(blockswap(text, n)): the swap goes to `scratch` (room for len), the result to
// `out` (room for len * 3 / 4 + 2).
qsizetype swapdecodeinto(const char16_t* text, qsizetype len, qsizetype n, char16_t* scratch,
                         char16_t* out) {
    // Clamping to len makes a short text behave like blockswap's mid and left. With len 8 and n 6,
    // scratch holds characters 7..8 and then 1..6.
    const qsizetype first = std::min(n, len), second = std::min(2 * n, len);
    char16_t* to = std::copy(text + first, text + second, scratch);  // n+1..2n come first
    to = std::copy(text, text + first, to);
    std::copy(text + second, text + len, to);
    return decodeinto(scratch, len, out);
}

QString fromchars(const char16_t* chars, qsizetype len) {
    return QString(reinterpret_cast<const QChar*>(chars), len);
}
}  // namespace

QString base64decode(const QString& text) {
    QVarLengthArray<char16_t, 256> out(text.size() * 3 / 4 + 2);
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    return fromchars(out.constData(), decodeinto(chars, text.size(), out.data()));
}

QString blockswap(const QString& text, int n) {
    return text.mid(n, n) + text.left(n) + text.mid(2 * static_cast<qsizetype>(n));
}

QString decodelineaddr(QStringView stored) {
    // Each step's result is no longer than its input: three buffers of the input's size do.
    const qsizetype size = stored.size() + 2;
    QVarLengthArray<char16_t, 256> a(size), b(size), scratch(size);
    // Three swap-and-decode rounds run with n 6, 7 and 4. a and b take turns as input and output,
    // so the last result lands in a, and scratch is reused each round.
    qsizetype len = swapdecodeinto(stored.utf16(), stored.size(), 6, scratch.data(), a.data());
    len = swapdecodeinto(a.constData(), len, 7, scratch.data(), b.data());
    len = swapdecodeinto(b.constData(), len, 4, scratch.data(), a.data());
    return fromchars(a.constData(), len);
}

QString decodedialpass(const QString& stored) {
    QString s = stored;
    for (int i = 0; i < 4; ++i) s = base64decode(s);
    s = base64decode(blockswap(s, 6));
    s = base64decode(blockswap(s, 5));
    // Before the third swap, the first 8 characters are dropped.
    s = base64decode(blockswap(s.mid(8), 6));
    return base64decode(blockswap(s, 4));
}

// toHex yields lower-case digits, so every code below is 32 hex characters before any cut.
QString md5hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString stripblanks(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s;
}

LoginCodes logincodes(const QString& username, const QString& password) {
    LoginCodes c;
    c.usercode = md5hex(md5hex(username) + QLatin1String(salts::kUser));
    c.passcode = md5hex(md5hex(password) + QLatin1String(salts::kPass));
    c.upcode = md5hex(username + password);
    // mid(10) keeps 22 of the 32 digits, and viewcode takes the first 8 digits of the hash of
    // those.
    c.upcode2 = md5hex(c.upcode).mid(10);
    c.viewcode = md5hex(c.upcode2).left(8);
    return c;
}

FirstShowCodes firstshowcodes(const QString& usercode, const QString& passcode) {
    FirstShowCodes c;
    // Each code hashes the one before it, so chaincode1 must exist before chaincode2, and
    // chaincode2 before upcode.
    c.chaincode1 = md5hex(usercode + passcode + QLatin1String(salts::kChain1));
    c.chaincode2 = md5hex(c.chaincode1 + QLatin1String(salts::kChain2));
    c.upcode = md5hex(c.chaincode2 + QLatin1String(salts::kChain3) + QLatin1String(salts::kUser));
    return c;
}

ConnectCodes connectcodes(const QString& chaincode1, const QString& chaincode2,
                          const QString& password) {
    ConnectCodes c;
    c.checkcode = md5hex(chaincode1 + QLatin1String(salts::kConnectCheck) + chaincode2);
    // This upcode rests only on the password and two salts, not on the chain codes that checkcode
    // joins.
    c.upcode = md5hex(password + QLatin1String(salts::kPass) + QLatin1String(salts::kConnectPass));
    return c;
}

}  // namespace zenrun
