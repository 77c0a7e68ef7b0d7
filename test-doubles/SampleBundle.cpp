#include "SampleBundle.h"
#include "common/Format.h"
#include <cwchar>
#include <initializer_list>

namespace {

template <typename T>
struct Named {
    const wchar_t* name;
    T value;
};

// Reads the section's entries, one handler per key; an unknown key or a bad value fails.
class Reader {
public:
    Reader(const ScriptSection& section, std::wstring* error) : section_(section), error_(error) {}

    bool Fail(const std::wstring& key, const std::wstring& value, const wchar_t* what) {
        if (error_)
            *error_ = fmt::Format(L"[%ls] (line %d): %ls = %ls: %ls", section_.name.c_str(), section_.line, key.c_str(),
                                  value.c_str(), what);
        return false;
    }

    static bool Bool(const std::wstring& v, bool* out) {
        for (const wchar_t* t : {L"1", L"true", L"yes"})
            if (EqualsNoCase(v, t)) return *out = true, true;
        for (const wchar_t* f : {L"0", L"false", L"no"})
            if (EqualsNoCase(v, f)) return *out = false, true;
        return false;
    }

    static bool Number(const std::wstring& v, long long* out) {
        if (v.empty()) return false;
        wchar_t* end = nullptr;
        const bool hex = v.size() > 2 && v[0] == L'0' && (v[1] == L'x' || v[1] == L'X');
        const long long n = hex ? static_cast<long long>(std::wcstoull(v.c_str() + 2, &end, 16))
                                : std::wcstoll(v.c_str(), &end, 10);
        if (!end || *end) return false;
        *out = n;
        return true;
    }

    static bool Hresult(const std::wstring& v, HRESULT* out) {
        long long n = 0;
        if (EqualsNoCase(v, L"S_OK")) return *out = S_OK, true;
        if (!Number(v, &n)) return false;
        *out = static_cast<HRESULT>(static_cast<unsigned long>(n));
        return true;
    }

    static bool Version(const std::wstring& v, DWORD64* out) {
        DWORD64 packed = 0;
        const auto parts = SplitList(v, L'.');
        if (parts.empty() || parts.size() > 4) return false;
        for (size_t i = 0; i < parts.size(); ++i) {
            long long n = 0;
            if (!Number(parts[i], &n) || n < 0 || n > 0xFFFF) return false;
            packed |= static_cast<DWORD64>(n) << (48 - 16 * i);
        }
        *out = packed;
        return true;
    }

    template <typename T>
    static bool Enum(const std::wstring& v, std::initializer_list<Named<T>> names, T* out) {
        for (const auto& n : names)
            if (EqualsNoCase(v, n.name)) return *out = n.value, true;
        return false;
    }

