// The product version of the running module's version resource, or one parsed from a text such as
// "2020.2007.3.100", compared field by field.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

class FileVersion {
public:
    FileVersion();                                   // from the running module
    explicit FileVersion(const std::wstring& text);  // from a version text

    WORD Major() const { return record_ ? HIWORD(record_->dwProductVersionMS) : 0; }
    WORD Minor() const { return record_ ? LOWORD(record_->dwProductVersionMS) : 0; }
    WORD Build() const { return record_ ? HIWORD(record_->dwProductVersionLS) : 0; }
    WORD Revision() const { return record_ ? LOWORD(record_->dwProductVersionLS) : 0; }

    // 1 when this version is greater than the other, -1 when smaller, 0 when equal.
    int Compare(const FileVersion& other) const;

private:
    std::optional<VS_FIXEDFILEINFO> record_;
};
