// The ${Name} variables that settings texts and registry paths may contain.
#pragma once

#include <map>
#include <string>

class Environment {
public:
    // Sets the run's variables and the system folders; false when no variable could be set.
    bool Initialize(const std::wstring& sourceDir, const std::wstring& additionalSettingsFile,
                    const std::wstring& product, const std::wstring& version);

    void SetVariable(const std::wstring& name, const std::wstring& value);
    std::wstring GetVariable(const std::wstring& name) const;

    // The longest text an expansion may give: the longest path or value the platform's wide functions accept.
    static constexpr size_t kMaxExpandedLength = 32767;

    // Replaces every ${name} of a known variable (any case); unknown references stay as written. False, with
    // `expanded` empty, when the result would be longer than kMaxExpandedLength: values that refer to one
    // another can otherwise grow without end.
    bool Expand(const std::wstring& text, std::wstring* expanded) const;

private:
    std::map<std::wstring, std::wstring> variables_;  // keyed by the lower-case name
};