    const ScriptSection& section_;
    std::wstring* error_;
};

const std::initializer_list<Named<BOOTSTRAPPER_PACKAGE_STATE>> kPackageStates = {
    {L"unknown", BOOTSTRAPPER_PACKAGE_STATE_UNKNOWN}, {L"obsolete", BOOTSTRAPPER_PACKAGE_STATE_OBSOLETE},
    {L"absent", BOOTSTRAPPER_PACKAGE_STATE_ABSENT},   {L"cached", BOOTSTRAPPER_PACKAGE_STATE_CACHED},
    {L"present", BOOTSTRAPPER_PACKAGE_STATE_PRESENT}, {L"superseded", BOOTSTRAPPER_PACKAGE_STATE_SUPERSEDED}};
const std::initializer_list<Named<BOOTSTRAPPER_ACTION>> kActions = {
    {L"help", BOOTSTRAPPER_ACTION_HELP},        {L"layout", BOOTSTRAPPER_ACTION_LAYOUT},
    {L"uninstall", BOOTSTRAPPER_ACTION_UNINSTALL}, {L"cache", BOOTSTRAPPER_ACTION_CACHE},
    {L"install", BOOTSTRAPPER_ACTION_INSTALL},  {L"modify", BOOTSTRAPPER_ACTION_MODIFY},
    {L"repair", BOOTSTRAPPER_ACTION_REPAIR},    {L"unknown", BOOTSTRAPPER_ACTION_UNKNOWN}};
const std::initializer_list<Named<BOOTSTRAPPER_DISPLAY>> kDisplays = {
    {L"unknown", BOOTSTRAPPER_DISPLAY_UNKNOWN}, {L"embedded", BOOTSTRAPPER_DISPLAY_EMBEDDED},
    {L"none", BOOTSTRAPPER_DISPLAY_NONE},       {L"passive", BOOTSTRAPPER_DISPLAY_PASSIVE},
    {L"full", BOOTSTRAPPER_DISPLAY_FULL}};
const std::initializer_list<Named<BOOTSTRAPPER_RESTART>> kRestarts = {
    {L"unknown", BOOTSTRAPPER_RESTART_UNKNOWN}, {L"never", BOOTSTRAPPER_RESTART_NEVER},
    {L"prompt", BOOTSTRAPPER_RESTART_PROMPT},   {L"automatic", BOOTSTRAPPER_RESTART_AUTOMATIC},
    {L"always", BOOTSTRAPPER_RESTART_ALWAYS}};
const std::initializer_list<Named<BOOTSTRAPPER_RESUME_TYPE>> kResumeTypes = {
    {L"none", BOOTSTRAPPER_RESUME_TYPE_NONE},     {L"invalid", BOOTSTRAPPER_RESUME_TYPE_INVALID},
    {L"interrupted", BOOTSTRAPPER_RESUME_TYPE_INTERRUPTED},
    {L"rebootpending", BOOTSTRAPPER_RESUME_TYPE_REBOOT_PENDING},
    {L"reboot", BOOTSTRAPPER_RESUME_TYPE_REBOOT}, {L"suspend", BOOTSTRAPPER_RESUME_TYPE_SUSPEND},
    {L"arp", BOOTSTRAPPER_RESUME_TYPE_ARP}};
const std::initializer_list<Named<BOOTSTRAPPER_RELATION_TYPE>> kRelations = {
    {L"none", BOOTSTRAPPER_RELATION_NONE},     {L"detect", BOOTSTRAPPER_RELATION_DETECT},
    {L"upgrade", BOOTSTRAPPER_RELATION_UPGRADE}, {L"addon", BOOTSTRAPPER_RELATION_ADDON},
    {L"patch", BOOTSTRAPPER_RELATION_PATCH},   {L"dependent", BOOTSTRAPPER_RELATION_DEPENDENT},
    {L"update", BOOTSTRAPPER_RELATION_UPDATE}};
const std::initializer_list<Named<BOOTSTRAPPER_RELATED_OPERATION>> kOperations = {
    {L"none", BOOTSTRAPPER_RELATED_OPERATION_NONE},
    {L"downgrade", BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE},
    {L"minorupdate", BOOTSTRAPPER_RELATED_OPERATION_MINOR_UPDATE},
    {L"majorupgrade", BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE},
    {L"remove", BOOTSTRAPPER_RELATED_OPERATION_REMOVE},
    {L"install", BOOTSTRAPPER_RELATED_OPERATION_INSTALL},
    {L"repair", BOOTSTRAPPER_RELATED_OPERATION_REPAIR}};
const std::initializer_list<Named<BOOTSTRAPPER_APPLY_RESTART>> kApplyRestarts = {
    {L"none", BOOTSTRAPPER_APPLY_RESTART_NONE},
    {L"required", BOOTSTRAPPER_APPLY_RESTART_REQUIRED},
    {L"initiated", BOOTSTRAPPER_APPLY_RESTART_INITIATED}};
const std::initializer_list<Named<BOOTSTRAPPER_ERROR_TYPE>> kErrorTypes = {
    {L"elevate", BOOTSTRAPPER_ERROR_TYPE_ELEVATE}, {L"msi", BOOTSTRAPPER_ERROR_TYPE_WINDOWS_INSTALLER},
    {L"exe", BOOTSTRAPPER_ERROR_TYPE_EXE_PACKAGE}, {L"apply", BOOTSTRAPPER_ERROR_TYPE_APPLY}};
const std::initializer_list<Named<ElevationOutcome>> kElevations = {
    {L"elevated", ElevationOutcome::Elevated}, {L"declined", ElevationOutcome::Declined},
    {L"error", ElevationOutcome::Error},       {L"refused", ElevationOutcome::Refused},
    {L"pending", ElevationOutcome::Pending}};
const std::initializer_list<Named<UIScript::ErrorAnswer>> kErrorAnswers = {
    {L"handled", UIScript::ErrorAnswer::Handled},
    {L"endsetup", UIScript::ErrorAnswer::EndSetup},
    {L"uierror", UIScript::ErrorAnswer::UIError}};

bool LoadBundleSection(const ScriptSection& s, SampleBundle* b, std::wstring* error) {
    Reader r(s, error);
    for (const auto& [key, v] : s.entries) {
        long long n = 0;
        bool ok = true;
        if (EqualsNoCase(key, L"installed")) ok = Reader::Bool(v, &b->script.installed);
        else if (EqualsNoCase(key, L"perMachine")) ok = Reader::Bool(v, &b->script.perMachine);
        else if (EqualsNoCase(key, L"elevation")) ok = Reader::Enum(v, kElevations, &b->script.elevation);
        else if (EqualsNoCase(key, L"elevationError")) ok = Reader::Hresult(v, &b->script.elevationError);
        else if (EqualsNoCase(key, L"applyLaunchFailures")) {
            ok = Reader::Number(v, &n);
            b->script.applyLaunchFailures = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"timeoutMs")) {
            ok = Reader::Number(v, &n) && n > 0;
            b->timeoutMs = static_cast<DWORD>(n);
        } else return r.Fail(key, v, L"unknown key");
        if (!ok) return r.Fail(key, v, L"bad value");
    }
    return true;
}

