/*
 * Turns a parsed script into the settings of a bundle run and compares the finished run with what
 * the script expects. SampleBundle::Load passes each section to a loader, and most loaders give
 * ReadSection a table of key names with readers that write straight into the bundle's fields.
 * ApplyTo hands the engine its share of the settings before the run; after it, CheckRun and
 * CheckProduct return one text for each difference, and RunSummary describes the outcome.
 * Expectations are optional, and one that was not given is not compared. Some checks of CheckRun
 * also read the machine's registry, so they must come before any cleaning up.
 */
#include "SampleBundle.h"
#include "BundleVariables.h"
#include "PoisonedOut.h"
#include "common/Format.h"
#include "common/Raii.h"
#include <cwchar>
#include <functional>
#include <initializer_list>
#include <set>

namespace {

// --- Values -------------------------------------------------------------------------------------------------

bool ParseBool(const std::wstring& v, bool* out) {
    // In the return the comma operator first stores the value and then yields true, the sign that
    // the word was understood. The stored value and the result are two separate things.
    for (const wchar_t* t : {L"1", L"true", L"yes"})
        if (NoCase::Equals(v, t)) return *out = true, true;
    // A false word therefore also returns true; only a word in neither list returns false, and it
    // leaves out untouched.
    for (const wchar_t* f : {L"0", L"false", L"no"})
        if (NoCase::Equals(v, f)) return *out = false, true;
    return false;
}

// Decimal, or hexadecimal with 0x.
bool ParseNumber(const std::wstring& v, long long* out) {
    // For an empty text wcstoll converts nothing and leaves end at the terminator, so the check
    // below would take it for a valid 0.
    if (v.empty()) return false;
    wchar_t* end = nullptr;
    // More than two characters are needed, so a bare "0x" is read as decimal, stops at the x and
    // is refused.
    const bool hex = v.size() > 2 && v[0] == L'0' && (v[1] == L'x' || v[1] == L'X');
    // The hexadecimal digits go through the unsigned conversion, so 16 digits with the top bit set
    // still fit and become a negative number. The decimal branch names base 10, so "010" is ten
    // and not an octal eight.
    const long long n =
        hex ? static_cast<long long>(std::wcstoull(v.c_str() + 2, &end, 16)) : std::wcstoll(v.c_str(), &end, 10);
    // Something is left over after the digits, as in "12a" or "12 ", and the whole value is
    // refused.
    if (!end || *end) return false;
    *out = n;
    return true;
}

// Reads S_OK by name and every other result as a number. The cast through unsigned long keeps the
// low 32 bits, so both spellings of a failure work: "0x80004005" and "-2147467259" give the same
// HRESULT.
bool ParseHresult(const std::wstring& v, HRESULT* out) {
    long long n = 0;
    if (NoCase::Equals(v, L"S_OK")) return *out = S_OK, true;
    if (!ParseNumber(v, &n)) return false;
    *out = static_cast<HRESULT>(static_cast<unsigned long>(n));
    return true;
}

// Looks a word up in a table of names and gives the value beside it. An unknown word returns false
// and leaves out as it was, which ReadSection reports as a bad value.
template <typename T>
bool ParseName(const std::wstring& v, std::span<const EnumName<T>> names, T* out) {
    for (const auto& n : names)
        if (NoCase::Equals(v, n.name)) return *out = n.value, true;
    return false;
}

// The script's words for what only the script names (the engine's own enums are in BundleScript.h).
const EnumName<BOOTSTRAPPER_DISPLAY> kDisplays[] = {{BOOTSTRAPPER_DISPLAY_UNKNOWN, L"unknown"},
                                                    {BOOTSTRAPPER_DISPLAY_EMBEDDED, L"embedded"},
                                                    {BOOTSTRAPPER_DISPLAY_NONE, L"none"},
                                                    {BOOTSTRAPPER_DISPLAY_PASSIVE, L"passive"},
                                                    {BOOTSTRAPPER_DISPLAY_FULL, L"full"}};
const EnumName<BOOTSTRAPPER_RESTART> kRestarts[] = {{BOOTSTRAPPER_RESTART_UNKNOWN, L"unknown"},
                                                    {BOOTSTRAPPER_RESTART_NEVER, L"never"},
                                                    {BOOTSTRAPPER_RESTART_PROMPT, L"prompt"},
                                                    {BOOTSTRAPPER_RESTART_AUTOMATIC, L"automatic"},
                                                    {BOOTSTRAPPER_RESTART_ALWAYS, L"always"}};
const EnumName<BOOTSTRAPPER_RESUME_TYPE> kResumeTypes[] = {{BOOTSTRAPPER_RESUME_TYPE_NONE, L"none"},
                                                           {BOOTSTRAPPER_RESUME_TYPE_INVALID, L"invalid"},
                                                           {BOOTSTRAPPER_RESUME_TYPE_INTERRUPTED, L"interrupted"},
                                                           {BOOTSTRAPPER_RESUME_TYPE_REBOOT_PENDING, L"rebootpending"},
                                                           {BOOTSTRAPPER_RESUME_TYPE_REBOOT, L"reboot"},
                                                           {BOOTSTRAPPER_RESUME_TYPE_SUSPEND, L"suspend"},
                                                           {BOOTSTRAPPER_RESUME_TYPE_ARP, L"arp"}};
const EnumName<ElevationOutcome> kElevations[] = {{ElevationOutcome::Elevated, L"elevated"},
                                                  {ElevationOutcome::Declined, L"declined"},
                                                  {ElevationOutcome::Error, L"error"},
                                                  {ElevationOutcome::Refused, L"refused"},
                                                  {ElevationOutcome::Pending, L"pending"}};
const EnumName<UIScript::ErrorAnswer> kErrorAnswers[] = {{UIScript::ErrorAnswer::Handled, L"handled"},
                                                         {UIScript::ErrorAnswer::EndSetup, L"endsetup"},
                                                         {UIScript::ErrorAnswer::UIError, L"uierror"},
                                                         {UIScript::ErrorAnswer::Vanish, L"vanish"}};
// These are the words ShutdownOutcome returns; a new outcome there needs its word here, or no
// script could expect it.
const wchar_t* const kShutdownOutcomes[] = {L"none", L"restart", L"reload"};
// The value of an expected variable that must not be set.
constexpr wchar_t kNotSet[] = L"(not set)";

// --- Sections -----------------------------------------------------------------------------------------------

// One key of a section: its name and how its value is read (false: a bad value).
struct Key {
    // The name points at a string literal of the loader's table. The table itself lives only as
    // long as the ReadSection call that it is written in.
    const wchar_t* name;
    // Reads and stores in one step: the reader holds a pointer to its target and writes there
    // itself.
    std::function<bool(const std::wstring&)> read;
};

// Returns false in every case, so that a reader can report and leave with one return statement.
// The line number is the section's; the key and the value in the message tell which entry is
// meant. A null error drops the message but not the failure.
bool Fail(const ScriptSection& s, const std::wstring& key, const std::wstring& value, const wchar_t* problem,
          std::wstring* error) {
    if (error)
        *error = fmt::Format(L"[%ls] (line %d): %ls = %ls: %ls", s.name.c_str(), s.line, key.c_str(), value.c_str(),
                             problem);
    return false;
}

// Each entry through the key of its name; an unknown key or a bad value fails.
bool ReadSection(const ScriptSection& s, std::initializer_list<Key> keys, std::wstring* error) {
    // A key that occurs twice runs its reader twice. For plain fields the later value replaces the
    // earlier one, while readers that append, such as those of throw, repeat, variable and
    // logContains, collect them all. The first bad entry ends the section, and what was stored
    // before it stays.
    for (const auto& [key, value] : s.entries) {
        const Key* match = nullptr;
        for (const auto& k : keys)
            if (NoCase::Equals(key, k.name)) match = &k;
        if (!match) return Fail(s, key, value, L"unknown key", error);
        if (!match->read(value)) return Fail(s, key, value, L"bad value", error);
    }
    return true;
}

// Readers for the usual kinds of value.
auto Flag(bool* out) {
    // Like the readers below, this one captures a bare pointer, so the field has to outlive the
    // ReadSection call.
    return [out](const std::wstring& v) { return ParseBool(v, out); };
}
// A flag that an expectation checks only when it is given.
auto OptionalFlag(std::optional<bool>* out) {
    return [out](const std::wstring& v) {
        // The value is read into a local first; a bad one leaves the optional unset instead of set
        // to false.
        bool flag = false;
        if (!ParseBool(v, &flag)) return false;
        *out = flag;
        return true;
    };
}
// Takes its type from the pointer, so one reader serves the signed and unsigned fields of
// different widths. ParseNumber writes a long long, hence the local variable and the cast to the
// field's type.
template <typename N>
auto Integer(N* out) {
    return [out](const std::wstring& v) {
        long long n = 0;
        if (!ParseNumber(v, &n)) return false;
        *out = static_cast<N>(n);
        return true;
    };
}
auto Result(HRESULT* out) {
    return [out](const std::wstring& v) { return ParseHresult(v, out); };
}
// Takes any text, the empty one included, so this reader cannot fail.
auto Text(std::wstring* out) {
    return [out](const std::wstring& v) { return *out = v, true; };
}
// Replaces the whole list; a second line with the same key does not add to the first.
auto List(std::vector<std::wstring>* out) {
    return [out](const std::wstring& v) { return *out = SplitList(v), true; };
}
// For a table given by the caller. The compiler cannot deduce T from a plain array passed as a
// span, so the callers with a table of this file write it out, as in
// Choice<ElevationOutcome>(kElevations, ...).
template <typename T>
auto Choice(std::span<const EnumName<T>> names, T* out) {
    return [names, out](const std::wstring& v) { return ParseName(v, names, out); };
}
// For an enum whose table NamesOf supplies; here T follows from the pointer alone.
template <typename T>
auto Choice(T* out) {
    return Choice(NamesOf<T>(), out);
}

// throw = <Method>[:error] (the engine's slot throws into the application); throwOffEngineThread likewise, but only
// when another thread than the engine's calls it.
auto EngineThrow(BundleScript* script, bool offEngineThreadOnly) {
    // Both keys share this reader and differ only in the flag, which is captured by value. The
    // script is captured as a pointer, since the readers run while it is being filled.
    return [script, offEngineThreadOnly](const std::wstring& v) {
        ScriptedThrow t;
        t.offEngineThreadOnly = offEngineThreadOnly;
        // The entry joins the list only after its text has been parsed, so a refused value adds
        // nothing. Several lines give several entries.
        if (!ParsePeerThrow(v, &t.method, &t.kind)) return false;
        script->throws.push_back(t);
        return true;
    };
}

bool LoadBundleSection(const ScriptSection& s, SampleBundle* b, std::wstring* error) {
    BundleScript& script = b->script;
    return ReadSection(s,
                       {
                           {L"installed", Flag(&script.installed)},
                           {L"perMachine", Flag(&script.perMachine)},
                           {L"elevation", Choice<ElevationOutcome>(kElevations, &script.elevation)},
                           {L"elevationError", Result(&script.elevationError)},
                           {L"applyLaunchFailures", Integer(&script.applyLaunchFailures)},
                           {L"throw", EngineThrow(&script, false)},
                           {L"throwOffEngineThread", EngineThrow(&script, true)},
                           {L"repeat",
                            [&script](const std::wstring& v) {
                                // An empty value would name no callback, so it is refused instead
                                // of being stored.
                                if (v.empty()) return false;
                                script.repeatedCallbacks.push_back(v);
                                return true;
                            }},
                           {L"managedRuntime",
                            [b](const std::wstring& v) {
                                // Both words are tested before the flag is set; otherwise a
                                // misspelt "missing" would silently count as present.
                                if (!NoCase::Equals(v, L"present") && !NoCase::Equals(v, L"missing")) return false;
                                b->managedRuntimeMissing = NoCase::Equals(v, L"missing");
                                return true;
                            }},
                           {L"timeoutMs",
                            [b](const std::wstring& v) {
                                long long n = 0;
                                // Zero and negative limits are refused, as the cast to DWORD would
                                // turn a negative one into a very long wait.
                                if (!ParseNumber(v, &n) || n <= 0) return false;
                                b->timeoutMs = static_cast<DWORD>(n);
                                return true;
                            }},
                       },
                       error);
}

// <name>:<HRESULT>, the name being everything before the last colon.
auto NamedResult(std::vector<std::pair<std::wstring, HRESULT>>* out) {
    return [out](const std::wstring& v) {
        // The last colon is the separator because the name may hold colons itself:
        // "A:B:0x80004005" gives the name "A:B" and the result 0x80004005. ReadFailure, whose
        // names are methods, splits at the first one.
        const size_t colon = v.rfind(L':');
        HRESULT hr = S_OK;
        // A name must stand before the colon, and the result must be a failure: these lists hold
        // only reads, writes and conditions that go wrong, so S_OK is a bad value here.
        if (colon == std::wstring::npos || colon == 0 || !ParseHresult(config::Trim(v.substr(colon + 1)), &hr) ||
            SUCCEEDED(hr))
            return false;
        out->emplace_back(config::Trim(v.substr(0, colon)), hr);
        return true;
    };
}

// The bundle engine's refusals: its requests, variable writes and reads, and conditions.
bool LoadEngineSection(const ScriptSection& s, SampleBundle* b, std::wstring* error) {
    BundleScript& script = b->script;
    // The four requests take any HRESULT, S_OK included, and keep the last one given. The three
    // keys read by NamedResult take failures only and collect one entry for each line.
    return ReadSection(s,
                       {
                           {L"detect", Result(&script.detectRequestResult)},
                           {L"plan", Result(&script.planRequestResult)},
                           {L"apply", Result(&script.applyRequestResult)},
                           {L"quit", Result(&script.quitRequestResult)},
                           {L"setVariable", NamedResult(&script.variableWriteFailures)},
                           {L"getVariable", NamedResult(&b->variableReadFailures)},
                           {L"condition", NamedResult(&b->conditionFailures)},
                       },
                       error);
}

bool LoadCommandSection(const ScriptSection& s, BundleCommandRecord* c, std::wstring* error) {
    // The texts are stored in the record itself, because BundleCommandRecord::Get later hands out
    // pointers to them.
    return ReadSection(s,
                       {
                           {L"action", Choice(&c->action)},
                           {L"display", Choice<BOOTSTRAPPER_DISPLAY>(kDisplays, &c->display)},
                           {L"restart", Choice<BOOTSTRAPPER_RESTART>(kRestarts, &c->restart)},
                           {L"commandLine", Text(&c->commandLine)},
                           {L"show", Integer(&c->nCmdShow)},
                           {L"resume", Choice<BOOTSTRAPPER_RESUME_TYPE>(kResumeTypes, &c->resumeType)},
                           {L"relation", Choice(&c->relationType)},
                           {L"passthrough", Flag(&c->passthrough)},
                           {L"layoutDirectory", Text(&c->layoutDirectory)},
                       },
                       error);
}

bool LoadPackageSection(const std::wstring& id, const ScriptSection& s, ScriptedPackage* p, std::wstring* error) {
    // Entry appends a new package without an Id, so it has to be set here; only then does a later
    // section of the same Id find this package again. Keys that such a later section leaves out
    // keep their earlier values.
    p->id = id;
    return ReadSection(s,
                       {
                           {L"state", Choice(&p->state)},
                           {L"detect", Result(&p->detectResult)},
                           {L"vital", Flag(&p->vital)},
                           {L"sourceMissing", Flag(&p->sourceMissing)},
                           {L"acquire", Result(&p->acquireResult)},
                           {L"verify", Result(&p->verifyResult)},
                           {L"cacheFailures", Integer(&p->cacheFailures)},
                           {L"execute", Result(&p->executeResult)},
                           {L"executeFailures", Integer(&p->executeFailures)},
                           {L"errorType", Choice(&p->errorType)},
                           {L"errorCode", Integer(&p->errorCode)},
                           {L"errorText", Text(&p->errorText)},
                           {L"restart", Choice(&p->restart)},
                           {L"filesInUse", List(&p->filesInUse)},
                           {L"msi", Text(&p->msi)},
                           {L"msiProperties", Text(&p->msiProperties)},
                           {L"exe", Text(&p->exe)},
                           {L"installCommand", Text(&p->installCommand)},
                           {L"repairCommand", Text(&p->repairCommand)},
                           {L"uninstallCommand", Text(&p->uninstallCommand)},
                       },
                       error);
}

bool LoadRelatedSection(const std::wstring& id, const ScriptSection& s, ScriptedRelatedBundle* b, std::wstring* error) {
    // Set for the same reason as a package's Id: it is what Entry searches by.
    b->id = id;
    return ReadSection(s,
                       {
                           {L"relation", Choice(&b->relation)},
                           {L"operation", Choice(&b->operation)},
                           {L"tag", Text(&b->tag)},
                           {L"perMachine", Flag(&b->perMachine)},
                           {L"version", [b](const std::wstring& v) { return ParseVersion(v, &b->version); }},
                           {L"execute", Result(&b->executeResult)},
                       },
                       error);
}

// start = start | cancel | end:<reason> | uierror | none
bool ReadStartAnswer(const std::wstring& v, UIScript* ui) {
    long long reason = 0;
    // Besides the words listed above, "vanish" is accepted as well.
    if (NoCase::Equals(v, L"start"))
        ui->start = UIScript::StartAnswer::Start;
    else if (NoCase::Equals(v, L"cancel")) {
        // A short form of "end:" with the reason END_REASON_CANCELLED.
        ui->start = UIScript::StartAnswer::EndSetup;
        ui->startEndReason = END_REASON_CANCELLED;
    } else if (v.size() > 4 && NoCase::Equals(v.substr(0, 4), L"end:") && ParseNumber(v.substr(4), &reason)) {
        // "end:2" arrives here with the reason 2. A bare "end:" is too short for the condition and
        // "end:x" fails its ParseNumber, so both run through the remaining words and are refused.
        ui->start = UIScript::StartAnswer::EndSetup;
        ui->startEndReason = static_cast<int>(reason);
    } else if (NoCase::Equals(v, L"uierror"))
        ui->start = UIScript::StartAnswer::UIError;
    else if (NoCase::Equals(v, L"vanish"))
        ui->start = UIScript::StartAnswer::Vanish;
    else if (NoCase::Equals(v, L"none"))
        ui->start = UIScript::StartAnswer::None;
    else
        return false;
    return true;
}

// fail = <Method>:<HRESULT>
bool ReadFailure(const std::wstring& v, UIScript* ui) {
    const size_t colon = v.find(L':');
    HRESULT hr = S_OK;
    // S_OK is allowed here, unlike in NamedResult.
    if (colon == std::wstring::npos || !ParseHresult(config::Trim(v.substr(colon + 1)), &hr)) return false;
    // One result for each method: a second line for the same method replaces the first.
    ui->failures[config::Trim(v.substr(0, colon))] = hr;
    return true;
}

bool LoadUISection(const ScriptSection& s, UIScript* ui, std::wstring* error) {
    return ReadSection(s,
                       {
                           {L"start", [ui](const std::wstring& v) { return ReadStartAnswer(v, ui); }},
                           {L"action", Integer(&ui->action)},
                           {L"languages", [ui](const std::wstring& v) { return ui->languages = v, true; }},
                           {L"removeShared", Flag(&ui->removeShared)},
                           {L"removeUserSettings", Flag(&ui->removeUserSettings)},
                           {L"narv2018", Flag(&ui->narv2018)},
                           {L"narv2019", Flag(&ui->narv2019)},
                           {L"startDelayMs", Integer(&ui->startDelayMs)},
                           {L"cancelAtState", Integer(&ui->cancelAtState)},
                           {L"errorAnswer", Choice<UIScript::ErrorAnswer>(kErrorAnswers, &ui->errorAnswer)},
                           {L"errorEndReason", Integer(&ui->errorEndReason)},
                           {L"restartNow", Flag(&ui->restartNow)},
                           {L"answerComplete", Flag(&ui->answerComplete)},
                           {L"endSetupOnFinalState", Flag(&ui->endSetupOnFinalState)},
                           {L"closeOnShutdown", Flag(&ui->closeOnShutdown)},
                           {L"closedResult", Result(&ui->closedResult)},
                           {L"config", Flag(&ui->implementConfig)},
                           {L"fail", [ui](const std::wstring& v) { return ReadFailure(v, ui); }},
                           {L"throw",
                            [ui](const std::wstring& v) {
                                // Parsed into locals, so a refused value leaves the map alone. The
                                // map holds one throw for each method and the last line wins,
                                // whereas the engine's throws are a list.
                                std::wstring method;
                                PeerThrow kind = PeerThrow::Allocation;
                                if (!ParsePeerThrow(v, &method, &kind)) return false;
                                ui->throws[method] = kind;
                                return true;
                            }},
                       },
                       error);
}

// Splits at the commas that stand outside parentheses ("A(x, y):1, B:0" gives "A(x, y):1" and "B:0").
std::vector<std::wstring> SplitOutsideParentheses(const std::wstring& text) {
    // Needed for uiCalls, whose items may carry arguments with commas of their own.
    std::vector<std::wstring> items;
    std::wstring item;
    int depth = 0;
    for (const wchar_t c : text) {
        // Only a comma at depth 0 separates. In "A(x, y):1, B:0" the first comma is met at depth 1
        // and stays in the item; the second is met at depth 0 and ends it.
        if (c == L',' && depth == 0) {
            items.push_back(config::Trim(item));
            item.clear();
            continue;
        }
        // The parentheses are counted and also kept, since CountCalls compares the item with a
        // text that contains them.
        depth += c == L'(' ? 1 : c == L')' ? -1 : 0;
        item += c;
    }
    // The last item has no comma behind it and is added here. An empty one is dropped, so a
    // trailing comma does no harm, while an empty item between two commas is kept and later fails
    // for want of a colon.
    if (!config::Trim(item).empty()) items.push_back(config::Trim(item));
    return items;
}

// An expected package list; an empty value means none.
auto ExpectedList(std::optional<std::vector<std::wstring>>* out) {
    // Giving the key at all sets the optional and turns the check on. A key left out leaves it
    // unset, and the comparison is skipped.
    return [out](const std::wstring& v) { return *out = SplitList(v), true; };
}

bool LoadExpectSection(const ScriptSection& s, RunExpectation* e, std::wstring* error) {
    return ReadSection(
        s,
        {
            {L"exitCode",
             [e](const std::wstring& v) {
                 long long n = 0;
                 if (!ParseNumber(v, &n)) return false;
                 // The cast keeps the low 32 bits, so a failure may be written as 0x80070642 or as
                 // the negative decimal number of the same bits.
                 e->exitCode = static_cast<DWORD>(n);
                 return true;
             }},
            {L"shutdown",
             [e](const std::wstring& v) {
                 // The table's spelling is stored, not the script's, so messages show the same
                 // words on both sides.
                 for (const wchar_t* outcome : kShutdownOutcomes)
                     if (NoCase::Equals(v, outcome)) return e->shutdown = outcome, true;
                 return false;
             }},
            {L"executed", ExpectedList(&e->executed)},
            {L"failed", ExpectedList(&e->failed)},
            {L"rolledBack", ExpectedList(&e->rolledBack)},
            {L"uiStates",
             [e](const std::wstring& v) {
                 // Collected in a local list first: one bad number refuses the whole value and
                 // leaves the expectation unset.
                 std::vector<int> states;
                 for (const auto& item : SplitList(v)) {
                     long long n = 0;
                     if (!ParseNumber(item, &n)) return false;
                     states.push_back(static_cast<int>(n));
                 }
                 e->uiStates = states;
                 return true;
             }},
            {L"planned", ExpectedList(&e->planned)},
            {L"variable",
             [e](const std::wstring& v) {
                 // Split at the first equals sign, so the value may contain more of them. The
                 // value "(not set)" asks for a variable that has no value, and CheckRun compares
                 // it with kNotSet exactly as written.
                 const size_t equals = v.find(L'=');
                 if (equals == std::wstring::npos) return false;
                 e->variables.emplace_back(config::Trim(v.substr(0, equals)), config::Trim(v.substr(equals + 1)));
                 return true;
             }},
            {L"storedRequests",
             [e](const std::wstring& v) {
                 // Two optionals are nested here. The outer one says that the script has an
                 // expectation, the inner one whether a value should be stored. "(none)" must
                 // therefore assign an empty std::optional<std::wstring>; a plain std::nullopt
                 // would clear the outer one and switch the check off.
                 e->storedRequests =
                     NoCase::Equals(v, L"(none)") ? std::optional<std::wstring>() : std::optional<std::wstring>(v);
                 return true;
             }},
            {L"storedKey", OptionalFlag(&e->storedKey)},
            {L"pendingDelete", OptionalFlag(&e->pendingDelete)},
            {L"uiCalls",
             [e](const std::wstring& v) {
                 // Each item is a call and its count. A count of 0 is a real expectation: the call
                 // must not have happened.
                 for (const auto& item : SplitOutsideParentheses(v)) {
                     const size_t colon = item.rfind(L':');
                     long long n = 0;
                     // The last colon is taken, since the arguments before it may hold colons.
                     if (colon == std::wstring::npos || !ParseNumber(config::Trim(item.substr(colon + 1)), &n))
                         return false;
                     e->uiCalls.emplace_back(config::Trim(item.substr(0, colon)), static_cast<size_t>(n));
                 }
                 return true;
             }},
            {L"logContains", [e](const std::wstring& v) { return e->logContains.push_back(v), true; }},
            {L"logLacks", [e](const std::wstring& v) { return e->logLacks.push_back(v), true; }},
            {L"logOnce", [e](const std::wstring& v) { return e->logOnce.push_back(v), true; }},
            {L"programs", ExpectedList(&e->programs)},
            {L"productClosed", OptionalFlag(&e->productClosed)},
            {L"runOnce",
             [e](const std::wstring& v) {
                 // Nested like storedRequests: "(none)" expects that there is no entry, while a
                 // missing key expects nothing.
                 e->runOnce =
                     NoCase::Equals(v, L"(none)") ? std::optional<std::wstring>() : std::optional<std::wstring>(v);
                 return true;
             }},
        },
        error);
}

bool LoadProductSection(const ScriptSection& s, ProductScript* p, std::wstring* error) {
    // Sets the optional even for an empty text. ProductDouble::LayOut depends on the difference:
    // an empty text becomes an empty registry value, an optional left unset becomes no value at
    // all.
    const auto value = [](std::optional<std::wstring>* out) {
        return [out](const std::wstring& v) { return *out = v, true; };
    };
    return ReadSection(s,
                       {
                           {L"registered", Flag(&p->registered)},
                           {L"setupLanguages", value(&p->setupLanguages)},
                           {L"installerUILanguage", value(&p->installerUILanguage)},
                           {L"primaryLanguage", value(&p->primaryLanguage)},
                           {L"ostrello", value(&p->ostrello)},
                           {L"target", value(&p->target)},
                           {L"programDelayMs", Integer(&p->programDelayMs)},
                           {L"running", Flag(&p->running)},
                       },
                       error);
}

// [numbers], [versions], [conditions]: any name, each value read by parse into the list.
template <typename T, typename Parse>
bool LoadValues(const ScriptSection& s, std::vector<std::pair<std::wstring, T>>* list, Parse parse,
                std::wstring* error) {
    // No table of keys here, since the script makes up the names, so an unknown key cannot occur.
    // Entries are appended, a repeated name included; ApplyTo passes them on in this order.
    for (const auto& [name, v] : s.entries) {
        T value{};
        if (!parse(v, &value)) return Fail(s, name, v, L"bad value", error);
        list->emplace_back(name, value);
    }
    return true;
}

std::wstring Join(const std::vector<std::wstring>& items) {
    std::wstring out;
    for (const auto& i : items) out += (out.empty() ? L"" : L", ") + i;
    // An empty list gets a word of its own, so that a message never ends in nothing after
    // "expected" or "got".
    return out.empty() ? L"(none)" : out;
}

std::wstring JoinStates(const std::vector<int>& states) {
    std::vector<std::wstring> items;
    for (int s : states) items.push_back(std::to_wstring(s));
    return Join(items);
}

// The user-interface states by the names the user interface shows them under.
const wchar_t* StateName(int state) {
    // The state's number is the index: 1 is Detecting, 8 is Failed, and 0 has no name. The bound 9
    // below is the length of this table and has to grow with it.
    static const wchar_t* const names[] = {L"?",        L"Detecting", L"Planning",  L"Acquiring", L"Applying",
                                           L"Rollback", L"Complete",  L"Cancelled", L"Failed"};
    return state >= 0 && state < 9 ? names[state] : L"?";
}

// Gives "<id>:<requested state>", the form in which a script writes its planned expectation;
// changing it changes what scripts must say.
std::wstring PlannedText(const BundleEngineDouble::PlannedPackage& p) { return p.id + L":" + NameOf(p.requested); }

// The bundle's key of stored requested components.
std::wstring StoredRequestsKey(const std::wstring& bundleName) {
    return L"Software\\Orinthal\\Installer\\" + bundleName;
}

// The stored requested components of a bundle, nothing when no value is stored, "(damaged)" for a value that is no
// text.
std::optional<std::wstring> StoredRequests(const std::wstring& bundleName) {
    // Nothing is returned both when the key cannot be opened and when it lacks the value.
    // StoredRequestsKeyExists tells these two apart.
    raii::RegKey opened;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoredRequestsKey(bundleName).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                        opened.put()) != ERROR_SUCCESS)
        return std::nullopt;
    // A text that does not fit these 4096 characters makes the read fail with a status other than
    // "not found", so it is reported as damaged too.
    wchar_t value[4096] = {};
    DWORD size = sizeof(value);
    const LSTATUS status =
        ::RegGetValueW(opened.get(), nullptr, L"InstallRequestedComponents", RRF_RT_REG_SZ, nullptr, value, &size);
    // This status has to be sorted out first: it is the ordinary case of no value, and the line
    // below turns every other failure into "(damaged)". RRF_RT_REG_SZ makes a value of another
    // type such a failure.
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) return L"(damaged)";
    return std::wstring(value);
}

