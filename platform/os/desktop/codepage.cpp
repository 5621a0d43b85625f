#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zenrun {

namespace {

// One conversion descriptor, closed when it goes out of scope.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`, handing the result to `out` piece by piece. Where a character cannot be
    // converted (or is cut off at the end), `onBad` is called and that character is skipped;
    // `unitFor` gives its size in bytes at a position.
    template <typename Out, typename Bad, typename Unit>
    void run(const char* in, std::size_t inLeft, Out&& out, Bad&& onBad, Unit&& unitFor) {
        alignas(char16_t) char buffer[1024];
        char* src = const_cast<char*>(in);
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(cd_, &src, &inLeft, &dst, &dstLeft);
            const int error = errno;  // before `out`, which may allocate
            out(buffer, static_cast<std::size_t>(dst - buffer));
            if (r != static_cast<std::size_t>(-1) || error == E2BIG) continue;
            // EILSEQ: no character here; EINVAL: a character cut off at the end.
            const std::size_t skip = std::min(unitFor(src, inLeft), inLeft);
            onBad();
            src += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);  // a stateful code page's closing shift
        out(buffer, static_cast<std::size_t>(dst - buffer));
    }

private:
    iconv_t cd_;
};

// The C library's name for UTF-16 in this machine's byte order, as QString holds it.
constexpr const char* kUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

}  // namespace

std::optional<QByteArray> toCodePage(QStringView text, const char* codePage) {
    Converter conv(codePage, kUtf16);
    if (!conv.valid()) return std::nullopt;
    QByteArray result;
    result.reserve(text.size() * 2);
    conv.run(
        reinterpret_cast<const char*>(text.utf16()), static_cast<std::size_t>(text.size()) * 2,
        [&](const char* p, std::size_t n) { result.append(p, static_cast<qsizetype>(n)); },
        [&] { result.append('?'); },
        [](const char* at, std::size_t left) -> std::size_t {
            // A surrogate pair is one character.
            char16_t unit;
            std::memcpy(&unit, at, sizeof unit);
            return QChar::isHighSurrogate(unit) && left >= 4 ? 4 : 2;
        });
    return result;
}

std::optional<QString> fromCodePage(QByteArrayView bytes, const char* codePage) {
    Converter conv(kUtf16, codePage);
    if (!conv.valid()) return std::nullopt;
    QString result;
    result.reserve(bytes.size());
    conv.run(
        bytes.data(), static_cast<std::size_t>(bytes.size()),
        [&](const char* p, std::size_t n) {
            result.append(QStringView(reinterpret_cast<const char16_t*>(p),
                                      static_cast<qsizetype>(n / 2)));
        },
        [&] { result.append(QChar::ReplacementCharacter); },
        [](const char*, std::size_t) -> std::size_t { return 1; });
    return result;
}

}  // namespace zenrun