bool LoadCommandSection(const ScriptSection& s, BundleCommandRecord* c, std::wstring* error) {
    Reader r(s, error);
    for (const auto& [key, v] : s.entries) {
        long long n = 0;
        bool ok = true;
        if (EqualsNoCase(key, L"action")) ok = Reader::Enum(v, kActions, &c->action);
        else if (EqualsNoCase(key, L"display")) ok = Reader::Enum(v, kDisplays, &c->display);
        else if (EqualsNoCase(key, L"restart")) ok = Reader::Enum(v, kRestarts, &c->restart);
        else if (EqualsNoCase(key, L"commandLine")) c->commandLine = v;
        else if (EqualsNoCase(key, L"show")) {
            ok = Reader::Number(v, &n);
            c->nCmdShow = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"resume")) ok = Reader::Enum(v, kResumeTypes, &c->resumeType);
        else if (EqualsNoCase(key, L"relation")) ok = Reader::Enum(v, kRelations, &c->relationType);
        else if (EqualsNoCase(key, L"passthrough")) ok = Reader::Bool(v, &c->passthrough);
        else if (EqualsNoCase(key, L"layoutDirectory")) c->layoutDirectory = v;
        else return r.Fail(key, v, L"unknown key");
        if (!ok) return r.Fail(key, v, L"bad value");
    }
    return true;
}

bool LoadPackageSection(const std::wstring& id, const ScriptSection& s, ScriptedPackage* p, std::wstring* error) {
    Reader r(s, error);
    p->id = id;
    for (const auto& [key, v] : s.entries) {
        long long n = 0;
        bool ok = true;
        if (EqualsNoCase(key, L"state")) ok = Reader::Enum(v, kPackageStates, &p->state);
        else if (EqualsNoCase(key, L"detect")) ok = Reader::Hresult(v, &p->detectResult);
        else if (EqualsNoCase(key, L"vital")) ok = Reader::Bool(v, &p->vital);
        else if (EqualsNoCase(key, L"sourceMissing")) ok = Reader::Bool(v, &p->sourceMissing);
        else if (EqualsNoCase(key, L"acquire")) ok = Reader::Hresult(v, &p->acquireResult);
        else if (EqualsNoCase(key, L"verify")) ok = Reader::Hresult(v, &p->verifyResult);
        else if (EqualsNoCase(key, L"cacheFailures")) {
            ok = Reader::Number(v, &n);
            p->cacheFailures = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"execute")) ok = Reader::Hresult(v, &p->executeResult);
        else if (EqualsNoCase(key, L"executeFailures")) {
            ok = Reader::Number(v, &n);
            p->executeFailures = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"errorType")) ok = Reader::Enum(v, kErrorTypes, &p->errorType);
        else if (EqualsNoCase(key, L"errorCode")) {
            ok = Reader::Number(v, &n);
            p->errorCode = static_cast<DWORD>(n);
        } else if (EqualsNoCase(key, L"errorText")) p->errorText = v;
        else if (EqualsNoCase(key, L"restart")) ok = Reader::Enum(v, kApplyRestarts, &p->restart);
        else if (EqualsNoCase(key, L"filesInUse")) p->filesInUse = SplitList(v);
        else return r.Fail(key, v, L"unknown key");
        if (!ok) return r.Fail(key, v, L"bad value");
    }
    return true;
}

