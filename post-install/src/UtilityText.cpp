/*
 * Takes text apart and puts it together: lists and key=value entries are split, program arguments
 * quoted, credentials and argument values masked, and backslash escapes decoded. The functions
 * keep no state and work on their arguments alone. Masked text is for display only, since what was
 * hidden cannot be recovered from it.
 */
#include "Utility.h"

#include "common/NoCase.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace Utility {

bool ContainsNoCase(const std::vector<std::wstring>& list, const std::wstring& text) {
    for (const auto& element : list) {
        if (NoCase::Equals(element, text)) return true;
    }
    return false;
}

// Cuts at the first equals sign: a=b=c gives the key a and the value b=c. Both a and a= return
// allowEmptyValue, with the key filled in even when that is false. An empty entry is always
// refused. The outputs are cleared first, so neither may be the entry itself.
bool SplitKeyValue(const std::wstring& entry, std::wstring* key, std::wstring* value, bool allowEmptyValue) {
    key->clear();
    value->clear();
    if (entry.empty()) return false;
    *key = entry;
    const auto equals = entry.find(L'=');
    if (equals == std::wstring::npos) return allowEmptyValue;
    *key = entry.substr(0, equals);
    if (equals == entry.size() - 1) return allowEmptyValue;
    *value = entry.substr(equals + 1);
    return true;
}

// Makes at most limit pieces, the last of which keeps its remaining bars: a|b|c with limit 2 gives
// a and b|c. A limit of 0 or 1 returns the text whole, which also keeps limit - 1 from wrapping.
size_t SplitLimited(std::vector<std::wstring>* list, const std::wstring& text, size_t limit) {
    list->clear();
    if (limit < 2) {
        list->push_back(text);
        return list->size();
    }
    std::wstring::size_type start = 0;
    while (list->size() < limit - 1) {
        const auto bar = text.find(L'|', start);
        if (bar == std::wstring::npos) break;
        list->push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    list->push_back(text.substr(start));
    return list->size();
}

// Empty pieces are kept, so n separators give n + 1 pieces, and an empty text gives one empty
// piece.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    std::wstring::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return pieces;
        start = end + 1;
    }
}

std::wstring QuoteArgument(const std::wstring& text) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so they are held back until the next
        // character is known. Before a quote they are doubled and one more escapes it: one
        // backslash and a quote become three backslashes and a quote.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes meet the closing quote, so they are doubled or they would escape it.
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring QuoteArgumentIfNeeded(const std::wstring& text) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) return text;
    return QuoteArgument(text);
}

std::wstring WithoutCredentials(const std::wstring& address) {
    // Where user information ends cannot be told safely: a password may hold "/", "?", "#" or "@", parsers
    // disagree on such text, and an address may lack its scheme or spell its slashes otherwise. Everything
    // before the last "@" can be part of it, so all of that is hidden but a scheme the download knows.
    const auto at = address.rfind(L'@');
    if (at == std::wstring::npos) return address;
    size_t start = 0;
    for (const wchar_t* scheme : {L"https:", L"http:", L"ftp:"}) {
        if (NoCase::StartsWith(address, scheme)) {
            start = std::wcslen(scheme);
            break;
        }
    }
    while (start < at && (address[start] == L'/' || address[start] == L'\\')) ++start;
    return address.substr(0, start) + L"***@" + address.substr(at + 1);
}

std::wstring MaskArgumentValues(const std::wstring& arguments) {
    std::wstring masked;
    size_t at = 0;
    while (at < arguments.size()) {
        // One argument: a run of characters up to a blank outside quotes.
        const size_t start = at;
        bool quoted = false;
        while (at < arguments.size() && (quoted || (arguments[at] != L' ' && arguments[at] != L'\t'))) {
            if (arguments[at] == L'"') quoted = !quoted;
            ++at;
        }
        const std::wstring argument = arguments.substr(start, at - start);
        const auto equals = argument.find(L'=');
        // KEY="a b" becomes KEY=***, the blank inside the quotes being part of the argument. Text
        // without a name before the equals sign is copied as it is.
        if (equals != std::wstring::npos && equals > 0 && argument[0] != L'"')
            masked += argument.substr(0, equals + 1) + L"***";
        else
            masked += argument;
        while (at < arguments.size() && (arguments[at] == L' ' || arguments[at] == L'\t')) masked += arguments[at++];
    }
    return masked;
}

