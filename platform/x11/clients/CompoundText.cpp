// The compound-text state machine: escape sequences designate the sets in
// GL (bytes 0x21-0x7E) and GR (0xA0-0xFF); glibc's iconv converts each run.
#include "platform/x11/clients/CompoundText.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <mutex>

namespace platform::x11 {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The converters, one per character set; opened once, kept for the program's life.
enum Converter : int {
    iso8859_2, iso8859_3, iso8859_4, iso8859_5, iso8859_6, iso8859_7, iso8859_8, iso8859_9,
    iso8859_10, iso8859_13, iso8859_14, iso8859_15, iso8859_16, tis620, jisRoman, jisKana,
    eucJp, eucCn, eucKr, big5, gbk, gb18030, koi8r, koi8u, ucs2be, kConverters
};
constexpr std::array<const char*, kConverters> kIconvNames = {
    "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
    "ISO-8859-9", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "TIS-620",
    "JIS_C6220-1969-RO", "SJIS", "EUC-JP", "EUC-CN", "EUC-KR", "BIG5", "GBK", "GB18030", "KOI8-R", "KOI8-U", "UCS-2BE",
};

struct Converters {
    std::mutex mutex;
    std::array<iconv_t, kConverters> handles{};
    bool opened = false;

    void open()
    {
        if (opened)
            return;
        opened = true;
        for (int i = 0; i < kConverters; ++i)
            handles[std::size_t(i)] = iconv_open("UTF-8", kIconvNames[std::size_t(i)]);
    }
};

Converters& converters()
{
    static Converters instance;
    return instance;
}

// How one designated set turns bytes into characters.
struct Set {
    enum Kind { ascii, latin1, converted, unknown } kind = ascii;
    int converter = -1;
    // Bytes per character: 2 for the 94×94 sets.
    int width = 1;
};

// Appends `in` converted by `cd`; a sequence it cannot convert becomes one
// U+FFFD per `width` bytes, and the conversion goes on after it.
void appendConverted(iconv_t cd, std::string in, int width, std::string& out)
{
    if (cd == iconv_t(-1)) {
        for (std::size_t i = 0; i < in.size(); i += std::size_t(width))
            out += kReplacement;
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::array<char, 256> buffer{};
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (done != std::size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (cut short): the character is skipped.
        out += kReplacement;
        const std::size_t skip = std::min(inLeft, std::size_t(width));
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

Set converted(int converter, int width = 1)
{
    return Set{Set::converted, converter, width};
}

// A 96-character set for GR by the final byte of ESC - F.
Set set96(char final)
{
    switch (final) {
    case 'A': return Set{Set::latin1};
    case 'B': return converted(iso8859_2);
    case 'C': return converted(iso8859_3);
    case 'D': return converted(iso8859_4);
    case 'L': return converted(iso8859_5);
    case 'G': return converted(iso8859_6);
    case 'F': return converted(iso8859_7);
    case 'H': return converted(iso8859_8);
    case 'M': return converted(iso8859_9);
    case 'V': return converted(iso8859_10);
    case 'Y': return converted(iso8859_13);
    case '_': return converted(iso8859_14);
    case 'b': return converted(iso8859_15);
    case 'f': return converted(iso8859_16);
    case 'T': return converted(tis620);
    default: return Set{Set::unknown};
    }
}

// A 94-character set by the final byte of ESC ( F or ESC ) F.
Set set94(char final)
{
    switch (final) {
    case 'B': return Set{Set::ascii};
    // JIS X 0201 Roman: ASCII but for the yen sign and the overline.
    case 'J': return converted(jisRoman);
    // JIS X 0201 katakana, given as the single bytes Shift JIS has them as.
    case 'I': return converted(jisKana);
    default: return Set{Set::unknown};
    }
}

// A 94×94 set by the final byte of ESC $ ( F or ESC $ ) F; given as EUC bytes.
Set set94x94(char final)
{
    switch (final) {
    case 'A': return converted(eucCn, 2);
    case 'B': return converted(eucJp, 2);
    case 'C': return converted(eucKr, 2);
    default: return Set{Set::unknown, -1, 2};
    }
}

// The converter an extended segment names ("big5-0"), or -1.
int extendedConverter(std::string name)
{
    for (char& ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    struct Known {
        const char* name;
        int converter;
    };
    static constexpr Known known[] = {
        {"big5-0", big5}, {"gbk-0", gbk}, {"gb18030-0", gb18030}, {"koi8-r", koi8r}, {"koi8-u", koi8u},
        {"iso10646-1", ucs2be}, {"iso8859-2", iso8859_2}, {"iso8859-3", iso8859_3}, {"iso8859-4", iso8859_4},
        {"iso8859-5", iso8859_5}, {"iso8859-6", iso8859_6}, {"iso8859-7", iso8859_7}, {"iso8859-8", iso8859_8},
        {"iso8859-9", iso8859_9}, {"iso8859-10", iso8859_10}, {"iso8859-13", iso8859_13},
        {"iso8859-14", iso8859_14}, {"iso8859-15", iso8859_15}, {"iso8859-16", iso8859_16},
    };
    for (const Known& k : known) {
        if (name == k.name)
            return k.converter;
    }
    return -1;
}

class Decoder {
public:
    explicit Decoder(std::array<iconv_t, kConverters>& handles) : handles_(handles) {}

    std::string run(std::string_view in)
    {
        std::size_t i = 0;
        while (i < in.size()) {
            const auto b = static_cast<unsigned char>(in[i]);
            if (b == 0x1b) {
                flush();
                i = escape(in, i);
            } else if (b == 0x9b) {
                // CSI: a direction change (CSI 1 ], CSI 2 ], CSI ]); only the order of display changes.
                flush();
                ++i;
                while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20
                       && static_cast<unsigned char>(in[i]) <= 0x3f)
                    ++i;
                if (i < in.size())
                    ++i;
            } else if (b >= 0x80 && b < 0xa0) {
                // Other C1 controls have no place in a title.
                flush();
                ++i;
            } else if (b <= 0x20 || b == 0x7f) {
                // Controls and the space are the same in every set.
                flush();
                out_ += char(b);
                ++i;
            } else {
                const bool right = b >= 0xa0;
                const Set& set = right ? gr_ : gl_;
                if (!run_.empty() && runRight_ != right)
                    flush();
                runRight_ = right;
                runSet_ = set;
                // The 94×94 sets are converted as EUC: GL bytes get their high bit.
                run_ += char(set.width == 2 || set.converter == jisKana ? (b | 0x80) : b);
                ++i;
            }
        }
        flush();
        return std::move(out_);
    }

private:
    void flush()
    {
        if (run_.empty())
            return;
        switch (runSet_.kind) {
        case Set::ascii:
            out_ += runRight_ ? std::string(run_.size(), '?') : run_;
            break;
        case Set::latin1:
            for (const char ch : run_) {
                const auto c = static_cast<unsigned char>(ch);
                if (c < 0x80) {
                    out_ += ch;
                } else {
                    out_ += char(0xc0 | (c >> 6));
                    out_ += char(0x80 | (c & 0x3f));
                }
            }
            break;
        case Set::converted:
            appendConverted(handles_[std::size_t(runSet_.converter)], run_, runSet_.width, out_);
            break;
        case Set::unknown:
            for (std::size_t k = 0; k < run_.size(); k += std::size_t(runSet_.width))
                out_ += kReplacement;
            break;
        }
        run_.clear();
    }

    // Handles the escape sequence at `i`; returns where the text goes on.
    std::size_t escape(std::string_view in, std::size_t i)
    {
        std::size_t j = i + 1;
        while (j < in.size() && in[j] >= 0x20 && in[j] <= 0x2f)
            ++j;
        const std::string_view mid = in.substr(i + 1, j - (i + 1));
        if (j >= in.size())
            return j; // cut short: nothing follows
        const char final = in[j];
        const std::size_t next = j + 1;
        if (mid == "(") {
            gl_ = set94(final);
        } else if (mid == ")") {
            gr_ = set94(final);
            if (gr_.kind == Set::ascii)
                gr_ = Set{Set::unknown};
        } else if (mid == "-") {
            gr_ = set96(final);
        } else if (mid == "$(") {
            gl_ = set94x94(final);
        } else if (mid == "$)") {
            gr_ = set94x94(final);
        } else if (mid == "%" && final == 'G') {
            return utf8Segment(in, next);
        } else if (mid == "%/" && final >= '0' && final <= '4') {
            return extendedSegment(in, next);
        }
        // Any other sequence (a revision, a set of 96×96) is passed over.
        return next;
    }

    // ESC % G text ESC % @: UTF-8 to the closing sequence, or to the end.
    std::size_t utf8Segment(std::string_view in, std::size_t start)
    {
        const std::size_t end = in.find("\x1b%@", start);
        const std::string_view text = in.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        appendUtf8(text);
        // The segment returns to the sets compound text starts with.
        gl_ = Set{Set::ascii};
        gr_ = Set{Set::latin1};
        return end == std::string_view::npos ? in.size() : end + 3;
    }

    // ESC % / F M L name STX text: M and L give the length of name, STX and text.
    std::size_t extendedSegment(std::string_view in, std::size_t start)
    {
        if (start + 2 > in.size())
            return in.size();
        const auto m = static_cast<unsigned char>(in[start]);
        const auto l = static_cast<unsigned char>(in[start + 1]);
        if (m < 0x80 || l < 0x80)
            return start;
        const std::size_t length = std::size_t(m - 0x80) * 128 + std::size_t(l - 0x80);
        const std::string_view body = in.substr(start + 2, length);
        const std::size_t after = std::min(in.size(), start + 2 + length);
        const std::size_t stx = body.find('\x02');
        const int converter = stx == std::string_view::npos ? -1 : extendedConverter(std::string(body.substr(0, stx)));
        if (converter < 0) {
            out_ += kReplacement;
            return after;
        }
        const std::string_view text = body.substr(stx + 1);
        appendConverted(handles_[std::size_t(converter)], std::string(text), converter == ucs2be ? 2 : 1, out_);
        return after;
    }

    void appendUtf8(std::string_view text)
    {
        // Validated later with the rest of the title; kept as bytes here.
        out_.append(text);
    }

    std::array<iconv_t, kConverters>& handles_;
    Set gl_{Set::ascii};
    Set gr_{Set::latin1};
    std::string run_;
    Set runSet_;
    bool runRight_ = false;
    std::string out_;
};

} // namespace

void prepareCompoundText()
{
    Converters& c = converters();
    std::lock_guard lock(c.mutex);
    c.open();
}

std::string decodeCompoundText(std::string_view bytes)
{
    Converters& c = converters();
    std::lock_guard lock(c.mutex);
    c.open();
    return Decoder(c.handles).run(bytes);
}

} // namespace platform::x11