bool LoadRelatedSection(const std::wstring& id, const ScriptSection& s, ScriptedRelatedBundle* b, std::wstring* error) {
    Reader r(s, error);
    b->id = id;
    for (const auto& [key, v] : s.entries) {
        bool ok = true;
        if (EqualsNoCase(key, L"relation")) ok = Reader::Enum(v, kRelations, &b->relation);
        else if (EqualsNoCase(key, L"operation")) ok = Reader::Enum(v, kOperations, &b->operation);
        else if (EqualsNoCase(key, L"tag")) b->tag = v;
        else if (EqualsNoCase(key, L"perMachine")) ok = Reader::Bool(v, &b->perMachine);
        else if (EqualsNoCase(key, L"version")) ok = Reader::Version(v, &b->version);
        else if (EqualsNoCase(key, L"execute")) ok = Reader::Hresult(v, &b->executeResult);
        else return r.Fail(key, v, L"unknown key");
        if (!ok) return r.Fail(key, v, L"bad value");
    }
    return true;
}

bool LoadUISection(const ScriptSection& s, UIScript* ui, std::wstring* error) {
    Reader r(s, error);
    for (const auto& [key, v] : s.entries) {
        long long n = 0;
        bool ok = true;
        if (EqualsNoCase(key, L"start")) {
            // start | cancel | end:<reason> | uierror | none
            if (EqualsNoCase(v, L"start")) ui->start = UIScript::StartAnswer::Start;
            else if (EqualsNoCase(v, L"cancel")) {
                ui->start = UIScript::StartAnswer::EndSetup;
                ui->startEndReason = END_REASON_CANCELLED;
            } else if (v.size() > 4 && EqualsNoCase(v.substr(0, 4), L"end:")) {
                ui->start = UIScript::StartAnswer::EndSetup;
                ok = Reader::Number(v.substr(4), &n);
                ui->startEndReason = static_cast<int>(n);
            } else if (EqualsNoCase(v, L"uierror")) ui->start = UIScript::StartAnswer::UIError;
            else if (EqualsNoCase(v, L"none")) ui->start = UIScript::StartAnswer::None;
            else ok = false;
        } else if (EqualsNoCase(key, L"action")) {
            ok = Reader::Number(v, &n);
            ui->action = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"languages")) ui->languages = v;
        else if (EqualsNoCase(key, L"removeShared")) ok = Reader::Bool(v, &ui->removeShared);
        else if (EqualsNoCase(key, L"removeUserSettings")) ok = Reader::Bool(v, &ui->removeUserSettings);
        else if (EqualsNoCase(key, L"narv2018")) ok = Reader::Bool(v, &ui->narv2018);
        else if (EqualsNoCase(key, L"narv2019")) ok = Reader::Bool(v, &ui->narv2019);
        else if (EqualsNoCase(key, L"cancelAtState")) {
            ok = Reader::Number(v, &n);
            ui->cancelAtState = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"errorAnswer")) ok = Reader::Enum(v, kErrorAnswers, &ui->errorAnswer);
        else if (EqualsNoCase(key, L"errorEndReason")) {
            ok = Reader::Number(v, &n);
            ui->errorEndReason = static_cast<int>(n);
        } else if (EqualsNoCase(key, L"restartNow")) ok = Reader::Bool(v, &ui->restartNow);
        else if (EqualsNoCase(key, L"answerComplete")) ok = Reader::Bool(v, &ui->answerComplete);
        else if (EqualsNoCase(key, L"endSetupOnFinalState")) ok = Reader::Bool(v, &ui->endSetupOnFinalState);
        else if (EqualsNoCase(key, L"closeOnShutdown")) ok = Reader::Bool(v, &ui->closeOnShutdown);
        else if (EqualsNoCase(key, L"closedResult")) ok = Reader::Hresult(v, &ui->closedResult);
        else if (EqualsNoCase(key, L"config")) ok = Reader::Bool(v, &ui->implementConfig);
        else if (EqualsNoCase(key, L"fail")) {
            // fail = <Method>:<HRESULT>
            const size_t colon = v.find(L':');
            HRESULT hr = S_OK;
            ok = colon != std::wstring::npos && Reader::Hresult(Trim(v.substr(colon + 1)), &hr);
            if (ok) ui->failures[Trim(v.substr(0, colon))] = hr;
        } else return r.Fail(key, v, L"unknown key");
        if (!ok) return r.Fail(key, v, L"bad value");
    }
    return true;
}

