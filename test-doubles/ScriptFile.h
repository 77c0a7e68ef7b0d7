#pragma once
// Our own INI-style script format, read as UTF-8 (a byte order mark is allowed):
//   ; or # starts a comment line
//   [section name]          sections keep their file order; a name may repeat
//   key = value             keys keep their order and may repeat; blanks around key and value are dropped
// Section and key names compare case-insensitively. Nothing else is interpreted here.
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ScriptSection {
    std::wstring name;
    int line = 0;
    std::vector<std::pair<std::wstring, std::wstring>> entries;

    // The last value of the key, if any.
    std::optional<std::wstring> Get(const std::wstring& key) const;
    std::vector<std::wstring> GetAll(const std::wstring& key) const;
};

struct ScriptFile {
    std::vector<ScriptSection> sections;

    const ScriptSection* Find(const std::wstring& name) const;  // the first section of that name
    // Sections whose name starts with the word, e.g. "package" finds "[package NARV64]"; the rest is the id.
    std::vector<std::pair<std::wstring, const ScriptSection*>> FindAll(const std::wstring& word) const;

    // Parses text; false with a message naming the line when a line is neither comment, section nor entry.
    static bool Parse(const std::wstring& text, ScriptFile* file, std::wstring* error);
    static bool Load(const std::wstring& path, ScriptFile* file, std::wstring* error);
};

bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
std::wstring Trim(const std::wstring& text);
// Splits at the separator, trims each item and drops empty ones.
std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator = L',');
