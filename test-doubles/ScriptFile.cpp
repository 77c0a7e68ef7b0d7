/*
 * Turns script text into ordered sections of key and value pairs. Load reads the file and hands
 * the text to Parse, which works line by line and stops at the first line it can't place, keeping
 * the sections read so far. SplitList is separate and cuts up a single value.
 */
#include "ScriptFile.h"
#include "ScratchFiles.h"
#include "common/Format.h"
#include "common/Raii.h"

// "a, ,b," gives "a" and "b". After a trailing separator start equals the text's size, which
// substr still accepts.
std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> items;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        const std::wstring item =
            config::Trim(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (!item.empty()) items.push_back(item);
        if (at == std::wstring::npos) return items;
        start = at + 1;
    }
}

bool ScriptFile::Parse(const std::wstring& text, ScriptFile* file, std::wstring* error) {
    file->sections.clear();
    size_t start = 0;
    int number = 0;
    // With <= an empty text still gets one pass; the last line sets start past the size, which
    // ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = config::Trim(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line.front() == L'[' && line.back() == L']') {
            file->sections.push_back(ScriptSection{config::Trim(line.substr(1, line.size() - 2)), number, {}});
            continue;
        }
        // Only the first equals sign splits, so "a = b=c" has the value "b=c".
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos || file->sections.empty()) {
            if (error) *error = fmt::Format(L"line %d: expected [section] or key = value: %ls", number, line.c_str());
            return false;
        }
        file->sections.back().entries.emplace_back(config::Trim(line.substr(0, equals)),
                                                   config::Trim(line.substr(equals + 1)));
    }
    return true;
}

bool ScriptFile::Load(const std::wstring& path, ScriptFile* file, std::wstring* error) {
    std::wstring text;
    if (!test_support::ReadUtf8(path, &text)) {
        if (error) *error = fmt::Format(L"cannot open %ls (error %lu)", path.c_str(), ::GetLastError());
        return false;
    }
    if (!Parse(text, file, error)) {
        if (error) *error = path + L": " + *error;
        return false;
    }
    return true;
}