bool LoadExpectSection(const ScriptSection& s, RunExpectation* e, std::wstring* error) {
    Reader r(s, error);
    for (const auto& [key, v] : s.entries) {
        long long n = 0;
        bool ok = true;
        if (EqualsNoCase(key, L"exitCode")) {
            ok = Reader::Number(v, &n);
            e->exitCode = static_cast<DWORD>(n);
        } else if (EqualsNoCase(key, L"shutdown")) {
            ok = EqualsNoCase(v, L"none") || EqualsNoCase(v, L"restart") || EqualsNoCase(v, L"reload");
            e->shutdown = v;
        } else if (EqualsNoCase(key, L"executed")) e->executed = SplitList(v);
        else if (EqualsNoCase(key, L"failed")) e->failed = SplitList(v);
        else if (EqualsNoCase(key, L"rolledBack")) e->rolledBack = SplitList(v);
        else if (EqualsNoCase(key, L"uiStates")) {
            std::vector<int> states;
            for (const auto& item : SplitList(v)) {
                ok = ok && Reader::Number(item, &n);
                states.push_back(static_cast<int>(n));
            }
            e->uiStates = states;
        } else if (EqualsNoCase(key, L"logContains")) e->logContains.push_back(v);
        else if (EqualsNoCase(key, L"logLacks")) e->logLacks.push_back(v);
        else return r.Fail(key, v, L"unknown key");
        if (!ok) return r.Fail(key, v, L"bad value");
    }
    return true;
}

std::wstring Join(const std::vector<std::wstring>& items) {
    std::wstring out;
    for (const auto& i : items) out += (out.empty() ? L"" : L", ") + i;
    return out.empty() ? L"(none)" : out;
}

std::wstring JoinStates(const std::vector<int>& states) {
    std::wstring out;
    for (int s : states) out += (out.empty() ? L"" : L", ") + std::to_wstring(s);
    return out.empty() ? L"(none)" : out;
}

std::wstring ShutdownOutcome(const BundleEngineDouble::RunResult& r) {
    return r.restartRequested ? L"restart" : r.reloadRequested ? L"reload" : L"none";
}

}  // namespace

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

bool SampleBundle::Load(const ScriptFile& file, SampleBundle* b, std::wstring* error) {
    for (const auto& s : file.sections) {
        const std::wstring& name = s.name;
        bool ok = true;
        if (EqualsNoCase(name, L"bundle")) ok = LoadBundleSection(s, b, error);
        else if (EqualsNoCase(name, L"command")) ok = LoadCommandSection(s, &b->command, error);
        else if (EqualsNoCase(name, L"ui")) ok = LoadUISection(s, &b->ui, error);
        else if (EqualsNoCase(name, L"expect")) ok = LoadExpectSection(s, &b->expect, error);
        else if (EqualsNoCase(name, L"strings")) b->strings.insert(b->strings.end(), s.entries.begin(), s.entries.end());
        else if (EqualsNoCase(name, L"numbers") || EqualsNoCase(name, L"versions") || EqualsNoCase(name, L"conditions")) {
            Reader r(s, error);
            for (const auto& [key, v] : s.entries) {
                long long n = 0;
                DWORD64 version = 0;
                bool truth = false;
                if (EqualsNoCase(name, L"numbers") && Reader::Number(v, &n)) b->numbers.emplace_back(key, n);
                else if (EqualsNoCase(name, L"versions") && Reader::Version(v, &version)) b->versions.emplace_back(key, version);
                else if (EqualsNoCase(name, L"conditions") && Reader::Bool(v, &truth)) b->conditions.emplace_back(key, truth);
                else return r.Fail(key, v, L"bad value");
            }
        } else {
            const size_t space = name.find_first_of(L" \t");
            const std::wstring word = space == std::wstring::npos ? name : name.substr(0, space);
            const std::wstring id = space == std::wstring::npos ? std::wstring() : Trim(name.substr(space + 1));
            if (EqualsNoCase(word, L"package") && !id.empty()) {
                b->script.packages.emplace_back();
                ok = LoadPackageSection(id, s, &b->script.packages.back(), error);
            } else if (EqualsNoCase(word, L"related") && !id.empty()) {
                b->script.relatedBundles.emplace_back();
                ok = LoadRelatedSection(id, s, &b->script.relatedBundles.back(), error);
            } else {
                if (error) *error = fmt::Format(L"line %d: unknown section [%ls]", s.line, name.c_str());
                return false;
            }
        }
        if (!ok) return false;
    }
    return true;
}

