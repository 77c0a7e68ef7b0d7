/*
 * Supplies the words for the bundle engine's enum values and converts packed version numbers to
 * text and back. Each enum has a table of value and word pairs, and its NamesOf specialization
 * hands out a view of that table, which NameOf in the header searches from the front. Answer codes
 * are plain integers, so they have a lookup of their own. VersionText and ParseVersion share one
 * layout, four 16-bit fields with the major one on top. The tables are constant, so no order of
 * calls is needed.
 */
#include "BundleScript.h"
#include "common/Format.h"
#include <cwctype>

namespace {

// Scripts use these words as well as the log, so renaming one changes both what a script may say
// and what a record shows. A value without a row comes out of NameOf as "?".
const EnumName<BOOTSTRAPPER_PACKAGE_STATE> kPackageStates[] = {
    {BOOTSTRAPPER_PACKAGE_STATE_UNKNOWN, L"unknown"}, {BOOTSTRAPPER_PACKAGE_STATE_OBSOLETE, L"obsolete"},
    {BOOTSTRAPPER_PACKAGE_STATE_ABSENT, L"absent"},   {BOOTSTRAPPER_PACKAGE_STATE_CACHED, L"cached"},
    {BOOTSTRAPPER_PACKAGE_STATE_PRESENT, L"present"}, {BOOTSTRAPPER_PACKAGE_STATE_SUPERSEDED, L"superseded"},
};

// "absent" and "present" also stand in the package state table. The enum type picks the table, so
// one word can serve both.
const EnumName<BOOTSTRAPPER_REQUEST_STATE> kRequestStates[] = {
    {BOOTSTRAPPER_REQUEST_STATE_NONE, L"none"},       {BOOTSTRAPPER_REQUEST_STATE_FORCE_ABSENT, L"force-absent"},
    {BOOTSTRAPPER_REQUEST_STATE_ABSENT, L"absent"},   {BOOTSTRAPPER_REQUEST_STATE_CACHE, L"cache"},
    {BOOTSTRAPPER_REQUEST_STATE_PRESENT, L"present"}, {BOOTSTRAPPER_REQUEST_STATE_REPAIR, L"repair"},
};

const EnumName<BOOTSTRAPPER_ACTION_STATE> kActionStates[] = {
    {BOOTSTRAPPER_ACTION_STATE_NONE, L"none"},
    {BOOTSTRAPPER_ACTION_STATE_UNINSTALL, L"uninstall"},
    {BOOTSTRAPPER_ACTION_STATE_INSTALL, L"install"},
    {BOOTSTRAPPER_ACTION_STATE_ADMIN_INSTALL, L"admin-install"},
    {BOOTSTRAPPER_ACTION_STATE_MODIFY, L"modify"},
    {BOOTSTRAPPER_ACTION_STATE_REPAIR, L"repair"},
    {BOOTSTRAPPER_ACTION_STATE_MINOR_UPGRADE, L"minor-upgrade"},
    {BOOTSTRAPPER_ACTION_STATE_MAJOR_UPGRADE, L"major-upgrade"},
    {BOOTSTRAPPER_ACTION_STATE_PATCH, L"patch"},
};

const EnumName<BOOTSTRAPPER_ACTION> kActions[] = {
    {BOOTSTRAPPER_ACTION_UNKNOWN, L"unknown"},
    {BOOTSTRAPPER_ACTION_HELP, L"help"},
    {BOOTSTRAPPER_ACTION_LAYOUT, L"layout"},
    {BOOTSTRAPPER_ACTION_UNINSTALL, L"uninstall"},
    {BOOTSTRAPPER_ACTION_CACHE, L"cache"},
    {BOOTSTRAPPER_ACTION_INSTALL, L"install"},
    {BOOTSTRAPPER_ACTION_MODIFY, L"modify"},
    {BOOTSTRAPPER_ACTION_REPAIR, L"repair"},
    {BOOTSTRAPPER_ACTION_UPDATE_REPLACE, L"update-replace"},
    {BOOTSTRAPPER_ACTION_UPDATE_REPLACE_EMBEDDED, L"update-replace-embedded"},
};

const EnumName<BOOTSTRAPPER_APPLY_RESTART> kApplyRestarts[] = {
    {BOOTSTRAPPER_APPLY_RESTART_NONE, L"none"},
    {BOOTSTRAPPER_APPLY_RESTART_REQUIRED, L"required"},
    {BOOTSTRAPPER_APPLY_RESTART_INITIATED, L"initiated"},
};

const EnumName<BOOTSTRAPPER_RELATION_TYPE> kRelations[] = {
    {BOOTSTRAPPER_RELATION_NONE, L"none"},       {BOOTSTRAPPER_RELATION_DETECT, L"detect"},
    {BOOTSTRAPPER_RELATION_UPGRADE, L"upgrade"}, {BOOTSTRAPPER_RELATION_ADDON, L"addon"},
    {BOOTSTRAPPER_RELATION_PATCH, L"patch"},     {BOOTSTRAPPER_RELATION_DEPENDENT, L"dependent"},
    {BOOTSTRAPPER_RELATION_UPDATE, L"update"},
};

// "minorupdate" and "majorupgrade" have no hyphen, unlike "minor-upgrade" and "major-upgrade"
// among the action states, so the spellings cannot be exchanged.
const EnumName<BOOTSTRAPPER_RELATED_OPERATION> kOperations[] = {
    {BOOTSTRAPPER_RELATED_OPERATION_NONE, L"none"},
    {BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE, L"downgrade"},
    {BOOTSTRAPPER_RELATED_OPERATION_MINOR_UPDATE, L"minorupdate"},
    {BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE, L"majorupgrade"},
    {BOOTSTRAPPER_RELATED_OPERATION_REMOVE, L"remove"},
    {BOOTSTRAPPER_RELATED_OPERATION_INSTALL, L"install"},
    {BOOTSTRAPPER_RELATED_OPERATION_REPAIR, L"repair"},
};

// The script's short words for the error types a package can report.
const EnumName<BOOTSTRAPPER_ERROR_TYPE> kErrorTypes[] = {
    {BOOTSTRAPPER_ERROR_TYPE_ELEVATE, L"elevate"},
    {BOOTSTRAPPER_ERROR_TYPE_WINDOWS_INSTALLER, L"msi"},
    {BOOTSTRAPPER_ERROR_TYPE_EXE_PACKAGE, L"exe"},
    {BOOTSTRAPPER_ERROR_TYPE_HTTP_AUTH_SERVER, L"http-auth-server"},
    {BOOTSTRAPPER_ERROR_TYPE_HTTP_AUTH_PROXY, L"http-auth-proxy"},
    {BOOTSTRAPPER_ERROR_TYPE_APPLY, L"apply"},
};

// These values are plain int, not an enum of their own, so AnswerName searches the table directly
// and NamesOf does not reach it.
const EnumName<int> kAnswers[] = {
    {IDERROR, L"IDERROR"},
    {IDNOACTION, L"IDNOACTION"},
    {IDOK, L"IDOK"},
    {IDCANCEL, L"IDCANCEL"},
    {IDABORT, L"IDABORT"},
    {IDRETRY, L"IDRETRY"},
    {IDIGNORE, L"IDIGNORE"},
    {IDYES, L"IDYES"},
    {IDNO, L"IDNO"},
    {IDCLOSE, L"IDCLOSE"},
    {IDHELP, L"IDHELP"},
    {IDTRYAGAIN, L"IDTRYAGAIN"},
    {IDCONTINUE, L"IDCONTINUE"},
    {IDDOWNLOAD, L"IDDOWNLOAD"},
    {IDRESTART, L"IDRESTART"},
    {IDSUSPEND, L"IDSUSPEND"},
    {IDRELOAD_BOOTSTRAPPER, L"IDRELOAD_BOOTSTRAPPER"},
};

}  // namespace