bool StoredRequestsKeyExists(const std::wstring& bundleName) {
    // Asks for the key alone, whatever it holds. A key can stay behind after its value is gone,
    // which StoredRequests would not show.
    raii::RegKey opened;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoredRequestsKey(bundleName).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                           opened.put()) == ERROR_SUCCESS;
}

// The user interface's calls, each as "Name" and as "Name(args)".
size_t CountCalls(const ManagedUIDouble& ui, const std::wstring& call) {
    // A bare name counts all calls of that name, whatever their arguments; with arguments only an
    // exact match counts. If f was called with "1" and with "2", "f" gives 2 and "f(1)" gives 1.
    size_t n = 0;
    for (const auto& c : ui.Calls())
        if (c.name == call || c.name + L"(" + c.args + L")" == call) ++n;
    return n;
}

// A restart outranks a reload when both were requested.
std::wstring ShutdownOutcome(const BundleEngineDouble::RunResult& r) {
    return r.restartRequested ? L"restart" : r.reloadRequested ? L"reload" : L"none";
}

}  // namespace

namespace {

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The pairs of PendingFileRenameOperations: a source ("\\??\\" and the path) and a target (empty: delete).
std::vector<std::wstring> PendingRenames() {
    // The first call asks only for the size, in bytes; the second reads the data. When the value
    // is missing, or has outgrown the buffer between the two calls, the list is empty.
    DWORD size = 0;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                       &size) != ERROR_SUCCESS)
        return {};
    // The extra zero character gives the search below a terminator to find even when the stored
    // data lacks its last one.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ, nullptr, data.data(),
                       &size) != ERROR_SUCCESS)
        return {};
    std::vector<std::wstring> entries;
    // Empty strings are kept, because an empty target is what marks a deletion. The characters
    // "a", 0, 0, "b", 0, "c", 0, 0 give five entries: a, an empty one, b, c, and an empty one from
    // the closing terminator. Five is odd, so the last is dropped, and the pairs (a, delete) and
    // (b, c) remain.
    for (size_t at = 0; at < size / sizeof(wchar_t);) {
        const size_t end = data.find(L'\0', at);
        entries.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    // A multi-string ends with an empty string of its own.
    while (!entries.empty() && entries.size() % 2 && entries.back().empty()) entries.pop_back();
    return entries;
}