namespace {

// The character that a backslash and this letter stand for (n: a line feed); L'\0' where they stand for none.
wchar_t SimpleEscape(wchar_t c) {
    struct Escape {
        wchar_t letter;
        wchar_t meaning;
    };
    static constexpr Escape kSimpleEscapes[] = {
        {L'n', L'\n'}, {L't', L'\t'},  {L'v', L'\v'}, {L'r', L'\r'},  {L'f', L'\f'},
        {L'a', L'\a'}, {L'\\', L'\\'}, {L'?', L'?'},  {L'\'', L'\''}, {L'"', L'"'},
    };
    for (const auto& escape : kSimpleEscapes) {
        if (escape.letter == c) return escape.meaning;
    }
    return L'\0';
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

// Decodes a copy in place from left to right. An escape that cannot be decoded stays as written.
std::wstring Unescape(const std::wstring& text) {
    std::wstring s = text;
    std::ptrdiff_t i = 0;
    // Signed, so that an empty text gives 0 < -1 and skips the loop instead of wrapping.
    while (i < static_cast<std::ptrdiff_t>(s.size()) - 1) {
        const auto found = s.find(L'\\', static_cast<size_t>(i));
        if (found == std::wstring::npos || found == s.size() - 1) break;
        i = static_cast<std::ptrdiff_t>(found);
        const wchar_t c = s[found + 1];
        const auto n = static_cast<std::ptrdiff_t>(s.size());

        if (const wchar_t simple = SimpleEscape(c); simple != L'\0') {
            s.replace(found, 2, 1, simple);
        } else if (c >= L'0' && c <= L'7') {
            if (i < n - 5) {
                std::uint32_t value = 0;
                size_t digits = 0;
                while (digits < 3 && s[found + 1 + digits] >= L'0' && s[found + 1 + digits] <= L'7') {
                    value = value * 8 + static_cast<std::uint32_t>(s[found + 1 + digits] - L'0');
                    ++digits;
                }
                // In \101 followed by more text, the value is 64 + 1 = 65, the letter A. Zero is
                // left alone, so no terminator gets into the string.
                if (digits == 3 && value != 0) s.replace(found, 4, 1, static_cast<wchar_t>(value));
            }
        } else if (c == L'x' || c == L'u' || c == L'U') {
            const std::ptrdiff_t k = c == L'x' ? 3 : (c == L'u' ? 4 : 8);
            if (i < n - k - 2) {
                // Unsigned, so eight digits above 7FFFFFFF wrap instead of overflowing; the value is then
                // cut to 16 bits like the shorter forms.
                std::uint32_t value = 0;
                std::ptrdiff_t digits = 0;
                while (digits < k) {
                    const int digit = HexDigit(s[found + 2 + static_cast<size_t>(digits)]);
                    if (digit < 0) break;
                    value = value * 16 + static_cast<std::uint32_t>(digit);
                    ++digits;
                }
                const auto character = static_cast<std::uint16_t>(value & 0xFFFF);
                // The test is on the cut value: \U00010000 has 16 zero bits at its end and stays
                // as written.
                if (digits == k && character != 0)
                    s.replace(found, static_cast<size_t>(k + 2), 1, static_cast<wchar_t>(character));
            }
        }
        // Steps past the decoded character, so a backslash that came from a double one does not
        // start another escape.
        ++i;
    }
    return s;
}

}  // namespace Utility