bool SampleBundle::LoadFile(const std::wstring& path, SampleBundle* bundle, std::wstring* error) {
    ScriptFile file;
    if (!ScriptFile::Load(path, &file, error)) return false;
    if (!Load(file, bundle, error)) {
        if (error) *error = path + L": " + *error;
        return false;
    }
    return true;
}

void SampleBundle::ApplyTo(BundleEngineDouble& engine) const {
    engine.SetScript(script);
    for (const auto& [name, value] : strings) engine.SetString(name, value);
    for (const auto& [name, value] : numbers) engine.SetNumeric(name, value);
    for (const auto& [name, value] : versions) engine.SetVersion(name, value);
    for (const auto& [text, truth] : conditions) engine.SetCondition(text, truth);
}

std::vector<std::wstring> CheckRun(const RunExpectation& e, const BundleEngineDouble& engine, const ManagedUIDouble& ui) {
    std::vector<std::wstring> problems;
    const auto r = engine.Result();
    for (const auto& v : engine.Violations()) problems.push_back(L"violation: " + v);
    if (!r.ended) problems.push_back(L"the run did not end");
    for (const wchar_t* reserved : {L"Reserved13", L"Reserved14"})
        if (ui.CallCount(reserved)) problems.push_back(std::wstring(L"the user interface's reserved slot was called: ") + reserved);
    if (e.exitCode) {
        if (!r.exitCode)
            problems.push_back(fmt::Format(L"exit code: expected 0x%08lX, the engine was never asked to quit",
                                           static_cast<unsigned long>(*e.exitCode)));
        else if (*r.exitCode != *e.exitCode)
            problems.push_back(fmt::Format(L"exit code: expected 0x%08lX, got 0x%08lX",
                                           static_cast<unsigned long>(*e.exitCode),
                                           static_cast<unsigned long>(*r.exitCode)));
    }
    if (e.shutdown && !EqualsNoCase(*e.shutdown, ShutdownOutcome(r)))
        problems.push_back(L"shut-down: expected " + *e.shutdown + L", got " + ShutdownOutcome(r));
    auto compare = [&](const wchar_t* what, const std::optional<std::vector<std::wstring>>& want,
                       const std::vector<std::wstring>& got) {
        if (want && *want != got) problems.push_back(std::wstring(what) + L": expected " + Join(*want) + L", got " + Join(got));
    };
    compare(L"executed", e.executed, r.executed);
    compare(L"failed", e.failed, r.failed);
    compare(L"rolled back", e.rolledBack, r.rolledBack);
    if (e.uiStates && *e.uiStates != ui.States())
        problems.push_back(L"UI states: expected " + JoinStates(*e.uiStates) + L", got " + JoinStates(ui.States()));
    for (const auto& text : e.logContains)
        if (!engine.LogContains(text)) problems.push_back(L"the log lacks: " + text);
    for (const auto& text : e.logLacks)
        if (engine.LogContains(text)) problems.push_back(L"the log holds: " + text);
    return problems;
}

std::wstring RunSummary(const BundleEngineDouble& engine, const ManagedUIDouble& ui) {
    const auto r = engine.Result();
    std::wstring out;
    out += r.exitCode ? fmt::Format(L"Exit code:    0x%08lX\n", static_cast<unsigned long>(*r.exitCode))
                      : std::wstring(L"Exit code:    (the engine was never asked to quit)\n");
    out += L"Shut-down:    " + ShutdownOutcome(r) + (r.ended ? L"" : L" (the run did not end)") + L"\n";
    out += fmt::Format(L"Phases:       detect %d, plan %d, apply %d\n", r.detectCount, r.planCount, r.applyCount);
    std::wstring planned;
    for (const auto& p : r.planned)
        planned += (planned.empty() ? L"" : L", ") + p.id + L" (" + RequestStateName(p.requested) + L" -> " +
                   ActionStateName(p.execute) + L")";
    out += L"Planned:      " + (planned.empty() ? std::wstring(L"(none)") : planned) + L"\n";
    out += L"Cached:       " + Join(r.cached) + L"\n";
    out += L"Executed:     " + Join(r.executed) + L"\n";
    if (!r.failed.empty()) out += L"Failed:       " + Join(r.failed) + L"\n";
    if (!r.rolledBack.empty()) out += L"Rolled back:  " + Join(r.rolledBack) + L"\n";
    out += L"UI states:    " + JoinStates(ui.States()) + L"\n";
    return out;
}
