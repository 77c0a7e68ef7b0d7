#pragma once
// Our own INI-style script format, read as UTF-8 (a byte order mark is allowed):
//   ; or # starts a comment line
//   [section name]          sections keep their file order; a name may repeat
//   key = value             keys keep their order and may repeat; blanks around key and value are dropped
// Section and key names compare case-insensitively (common/NoCase.h); blanks are trimmed as the configuration
// readers trim them (config/TextHelpers.h). Nothing else is interpreted here.
#include <string>
#include <utility>
#include <vector>

#include "common/NoCase.h"
#include "config/TextHelpers.h"

struct ScriptSection {
    std::wstring name;
    int line = 0;
    std::vector<std::pair<std::wstring, std::wstring>> entries;
};

struct ScriptFile {
    std::vector<ScriptSection> sections;

    // Parses text; false with a message naming the line when a line is neither comment, section nor entry.
    static bool Parse(const std::wstring& text, ScriptFile* file, std::wstring* error);
    static bool Load(const std::wstring& path, ScriptFile* file, std::wstring* error);
};

// Splits at the separator, trims each item and drops empty ones.
std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator = L',');