template <>
std::span<const EnumName<BOOTSTRAPPER_PACKAGE_STATE>> NamesOf() {
    // The span points at the array itself, which lives as long as the program, so a caller may
    // keep it.
    return kPackageStates;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_REQUEST_STATE>> NamesOf() {
    return kRequestStates;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_ACTION_STATE>> NamesOf() {
    return kActionStates;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_ACTION>> NamesOf() {
    return kActions;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_APPLY_RESTART>> NamesOf() {
    return kApplyRestarts;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_RELATION_TYPE>> NamesOf() {
    return kRelations;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_RELATED_OPERATION>> NamesOf() {
    return kOperations;
}
template <>
std::span<const EnumName<BOOTSTRAPPER_ERROR_TYPE>> NamesOf() {
    return kErrorTypes;
}

const wchar_t* AnswerName(int answer) {
    for (const auto& a : kAnswers)
        if (a.value == answer) return a.name;
    // A code without a row gets this text instead of null, so the result can be printed without a
    // check.
    return L"(other)";
}

std::wstring VersionText(DWORD64 v) {
    return fmt::Format(L"%u.%u.%u.%u", static_cast<unsigned>((v >> 48) & 0xFFFF),
                       static_cast<unsigned>((v >> 32) & 0xFFFF), static_cast<unsigned>((v >> 16) & 0xFFFF),
                       static_cast<unsigned>(v & 0xFFFF));
}

// Collects the fields in packed and stores them only on success, so *value keeps its old content
// when the text is refused. "v1.2" gives 0x0001000200000000.
bool ParseVersion(const std::wstring& text, DWORD64* value) {
    DWORD64 packed = 0;
    int fields = 0;
    size_t i = 0;
    if (!text.empty() && (text[0] == L'v' || text[0] == L'V')) i = 1;
    while (fields < 4) {
        // Every field must start with a digit, which refuses an empty text, a lone "v", "1." and
        // "1..2".
        if (i >= text.size() || !iswdigit(text[i])) return false;
        unsigned long part = 0;
        while (i < text.size() && iswdigit(text[i])) {
            part = part * 10 + (text[i] - L'0');
            // Tested after each digit, so part never exceeds 655359 and cannot overflow, however
            // long the number is. 65535 passes and 65536 fails.
            if (part > 0xFFFF) return false;
            ++i;
        }
        // The shift is 48 for the first field, then 32, 16 and 0. Fields that the text leaves out
        // stay zero.
        packed |= static_cast<DWORD64>(part) << (48 - 16 * fields);
        ++fields;
        if (i == text.size()) break;
        if (text[i] != L'.') return false;
        ++i;
    }
    // Refuses text that goes on after four fields, such as "1.2.3.4.5".
    if (i != text.size()) return false;
    *value = packed;
    return true;
}