bool NamesFile(std::wstring entry, const std::wstring& path) {
    if (entry.rfind(L"\\??\\", 0) == 0) entry.erase(0, 4);
    return !path.empty() && NoCase::Equals(entry, path);
}

}  // namespace

bool IsMarkedForDeletion(const std::wstring& path) {
    const auto entries = PendingRenames();
    // Sources stand at the even positions, hence the step of two. A pair with a target is a rename
    // and does not count; a source at the very end without a partner counts as a deletion.
    for (size_t i = 0; i < entries.size(); i += 2)
        if (NamesFile(entries[i], path) && (i + 1 >= entries.size() || entries[i + 1].empty())) return true;
    return false;
}

// Rewrites the list without the deletions of this path. Renames of the same file and the entries
// of other programs are copied over in their order.
void UnmarkForDeletion(const std::wstring& path) {
    const auto entries = PendingRenames();
    std::wstring kept;
    bool changed = false;
    for (size_t i = 0; i < entries.size(); i += 2) {
        const std::wstring target = i + 1 < entries.size() ? entries[i + 1] : std::wstring();
        if (NamesFile(entries[i], path) && target.empty()) {
            changed = true;
            continue;
        }
        // Each zero is added as a single character, so it becomes part of the text; a string
        // literal would end at it and add nothing. An empty target still gets its terminator,
        // which keeps the pairs aligned.
        kept += entries[i] + L'\0' + target + L'\0';
    }
    // Without a match the machine's value is not written at all.
    if (!changed) return;
    raii::RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return;
    // With no pair left the value is removed rather than stored as an empty list.
    if (kept.empty()) {
        ::RegDeleteValueW(key.get(), kPendingRenames);
        return;
    }
    // One more zero closes the multi-string, after the terminators of the single strings.
    kept += L'\0';
    ::RegSetValueExW(key.get(), kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
}

namespace {

// The chain entry with this Id: a section for an Id listed before changes that entry, a new Id is appended.
template <typename T>
T& Entry(std::vector<T>& chain, const std::wstring& id) {
    // Ids are compared exactly, with upper and lower case distinct, unlike the section names in
    // Load.
    for (auto& entry : chain)
        if (entry.id == id) return entry;
    // The new entry has no Id yet; the section's loader sets it. The reference returned is good
    // only until the next append, which may move the vector's elements.
    chain.emplace_back();
    return chain.back();
}

}  // namespace

// Fills the engine's structure with pointers into this record's own strings, so the record must
// outlive the structure and must not be changed while it is in use. An empty command line is
// passed as an empty string, an empty layout directory as null.
BOOTSTRAPPER_COMMAND BundleCommandRecord::Get() {
    BOOTSTRAPPER_COMMAND c{};
    c.action = action;
    c.display = display;
    c.restart = restart;
    c.wzCommandLine = commandLine.data();
    c.nCmdShow = nCmdShow;
    c.resumeType = resumeType;
    c.hwndSplashScreen = nullptr;
    c.relationType = relationType;
    c.fPassthrough = passthrough ? TRUE : FALSE;
    c.wzLayoutDirectory = layoutDirectory.empty() ? nullptr : layoutDirectory.data();
    return c;
}

// Goes through the sections in the file's order and stops at the first that fails. The bundle is
// filled in place, so after a failure it holds whatever was read before. Sections may repeat: a
// later one overrides plain values and adds to lists.
bool SampleBundle::Load(const ScriptFile& file, SampleBundle* b, std::wstring* error) {
    for (const auto& s : file.sections) {
        const std::wstring& name = s.name;
        bool ok = true;
        if (NoCase::Equals(name, L"bundle"))
            ok = LoadBundleSection(s, b, error);
        else if (NoCase::Equals(name, L"engine"))
            ok = LoadEngineSection(s, b, error);
        else if (NoCase::Equals(name, L"command"))
            ok = LoadCommandSection(s, &b->command, error);
        else if (NoCase::Equals(name, L"ui"))
            ok = LoadUISection(s, &b->ui, error);
        else if (NoCase::Equals(name, L"expect"))
            ok = LoadExpectSection(s, &b->expect, error);
        else if (NoCase::Equals(name, L"product"))
            ok = LoadProductSection(s, &b->product, error);
        else if (NoCase::Equals(name, L"strings"))
            b->strings.insert(b->strings.end(), s.entries.begin(), s.entries.end());
        else if (NoCase::Equals(name, L"numbers"))
            ok = LoadValues(s, &b->numbers, ParseNumber, error);
        else if (NoCase::Equals(name, L"versions"))
            ok = LoadValues(s, &b->versions, ParseVersion, error);
        else if (NoCase::Equals(name, L"conditions"))
            ok = LoadValues(s, &b->conditions, ParseBool, error);
        else {
            // Sections with an Id are split at the first space or tab: "package my app" gives the
            // word "package" and the Id "my app", as later spaces belong to the Id.
            const size_t space = name.find_first_of(L" \t");
            const std::wstring word = space == std::wstring::npos ? name : name.substr(0, space);
            const std::wstring id = space == std::wstring::npos ? std::wstring() : config::Trim(name.substr(space + 1));
            // The Id must not be empty, so a section named only "package" or "related" ends as an
            // unknown section.
            if (NoCase::Equals(word, L"package") && !id.empty()) {
                ok = LoadPackageSection(id, s, &Entry(b->script.packages, id), error);
            } else if (NoCase::Equals(word, L"related") && !id.empty()) {
                ok = LoadRelatedSection(id, s, &Entry(b->script.relatedBundles, id), error);
            } else {
                if (error) *error = fmt::Format(L"line %d: unknown section [%ls]", s.line, name.c_str());
                return false;
            }
        }
        if (!ok) return false;
    }
    return true;
}

// Adds to the bundle it is given and does not clear it, so several files can be loaded one after
// another. Errors from Load get the path in front; those of ScriptFile::Load are passed on as they
// come.
bool SampleBundle::LoadFile(const std::wstring& path, SampleBundle* bundle, std::wstring* error) {
    ScriptFile file;
    if (!ScriptFile::Load(path, &file, error)) return false;
    if (!Load(file, bundle, error)) {
        if (error) *error = path + L": " + *error;
        return false;
    }
    return true;
}

// Hands over only what concerns the engine. The command, user interface, product, expectations,
// time limit and the missing managed runtime stay with the caller. Entries go in the order of
// their lists, and a repeated name is passed on each time. The bundle is not changed, so it can be
// applied to more than one engine.
void SampleBundle::ApplyTo(BundleEngineDouble& engine) const {
    engine.SetScript(script);
    for (const auto& [name, value] : strings) engine.SetString(name, value);
    for (const auto& [name, value] : numbers) engine.SetNumeric(name, value);
    for (const auto& [name, value] : versions) engine.SetVersion(name, value);
    for (const auto& [text, truth] : conditions) engine.SetCondition(text, truth);
    for (const auto& [name, hr] : variableReadFailures) engine.SetVariableFailure(name, hr);
    for (const auto& [text, hr] : conditionFailures) engine.SetConditionFailure(text, hr);
}

// Looks for a line that begins with the application's prefix and holds the code as 0x and eight
// upper-case digits, such as 0x80070642. Other spellings of the same code do not count.
bool LogNamesExitCode(const BundleEngineDouble& engine, DWORD exitCode) {
    const std::wstring code = fmt::Format(L"0x%08lX", static_cast<unsigned long>(exitCode));
    for (const auto& line : engine.LogLines())
        if (line.text.rfind(L"SetupApp: ", 0) == 0 && line.text.find(code) != std::wstring::npos) return true;
    return false;
}

// Gathers all problems instead of stopping at the first, so one run shows everything that differs;
// an empty list means that it passed. The checks before the exit code's comparison need no
// expectation, apart from the one for a missing user-interface double. Call it after the run has
// ended.
std::vector<std::wstring> CheckRun(const RunExpectation& e, const BundleEngineDouble& engine,
                                   const ManagedUIDouble* ui) {
    std::vector<std::wstring> problems;
    const auto r = engine.Result();
    for (const auto& v : engine.Violations()) problems.push_back(L"violation: " + v);
    if (!r.ended) problems.push_back(L"the run did not end");
    // The count covers the whole process, so it must have been reset with ForgetPoisonedUses
    // before this run, or earlier uses are reported here.
    if (const long uses = PoisonedUses())
        problems.push_back(fmt::Format(L"a failed call's out-parameter was used (%ld times)", uses));
    // Only codes with the failure bit need a log line: 0x80070642 does, while 3010, being no
    // failing HRESULT, does not.
    if (r.exitCode && FAILED(static_cast<HRESULT>(*r.exitCode)) && !LogNamesExitCode(engine, *r.exitCode))
        problems.push_back(fmt::Format(L"no line of the application names the exit code 0x%08lX",
                                       static_cast<unsigned long>(*r.exitCode)));
    if (ui) {
        for (const wchar_t* reserved : {L"Reserved13", L"Reserved14"})
            if (ui->CallCount(reserved))
                problems.push_back(std::wstring(L"the user interface's reserved slot was called: ") + reserved);
    } else if (e.uiStates || !e.uiCalls.empty()) {
        // Without the double neither could be compared; reporting this keeps such a script from
        // passing with its expectations unchecked.
        problems.push_back(L"uiStates and uiCalls need the user-interface double");
    }
    if (e.exitCode) {
        // A run in which nobody asked the engine to quit has no exit code at all, which is told
        // apart from a wrong one.
        if (!r.exitCode)
            problems.push_back(fmt::Format(L"exit code: expected 0x%08lX, the engine was never asked to quit",
                                           static_cast<unsigned long>(*e.exitCode)));
        else if (*r.exitCode != *e.exitCode)
            problems.push_back(fmt::Format(L"exit code: expected 0x%08lX, got 0x%08lX",
                                           static_cast<unsigned long>(*e.exitCode),
                                           static_cast<unsigned long>(*r.exitCode)));
    }
    if (e.shutdown && !NoCase::Equals(*e.shutdown, ShutdownOutcome(r)))
        problems.push_back(L"shut-down: expected " + *e.shutdown + L", got " + ShutdownOutcome(r));
    // Compares element by element, so the order counts as well as the contents. An unset
    // expectation is skipped, while a set but empty one demands an empty list.
    auto compare = [&](const wchar_t* what, const std::optional<std::vector<std::wstring>>& want,
                       const std::vector<std::wstring>& got) {
        if (want && *want != got)
            problems.push_back(std::wstring(what) + L": expected " + Join(*want) + L", got " + Join(got));
    };
    compare(L"executed", e.executed, r.executed);
    compare(L"failed", e.failed, r.failed);
    compare(L"rolled back", e.rolledBack, r.rolledBack);
    if (ui && e.uiStates && *e.uiStates != ui->States())
        problems.push_back(L"UI states: expected " + JoinStates(*e.uiStates) + L", got " + JoinStates(ui->States()));
    if (e.planned) {
        std::vector<std::wstring> planned;
        for (const auto& p : r.planned) planned.push_back(PlannedText(p));
        compare(L"planned", e.planned, planned);
    }
    for (const auto& [name, value] : e.variables) {
        const auto actual = engine.String(name);
        // For "(not set)" any value is a problem. Otherwise an optional without a value differs
        // from every text, so a missing variable is reported too, even if the empty text was
        // expected.
        if (value == kNotSet ? actual.has_value() : actual != value)
            problems.push_back(L"variable " + name + L": expected " + value + L", got " +
                               (actual ? *actual : std::wstring(kNotSet)));
    }
    if (e.storedRequests) {
        // The order of the stored Ids is the component manager's own; compare them as sets.
        const auto asSet = [](const std::optional<std::wstring>& ids) {
            // The outer optional is kept beside the set, so "nothing stored" stays different from
            // "an empty list stored". "a|b" and "b|a" compare equal, and a repeated Id counts
            // once.
            std::optional<std::set<std::wstring>> set;
            if (ids) {
                const auto items = SplitList(*ids, L'|');
                set.emplace(items.begin(), items.end());
            }
            return set;
        };
        // The bundle's name comes from the engine's variable and leads to the key in the machine's
        // registry, so this reads the state as it is now.
        const auto stored = StoredRequests(engine.String(bundle_variables::kWixBundleName).value_or(L""));
        if (asSet(stored) != asSet(*e.storedRequests))
            problems.push_back(L"stored requested components: expected " + e.storedRequests->value_or(L"(none)") +
                               L", got " + stored.value_or(L"(none)"));
    }
    // Checked apart from the stored value, because the key can outlive it.
    if (e.storedKey) {
        const bool exists = StoredRequestsKeyExists(engine.String(bundle_variables::kWixBundleName).value_or(L""));
        if (exists != *e.storedKey)
            problems.push_back(exists ? L"the bundle's key of stored requested components is still there"
                                      : L"the bundle's key of stored requested components is gone");
    }
    if (e.pendingDelete) {
        // If the variable has no value, the path is empty and matches no entry, so the bundle
        // counts as not marked.
        const bool marked =
            IsMarkedForDeletion(engine.String(bundle_variables::kWixBundleOriginalSource).value_or(L""));
        if (marked != *e.pendingDelete)
            problems.push_back(marked ? L"the bundle file is marked for deletion at the next restart"
                                      : L"the bundle file is not marked for deletion at the next restart");
    }
    if (ui) {
        for (const auto& [call, count] : e.uiCalls) {
            // The script's spelling decides what is counted, a bare name or a call with its
            // arguments; the count must then match exactly.
            const size_t n = CountCalls(*ui, call);
            if (n != count)
                problems.push_back(
                    fmt::Format(L"user interface call %ls: expected %zu times, got %zu", call.c_str(), count, n));
        }
    }
    for (const auto& text : e.logContains)
        if (!engine.LogContains(text)) problems.push_back(L"the log lacks: " + text);
    for (const auto& text : e.logLacks)
        if (engine.LogContains(text)) problems.push_back(L"the log holds: " + text);
    // Stricter than logContains: a text that occurs twice is a problem, and so is one that does
    // not occur.
    for (const auto& text : e.logOnce)
        if (const size_t n = engine.LogCount(text); n != 1)
            problems.push_back(fmt::Format(L"the log holds %zu times (not once): %ls", n, text.c_str()));
    return problems;
}

// Kept apart from CheckRun because its input comes from the product double: the started programs
// and the RunOnce command, both read after the run.
std::vector<std::wstring> CheckProduct(const RunExpectation& e, const std::vector<std::wstring>& programs,
                                       const std::optional<std::wstring>& runOnce) {
    std::vector<std::wstring> problems;
    // The order counts, and the end of a program is an entry of its own, so a program that ran and
    // finished takes two items in the script.
    if (e.programs && *e.programs != programs)
        problems.push_back(L"programs: expected " + Join(*e.programs) + L", got " + Join(programs));
    // The outer optional is the expectation, the inner one the entry. If "(none)" was expected,
    // any entry found is a problem, and a missing entry is one if a command was expected.
    if (e.runOnce && *e.runOnce != runOnce)
        problems.push_back(L"RunOnce entry: expected " + e.runOnce->value_or(L"(none)") + L", got " +
                           runOnce.value_or(L"(none)"));
    return problems;
}

// Describes a run for a reader, whether or not it met its expectations. Without the user-interface
// double the line of its states is left out.
std::wstring RunSummary(const BundleEngineDouble& engine, const ManagedUIDouble* ui) {
    const auto r = engine.Result();
    std::wstring out;
    out += r.exitCode ? fmt::Format(L"Exit code:    0x%08lX\n", static_cast<unsigned long>(*r.exitCode))
                      : std::wstring(L"Exit code:    (the engine was never asked to quit)\n");
    out += L"Shut-down:    " + ShutdownOutcome(r) + (r.ended ? L"" : L" (the run did not end)") + L"\n";
    out += fmt::Format(L"Phases:       detect %d, plan %d, apply %d\n", r.detectCount, r.planCount, r.applyCount);
    std::wstring planned;
    // Shows both what was requested for the package and, in parentheses, the action that was
    // planned to carry it out; CheckRun compares the requested state only.
    for (const auto& p : r.planned)
        planned += (planned.empty() ? L"" : L", ") + PlannedText(p) + L" (" + NameOf(p.execute) + L")";
    out += L"Planned:      " + (planned.empty() ? std::wstring(L"(none)") : planned) + L"\n";
    out += L"Cached:       " + Join(r.cached) + L"\n";
    out += L"Executed:     " + Join(r.executed) + L"\n";
    // Failures and rollbacks get a line only if there were any, whereas the lists above are always
    // printed, with "(none)" when empty.
    if (!r.failed.empty()) out += L"Failed:       " + Join(r.failed) + L"\n";
    if (!r.rolledBack.empty()) out += L"Rolled back:  " + Join(r.rolledBack) + L"\n";
    if (ui) {
        std::wstring states;
        // The states appear by name here, while the script's uiStates and the messages of CheckRun
        // use their numbers.
        for (int s : ui->States()) states += (states.empty() ? L"" : L", ") + std::wstring(StateName(s));
        out += L"UI states:    " + (states.empty() ? std::wstring(L"(none shown)") : states) + L"\n";
    }
    return out;
}
