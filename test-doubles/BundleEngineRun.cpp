// The engine thread of BundleEngineDouble: OnStartup, then each queued request played over the scripted bundle
// in the bundle engine's order, with the answers honoured as the engine honours them.
#include "BundleEngineDouble.h"
#include "BundleVariables.h"
#include "PackageProcess.h"
#include "ResultCodes.h"
#include "common/Format.h"
#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace {

constexpr HRESULT kUserExit = HRESULT_FROM_WIN32(ERROR_INSTALL_USEREXIT);       // 0x80070642
constexpr HRESULT kInstallFailure = HRESULT_FROM_WIN32(ERROR_INSTALL_FAILURE);  // 0x80070643
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kElevatedStartFailed = static_cast<HRESULT>(0x800700E8);
// Counts attempts, the first included. The loops compare retry + 1 with it, so with 3 the first
// try can be followed by two repeats, and a third IDRETRY is treated as a final failure.
constexpr int kMaxRetries = 3;
constexpr wchar_t kBundleLogVariable[] = L"WixBundleLog";  // the engine's log; packages' logs go beside it
constexpr DWORD kPromptWaitMs = 10000;  // the engine retries as long as asked; a script never needs more

// What the engine makes of an answer where only going on or stopping is possible.
HRESULT Interpret(int answer) {
    // Maps an answer to the HRESULT that steers the phase. A failure ends the loops that test
    // SUCCEEDED(hr) and becomes the status given to the phase's Complete callback.
    switch (answer) {
        case IDCANCEL:
        case IDABORT:
            return kUserExit;
        case IDERROR:
            return kInstallFailure;
        // Everything else means go on: IDNOACTION and IDOK, but also IDRETRY, IDIGNORE and
        // IDDOWNLOAD. A caller for which one of those has a meaning must test the raw answer
        // itself before it comes here.
        default:
            return S_OK;
    }
}

using test_support::Hex;

// "1 package", "3 packages".
std::wstring Count(size_t n, const wchar_t* thing) { return fmt::Format(L"%zu %ls%ls", n, thing, n == 1 ? L"" : L"s"); }

BOOTSTRAPPER_REQUEST_STATE DefaultRequest(BOOTSTRAPPER_ACTION action) {
    // This is the state proposed for a package before the application is asked. It does not look
    // at what is on the machine: PRESENT for a package that is already there becomes "do nothing"
    // later, in ExecuteAction.
    switch (action) {
        case BOOTSTRAPPER_ACTION_INSTALL:
        case BOOTSTRAPPER_ACTION_MODIFY:
            return BOOTSTRAPPER_REQUEST_STATE_PRESENT;
        case BOOTSTRAPPER_ACTION_REPAIR:
            return BOOTSTRAPPER_REQUEST_STATE_REPAIR;
        case BOOTSTRAPPER_ACTION_UNINSTALL:
            return BOOTSTRAPPER_REQUEST_STATE_ABSENT;
        case BOOTSTRAPPER_ACTION_CACHE:
            return BOOTSTRAPPER_REQUEST_STATE_CACHE;
        // LAYOUT ends here too, with no request. Its packages are still cached, because NeedsCache
        // tests the action before it looks at the request.
        default:
            return BOOTSTRAPPER_REQUEST_STATE_NONE;
    }
}

BOOTSTRAPPER_REQUEST_STATE DefaultRelatedRequest(BOOTSTRAPPER_ACTION action, const ScriptedRelatedBundle& bundle) {
    // Either sign is enough: the relation or the detected operation. An add-on detected as a major
    // upgrade is therefore both upgrade and dependent, and the order of the tests below decides
    // what happens to it.
    const bool upgrade = bundle.relation == BOOTSTRAPPER_RELATION_UPGRADE ||
                         bundle.operation == BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE;
    const bool dependent = bundle.relation == BOOTSTRAPPER_RELATION_ADDON ||
                           bundle.relation == BOOTSTRAPPER_RELATION_PATCH ||
                           bundle.relation == BOOTSTRAPPER_RELATION_DEPENDENT;
    switch (action) {
        case BOOTSTRAPPER_ACTION_INSTALL:
        case BOOTSTRAPPER_ACTION_MODIFY:
        case BOOTSTRAPPER_ACTION_REPAIR:
            // Tested before dependent, so an older bundle is removed during a repair as well,
            // rather than repaired.
            if (upgrade) return BOOTSTRAPPER_REQUEST_STATE_ABSENT;
            if (dependent && action == BOOTSTRAPPER_ACTION_REPAIR) return BOOTSTRAPPER_REQUEST_STATE_REPAIR;
            return BOOTSTRAPPER_REQUEST_STATE_NONE;
        case BOOTSTRAPPER_ACTION_UNINSTALL:
            // Bundles that depend on this one leave with it. A bundle related only by upgrade is
            // left alone when this one is uninstalled.
            return dependent ? BOOTSTRAPPER_REQUEST_STATE_ABSENT : BOOTSTRAPPER_REQUEST_STATE_NONE;
        default:
            return BOOTSTRAPPER_REQUEST_STATE_NONE;
    }
}

BOOTSTRAPPER_ACTION_STATE ExecuteAction(BOOTSTRAPPER_PACKAGE_STATE state, BOOTSTRAPPER_REQUEST_STATE request) {
    // SUPERSEDED counts as present: a newer version is on the machine, so a PRESENT request has
    // nothing to install. Other states, such as absent, obsolete or merely cached, count as not
    // present.
    const bool present = state == BOOTSTRAPPER_PACKAGE_STATE_PRESENT || state == BOOTSTRAPPER_PACKAGE_STATE_SUPERSEDED;
    switch (request) {
        case BOOTSTRAPPER_REQUEST_STATE_PRESENT:
            return present ? BOOTSTRAPPER_ACTION_STATE_NONE : BOOTSTRAPPER_ACTION_STATE_INSTALL;
        case BOOTSTRAPPER_REQUEST_STATE_REPAIR:
            // Repairing what is not there turns into an install. Likewise ABSENT for a package
            // that is not there does nothing.
            return present ? BOOTSTRAPPER_ACTION_STATE_REPAIR : BOOTSTRAPPER_ACTION_STATE_INSTALL;
        case BOOTSTRAPPER_REQUEST_STATE_ABSENT:
            return present ? BOOTSTRAPPER_ACTION_STATE_UNINSTALL : BOOTSTRAPPER_ACTION_STATE_NONE;
        // Unlike ABSENT this ignores the detected state, so the uninstall is planned even for a
        // package that was not found.
        case BOOTSTRAPPER_REQUEST_STATE_FORCE_ABSENT:
            return BOOTSTRAPPER_ACTION_STATE_UNINSTALL;
        // A CACHE request ends here: nothing is executed, yet NeedsCache still picks the package
        // up by its request.
        default:
            return BOOTSTRAPPER_ACTION_STATE_NONE;
    }
}

BOOTSTRAPPER_ACTION_STATE RollbackAction(BOOTSTRAPPER_ACTION_STATE execute) {
    switch (execute) {
        case BOOTSTRAPPER_ACTION_STATE_INSTALL:
            return BOOTSTRAPPER_ACTION_STATE_UNINSTALL;
        case BOOTSTRAPPER_ACTION_STATE_UNINSTALL:
            return BOOTSTRAPPER_ACTION_STATE_INSTALL;
        // A repair has no opposite action, so a repaired package has nothing to run when the apply
        // is rolled back.
        default:
            return BOOTSTRAPPER_ACTION_STATE_NONE;
    }
}

BOOTSTRAPPER_ACTION_STATE RelatedExecuteAction(BOOTSTRAPPER_REQUEST_STATE request) {
    // No detected state is consulted here, as a related bundle appears in the script because it is
    // found on the machine. The request alone decides, so an application that changes the proposal
    // to PRESENT gets an INSTALL.
    switch (request) {
        case BOOTSTRAPPER_REQUEST_STATE_ABSENT:
        case BOOTSTRAPPER_REQUEST_STATE_FORCE_ABSENT:
            return BOOTSTRAPPER_ACTION_STATE_UNINSTALL;
        case BOOTSTRAPPER_REQUEST_STATE_REPAIR:
            return BOOTSTRAPPER_ACTION_STATE_REPAIR;
        case BOOTSTRAPPER_REQUEST_STATE_PRESENT:
            return BOOTSTRAPPER_ACTION_STATE_INSTALL;
        default:
            return BOOTSTRAPPER_ACTION_STATE_NONE;
    }
}

}  // namespace

// Plays one run on the engine thread. Its own members need no lock because only that thread uses
// them; whatever tests read goes through the engine's locked helpers. The plan made by DoPlan is
// what DoApply works from, and state such as attempt counters lasts for the whole run, across
// repeated detects, plans and applies.
class BundleEngineDouble::Run {
public:
    // Script() hands out a copy, taken when the thread starts. A SetScript made later does not
    // alter the packages and results this run plays.
    Run(BundleEngineDouble& engine, IBootstrapperApplication* app) : e_(engine), app_(app), script_(engine.Script()) {}

    void Play() {
        Note(L"Startup begin: a chain of " + Count(script_.packages.size(), L"package") + L" and " +
             Count(script_.relatedBundles.size(), L"related bundle"));
        HRESULT startup = S_OK;
        // The HRESULT is recorded and logged but stops nothing: after a failed OnStartup the
        // thread still goes on to wait for requests.
        for (int n = Times(L"OnStartup"); n > 0; --n) {
            e_.BeginCallback(L"OnStartup", L"");
            startup = app_->OnStartup();
            e_.EndCallback(L"OnStartup", L"", static_cast<int>(startup), true);
        }
        Note(L"Startup complete, OnStartup returned " + Hex(startup));
        Job job{};
        // Requests are played one at a time in the order they were queued, so a request made
        // inside a callback starts after the current phase has finished. The loop ends without
        // OnShutdown when NextJob returns false, which happens after the watchdog gave up.
        while (e_.NextJob(&job)) {
            switch (job.kind) {
                case RequestKind::Detect:
                    DoDetect();
                    break;
                case RequestKind::Plan:
                    DoPlan(static_cast<BOOTSTRAPPER_ACTION>(job.value));
                    break;
                case RequestKind::Elevate:
                    DoElevate();
                    break;
                case RequestKind::Apply:
                    DoApply();
                    break;
                case RequestKind::Quit:
                    DoQuit(job.value);
                    // Requests queued behind the Quit are left unplayed.
                    return;
            }
        }
    }

private:
    // One planned item, package or related bundle. The index means nothing without related, which
    // says which of the script's two vectors it points into.
    struct PlanEntry {
        std::wstring id;
        bool related;
        size_t index;  // into packages or relatedBundles
        // The state after the application had its say, not the proposal; execute is derived from
        // it.
        BOOTSTRAPPER_REQUEST_STATE requested;
        BOOTSTRAPPER_ACTION_STATE execute;
    };

    // The engine's own line in the log it shares with the application.
    void Note(const std::wstring& text) { e_.EngineLog(text); }

    // How often the engine calls the callback each time it comes to it: twice when the script repeats it
    // (BundleScript::repeatedCallbacks), and the engine's log says so.
    int Times(const wchar_t* name) {
        // Besides counting, this writes to the log, so the calling loops evaluate it once, in
        // their initialiser.
        for (const auto& repeated : script_.repeatedCallbacks) {
            if (repeated == name) {
                Note(fmt::Format(L"%ls is called twice, as the script repeats it", name));
                return 2;
            }
        }
        return 1;
    }

    // Calls a callback with an answer; an answer other than IDNOACTION changes what the engine does, so the log
    // names it. A repeated callback is answered twice; the engine goes by the last answer.
    template <typename F>
    int Call(const wchar_t* name, const std::wstring& args, F&& call) {
        // BeginCallback and EndCallback each take and release the engine's lock, so the
        // application runs with the lock free and can call back into the engine. The name noted by
        // BeginCallback is what WaitForShutdown reports if the call never returns. Variables
        // captured by the lambda keep their changes between repeated calls, so a second
        // OnPlanPackageBegin sees the state the first one left.
        int answer = IDNOACTION;
        for (int n = Times(name); n > 0; --n) {
            e_.BeginCallback(name, args);
            answer = call();
            e_.EndCallback(name, args, answer, true);
            if (answer != IDNOACTION)
                Note(fmt::Format(L"%ls(%ls) answered %ls", name, args.c_str(), AnswerName(answer)));
        }
        return answer;
    }

    // The counterpart of Call for callbacks without a result. The record gets answer 0 with
    // hasAnswer false, so that 0 is not mistaken for something the application said.
    template <typename F>
    void CallVoid(const wchar_t* name, const std::wstring& args, F&& call) {
        for (int n = Times(name); n > 0; --n) {
            e_.BeginCallback(name, args);
            call();
            e_.EndCallback(name, args, 0, false);
        }
    }

    // --- Detect -----------------------------------------------------------------------------------------
    void DoDetect() {
        e_.UpdateResult([](RunResult& r) { ++r.detectCount; });
        const DWORD count = static_cast<DWORD>(script_.packages.size());
        Note(fmt::Format(L"Detect begin: bundle installed: %ls, %ls", script_.installed ? L"yes" : L"no",
                         Count(count, L"package").c_str()));
        // From here hr carries the fate of the whole phase. Once an answer turns it into a failure
        // the loops below are skipped, but OnDetectComplete still follows and reports it.
        HRESULT hr = Interpret(Call(
            L"OnDetectBegin",
            fmt::Format(L"installed=%d, packages=%lu", script_.installed ? 1 : 0, static_cast<unsigned long>(count)),
            [&] { return app_->OnDetectBegin(script_.installed ? TRUE : FALSE, count); }));
        for (size_t i = 0; SUCCEEDED(hr) && i < script_.relatedBundles.size(); ++i) {
            const auto& b = script_.relatedBundles[i];
            Note(fmt::Format(L"Detected related bundle: %ls, relation: %ls, operation: %ls, version: %ls", b.id.c_str(),
                             NameOf(b.relation), NameOf(b.operation), VersionText(b.version).c_str()));
            hr = Interpret(
                Call(L"OnDetectRelatedBundle",
                     fmt::Format(L"%ls, relation=%d, operation=%d", b.id.c_str(), b.relation, b.operation), [&] {
                         return app_->OnDetectRelatedBundle(b.id.c_str(), b.relation, b.tag.c_str(),
                                                            b.perMachine ? TRUE : FALSE, b.version, b.operation);
                     }));
        }
        for (size_t i = 0; SUCCEEDED(hr) && i < script_.packages.size(); ++i) {
            // Not const: DetectForReal may overwrite the state and the result in this run's copy
            // of the script.
            auto& p = script_.packages[i];
            hr = Interpret(
                Call(L"OnDetectPackageBegin", p.id, [&] { return app_->OnDetectPackageBegin(p.id.c_str()); }));
            // Leaving here means the package gets no OnDetectPackageComplete, so a refused Begin
            // has no matching Complete.
            if (FAILED(hr)) break;
            if (!p.msi.empty()) DetectForReal(p);
            Note(fmt::Format(L"Detected package: %ls, state: %ls, result: %ls", p.id.c_str(), NameOf(p.state),
                             Hex(p.detectResult).c_str()));
            // The package's own result is passed on but not merged into hr. A package that failed
            // to be detected neither stops the loop nor makes the detect fail.
            CallVoid(L"OnDetectPackageComplete",
                     fmt::Format(L"%ls, %ls, %ls", p.id.c_str(), Hex(p.detectResult).c_str(), NameOf(p.state)),
                     [&] { app_->OnDetectPackageComplete(p.id.c_str(), p.detectResult, p.state); });
        }
        Note(L"Detect complete, result: " + Hex(hr));
        CallVoid(L"OnDetectComplete", Hex(hr), [&] { app_->OnDetectComplete(hr); });
        // Stored after the callback has returned, so while OnDetectComplete runs Result() still
        // shows the status of the previous detect, or none.
        e_.UpdateResult([&](RunResult& r) { r.detectResult = hr; });
    }

    // --- Plan -------------------------------------------------------------------------------------------
    void DoPlan(BOOTSTRAPPER_ACTION action) {
        e_.UpdateResult([](RunResult& r) { ++r.planCount; });
        // Kept beyond this method, as DoApply takes no action of its own. DoCache, DoExecute and
        // NeedsCache decide by the action of the latest plan.
        action_ = action;
        plan_.clear();
        // Ignored packages belong to a plan, not to an apply: a second Apply without a new Plan
        // still leaves them out. The attempt counters are not reset here.
        ignored_.clear();
        const DWORD count = static_cast<DWORD>(script_.packages.size());
        Note(fmt::Format(L"Plan begin: action: %ls, %ls", NameOf(action), Count(count, L"package").c_str()));
        HRESULT hr = Interpret(
            Call(L"OnPlanBegin", fmt::Format(L"packages=%lu (%ls)", static_cast<unsigned long>(count), NameOf(action)),
                 [&] { return app_->OnPlanBegin(count); }));
        for (size_t i = 0; SUCCEEDED(hr) && i < script_.relatedBundles.size(); ++i) {
            const auto& b = script_.relatedBundles[i];
            // The proposal is kept apart from state, which the application may overwrite through
            // the pointer; the log line then shows both.
            const BOOTSTRAPPER_REQUEST_STATE proposed = DefaultRelatedRequest(action, b);
            BOOTSTRAPPER_REQUEST_STATE state = proposed;
            const std::wstring args = fmt::Format(L"%ls, default %ls", b.id.c_str(), NameOf(state));
            hr = Interpret(
                Call(L"OnPlanRelatedBundle", args, [&] { return app_->OnPlanRelatedBundle(b.id.c_str(), &state); }));
            // A stop leaves this item out of plan_, while the items before it stay in.
            if (FAILED(hr)) break;
            const BOOTSTRAPPER_ACTION_STATE execute = RelatedExecuteAction(state);
            // Related bundles enter the plan before the packages. DoExecute does not keep that
            // order; it puts them after the chain.
            plan_.push_back(PlanEntry{b.id, true, i, state, execute});
            Note(fmt::Format(L"Planned related bundle: %ls, requested: %ls (proposed %ls), execute: %ls", b.id.c_str(),
                             NameOf(state), NameOf(proposed), NameOf(execute)));
        }
        for (size_t i = 0; SUCCEEDED(hr) && i < script_.packages.size(); ++i) {
            const auto& p = script_.packages[i];
            const BOOTSTRAPPER_REQUEST_STATE proposed = DefaultRequest(action);
            BOOTSTRAPPER_REQUEST_STATE state = proposed;
            const std::wstring args = fmt::Format(L"%ls, default %ls", p.id.c_str(), NameOf(state));
            hr = Interpret(
                Call(L"OnPlanPackageBegin", args, [&] { return app_->OnPlanPackageBegin(p.id.c_str(), &state); }));
            if (FAILED(hr)) break;
            // A layout only gathers files, so nothing is executed whatever state the application
            // requested. Otherwise the detected state counts: for an absent package PRESENT gives
            // INSTALL, for a present one NONE.
            const BOOTSTRAPPER_ACTION_STATE execute =
                action == BOOTSTRAPPER_ACTION_LAYOUT ? BOOTSTRAPPER_ACTION_STATE_NONE : ExecuteAction(p.state, state);
            // Worked out here for the log and the callback only. It is not stored in the plan;
            // RollBackForReal derives it again from execute.
            const BOOTSTRAPPER_ACTION_STATE rollback = RollbackAction(execute);
            plan_.push_back(PlanEntry{p.id, false, i, state, execute});
            Note(fmt::Format(
                L"Planned package: %ls, state: %ls, requested: %ls (proposed %ls), execute: %ls, rollback: %ls",
                p.id.c_str(), NameOf(p.state), NameOf(state), NameOf(proposed), NameOf(execute), NameOf(rollback)));
            CallVoid(L"OnPlanPackageComplete",
                     fmt::Format(L"%ls, S_OK, %ls, requested %ls, execute %ls, rollback %ls", p.id.c_str(),
                                 NameOf(p.state), NameOf(state), NameOf(execute), NameOf(rollback)),
                     [&] { app_->OnPlanPackageComplete(p.id.c_str(), S_OK, p.state, state, execute, rollback); });
        }
        Note(L"Plan complete, result: " + Hex(hr));
        CallVoid(L"OnPlanComplete", Hex(hr), [&] { app_->OnPlanComplete(hr); });
        std::vector<PlannedPackage> planned;
        for (const auto& entry : plan_)
            planned.push_back(PlannedPackage{entry.id, entry.related, entry.requested, entry.execute});
        // For a plan that was stopped this holds the items planned up to that point, together with
        // the failing status.
        e_.UpdateResult([&](RunResult& r) {
            r.planResult = hr;
            r.planned = planned;
        });
    }

    // --- Elevate ----------------------------------------------------------------------------------------
    void DoElevate() {
        if (IsElevated()) {
            Note(L"Elevation: already elevated");  // nothing to ask: the engine answers at once
            return;
        }
        Note(L"Elevation begin");
        int answer = Call(L"OnElevate", L"", [&] { return app_->OnElevate(); });
        // Cancel, abort or error from OnElevate ends the matter before any prompt, so no OnError
        // follows. IDNOACTION goes on.
        if (FAILED(Interpret(answer))) {
            Note(L"Elevation: not attempted, the application said no");
            return;
        }
        // Only the declined and failed outcomes reach the end of the loop body. The outcome is
        // scripted and does not change between attempts, so a retry meets the same result again.
        for (int attempt = 0;; ++attempt) {
            switch (script_.elevation) {
                case ElevationOutcome::Elevated:
                    // This variable is the signal the application watches for, and it is also what
                    // IsElevated reads, so a later Apply does not ask for elevation again.
                    e_.SetNumeric(bundle_variables::kWixBundleElevated, 1);
                    Note(L"Elevation: granted, WixBundleElevated = 1");
                    return;
                // Nothing is reported and the variable stays as it was, so an application waiting
                // for the outcome has to end its wait by itself.
                case ElevationOutcome::Pending:
                    Note(L"Elevation: no outcome yet");
                    return;
                case ElevationOutcome::Refused:
                    return;  // the request itself failed; nothing ever runs
                case ElevationOutcome::Declined:
                case ElevationOutcome::Error:
                    break;
            }
            // The prompt stays up until the application watches for the outcome, as a user takes a moment.
            e_.WaitForElevatedWatch(kPromptWaitMs);
            // The wait's result is not used: after 10 seconds the outcome is reported even if
            // nobody watched. On a retry the watch seen earlier still counts, so unless Elevate
            // has been requested again the wait returns at once.
            const bool declined = script_.elevation == ElevationOutcome::Declined;
            // The scripted error is passed whole, as a full HRESULT in a DWORD, while a declined
            // prompt is passed as a plain Win32 code.
            const DWORD code = declined ? ERROR_INSTALL_USEREXIT : static_cast<DWORD>(script_.elevationError);
            Note(declined ? std::wstring(L"Elevation: the user declined the prompt (1602)")
                          : L"Elevation: failed, " + Hex(script_.elevationError));
            answer = ReportError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, code, L"Failed to elevate.",
                                 MB_ICONERROR | MB_RETRYCANCEL);
            // Answers of IDRETRY to the first and second error lead to another round. After the
            // third error (attempt 2, and 2 + 1 >= 3) the method returns whatever the answer.
            if (answer != IDRETRY || attempt + 1 >= kMaxRetries) return;
        }
    }

    bool IsElevated() {
        // The variable is the single source of truth. A test that sets it to 1 beforehand makes
        // the engine skip the prompt; a missing variable or another number means not elevated.
        const auto v = e_.Numeric(bundle_variables::kWixBundleElevated);
        return v && *v == 1;
    }

    // OnError always goes into the log with its answer: the answer decides between retry, ignore and stop.
    int ReportError(BOOTSTRAPPER_ERROR_TYPE type, const wchar_t* packageId, DWORD code, const std::wstring& text,
                    DWORD flags) {
        const std::wstring args = fmt::Format(L"type=%d, %ls, code=%lu, %ls", type, packageId ? packageId : L"(none)",
                                              static_cast<unsigned long>(code), text.c_str());
        // The hint handed to the application is IDNOACTION. The raw answer is returned, because
        // callers treat retry, ignore and cancel differently.
        const int answer = Call(L"OnError", args, [&] {
            return app_->OnError(type, packageId, code, text.c_str(), flags, 0, nullptr, IDNOACTION);
        });
        // Call logs the other answers but passes over IDNOACTION, so this line completes the
        // record.
        if (answer == IDNOACTION) Note(L"OnError(" + args + L") answered IDNOACTION");
        return answer;
    }

    // --- Apply ------------------------------------------------------------------------------------------
    void DoApply() {
        e_.UpdateResult([](RunResult& r) { ++r.applyCount; });
        Note(L"Apply begin");
        BOOTSTRAPPER_APPLY_RESTART restart = BOOTSTRAPPER_APPLY_RESTART_NONE;
        HRESULT hr = Interpret(Call(L"OnApplyBegin", L"", [&] { return app_->OnApplyBegin(); }));
        // The two phases are caching and executing. The count is announced before the work is
        // known, so it is 2 even for a layout, which only caches.
        if (SUCCEEDED(hr)) CallVoid(L"OnApplyPhaseCount", L"2", [&] { app_->OnApplyPhaseCount(2); });
        // Elevation within Apply is needed only for a per-machine bundle that no earlier request
        // has elevated.
        if (SUCCEEDED(hr) && script_.perMachine && !IsElevated()) {
            hr = Interpret(Call(L"OnElevate", L"", [&] { return app_->OnElevate(); }));
            if (SUCCEEDED(hr)) {
                // The count lasts for the run, not for one apply. With applyLaunchFailures = 1 the
                // first Apply that gets here fails with kElevatedStartFailed, and the next one
                // elevates.
                if (launchFailures_ < script_.applyLaunchFailures) {
                    ++launchFailures_;
                    hr = kElevatedStartFailed;
                    Note(L"Apply: the elevated process could not start, " + Hex(hr));
                } else {
                    e_.SetNumeric(bundle_variables::kWixBundleElevated, 1);
                    Note(L"Apply: elevated, WixBundleElevated = 1");
                }
            }
        }
        // Remembers that registration succeeded, since hr may turn into a failure later and could
        // no longer tell.
        bool registered = false;
        if (SUCCEEDED(hr)) {
            hr = Interpret(Call(L"OnRegisterBegin", L"", [&] { return app_->OnRegisterBegin(); }));
            // The Complete callback follows even when OnRegisterBegin was refused, and then
            // carries the failure. In that case registered stays false and no unregister callbacks
            // are made.
            CallVoid(L"OnRegisterComplete", Hex(hr), [&] { app_->OnRegisterComplete(hr); });
            registered = SUCCEEDED(hr);
        }
        // Caching must come first: it fills ignored_, which DoExecute uses to leave out packages
        // that were not cached. A cache failure skips execution entirely.
        if (SUCCEEDED(hr)) hr = DoCache();
        if (SUCCEEDED(hr) && action_ != BOOTSTRAPPER_ACTION_LAYOUT) hr = DoExecute(&restart);
        // Runs after a failed cache or execute phase too, so a successful registration is matched
        // by the unregister pair.
        if (registered) {
            CallVoid(L"OnUnregisterBegin", L"", [&] { app_->OnUnregisterBegin(); });
            CallVoid(L"OnUnregisterComplete", L"0x00000000", [&] { app_->OnUnregisterComplete(S_OK); });
        }
        Note(fmt::Format(L"Apply complete, result: %ls, restart: %ls", Hex(hr).c_str(), NameOf(restart)));
        // Made on every path, including a refused OnApplyBegin. The answer is recorded but does
        // not change the run; a restart asked for here appears only in applyCompleteAnswer.
        const int answer = Call(L"OnApplyComplete", fmt::Format(L"%ls, restart=%d", Hex(hr).c_str(), restart),
                                [&] { return app_->OnApplyComplete(hr, restart); });
        e_.UpdateResult([&](RunResult& r) {
            r.applyResult = hr;
            r.applyRestart = restart;
            r.applyCompleteAnswer = answer;
        });
    }

    bool NeedsCache(const PlanEntry& entry) const {
        // Related bundles are executed without being cached, so they cause no cache callbacks.
        if (entry.related) return false;
        if (action_ == BOOTSTRAPPER_ACTION_LAYOUT) return true;
        // An uninstall needs no payload. A CACHE request executes nothing and still needs one. A
        // package already in the requested state has execute NONE and is skipped.
        return entry.requested == BOOTSTRAPPER_REQUEST_STATE_CACHE ||
               entry.execute == BOOTSTRAPPER_ACTION_STATE_INSTALL || entry.execute == BOOTSTRAPPER_ACTION_STATE_REPAIR;
    }

    // The scripted result of one attempt: the failure while the package has failing attempts left, else S_OK.
    // failures 0: every attempt fails.
    static HRESULT ScriptedFailure(std::map<std::wstring, int>& attempts, const std::wstring& id, HRESULT failure,
                                   int failures) {
        // With failures = 2, attempts one and two return the failure (the count goes 0, 1, 2) and
        // the third returns S_OK. Successes leave the count alone and nothing resets it, so a
        // later apply in the same run goes on from there.
        if (SUCCEEDED(failure)) return S_OK;
        int& failed = attempts[id];
        if (failures != 0 && failed >= failures) return S_OK;
        ++failed;
        return failure;
    }

    HRESULT DoCache() {
        // The pointers stay valid because plan_ changes only in DoPlan, which runs on this same
        // thread between requests.
        std::vector<const PlanEntry*> list;
        for (const auto& entry : plan_)
            if (NeedsCache(entry)) list.push_back(&entry);
        // With nothing to cache the phase is silent: neither OnCacheBegin nor OnCacheComplete is
        // called.
        if (list.empty()) return S_OK;
        Note(L"Cache begin: " + Count(list.size(), L"package"));
        HRESULT hr = Interpret(Call(L"OnCacheBegin", L"", [&] { return app_->OnCacheBegin(); }));
        for (size_t n = 0; SUCCEEDED(hr) && n < list.size(); ++n) {
            const ScriptedPackage& p = script_.packages[list[n]->index];
            // Repeats the whole package, OnCachePackageBegin included. AcquirePayload has its own
            // retries inside each round, so a payload that keeps failing can be acquired 3 x 3 = 9
            // times before this gives up.
            for (int retry = 0;; ++retry) {
                hr = Interpret(Call(L"OnCachePackageBegin", p.id,
                                    [&] { return app_->OnCachePackageBegin(p.id.c_str(), 1, p.size); }));
                if (FAILED(hr)) break;
                hr = AcquirePayload(p);
                const int answer =
                    Call(L"OnCachePackageComplete", fmt::Format(L"%ls, %ls", p.id.c_str(), Hex(hr).c_str()),
                         [&] { return app_->OnCachePackageComplete(p.id.c_str(), hr, IDNOACTION); });
                // A retry is honoured only for a failure and while attempts are left. On the third
                // round IDRETRY falls through and is handled like any answer that is not IDIGNORE.
                if (FAILED(hr) && answer == IDRETRY && retry + 1 < kMaxRetries) continue;
                if (FAILED(hr) && (answer == IDIGNORE || !p.vital)) {
                    Note(fmt::Format(L"Cached package: %ls, result: %ls; ignored, the package will not run",
                                     p.id.c_str(), Hex(hr).c_str()));
                    ignored_.insert(p.id);  // not cached, so not executed
                    // Clears the failure so that the remaining packages are still cached and the
                    // phase can end well.
                    hr = S_OK;
                } else {
                    Note(fmt::Format(L"Cached package: %ls, result: %ls", p.id.c_str(), Hex(hr).c_str()));
                    if (SUCCEEDED(hr)) e_.UpdateResult([&](RunResult& r) { r.cached.push_back(p.id); });
                }
                break;
            }
            // Counts packages, not bytes, rounding down: with three packages the overall progress
            // is 33, 66 and 100.
            const DWORD overall = static_cast<DWORD>((n + 1) * 100 / list.size());
            if (SUCCEEDED(hr))
                hr = Interpret(Call(L"OnProgress", fmt::Format(L"100, %lu", static_cast<unsigned long>(overall)),
                                    [&] { return app_->OnProgress(100, overall); }));
        }
        Note(L"Cache complete, result: " + Hex(hr));
        // Follows once OnCacheBegin has been called, even if that was refused or a package failed.
        CallVoid(L"OnCacheComplete", Hex(hr), [&] { app_->OnCacheComplete(hr); });
        return hr;
    }

    HRESULT AcquirePayload(const ScriptedPackage& p) {
        // The payload name and both locations are made up from the package id and serve as
        // callback arguments; no file is opened or downloaded.
        const std::wstring payload = p.id + L".payload";
        const std::wstring local = L"C:\\BundleSource\\" + payload;
        const std::wstring download = L"https://downloads.invalid/" + payload;
        BOOTSTRAPPER_CACHE_OPERATION operation = BOOTSTRAPPER_CACHE_OPERATION_COPY;
        // Only a package scripted with a missing source raises OnResolveSource; the others go
        // straight to a copy from the local path.
        if (p.sourceMissing) {
            for (int retry = 0;; ++retry) {
                const int answer = Call(L"OnResolveSource", p.id, [&] {
                    return app_->OnResolveSource(p.id.c_str(), payload.c_str(), local.c_str(), download.c_str());
                });
                if (answer == IDDOWNLOAD) {
                    operation = BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD;
                    break;
                }
                if (answer == IDCANCEL || answer == IDABORT) return kUserExit;
                // The script does not make the source appear, so IDRETRY merely asks again, up to
                // three calls in all. Any answer other than download, cancel or abort ends with
                // file not found.
                if (answer != IDRETRY || retry + 1 >= kMaxRetries) return kFileNotFound;
            }
        }
        const std::wstring& source = operation == BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD ? download : local;
        // One counter covers acquiring and verifying. A retry after a failed verification starts
        // again from the acquire, as a damaged file has to be fetched anew.
        for (int retry = 0;; ++retry) {
            HRESULT hr =
                Interpret(Call(L"OnCacheAcquireBegin", fmt::Format(L"%ls, operation=%d", p.id.c_str(), operation), [&] {
                    return app_->OnCacheAcquireBegin(p.id.c_str(), payload.c_str(), operation, source.c_str());
                }));
            if (FAILED(hr)) return hr;
            hr = Interpret(Call(L"OnCacheAcquireProgress", p.id, [&] {
                return app_->OnCacheAcquireProgress(p.id.c_str(), payload.c_str(), p.size, p.size, 100);
            }));
            if (FAILED(hr)) return hr;
            const HRESULT acquired = ScriptedFailure(cacheAttempts_, p.id, p.acquireResult, p.cacheFailures);
            int answer =
                Call(L"OnCacheAcquireComplete", fmt::Format(L"%ls, %ls", p.id.c_str(), Hex(acquired).c_str()),
                     [&] { return app_->OnCacheAcquireComplete(p.id.c_str(), payload.c_str(), acquired, IDNOACTION); });
            if (FAILED(acquired) && answer == IDRETRY && retry + 1 < kMaxRetries) continue;
            // Reached when no retry was asked for or none is left. The package's failure goes back
            // to DoCache, whose OnCachePackageComplete gives the application another chance to
            // retry or ignore.
            if (FAILED(acquired)) return acquired;
            // Interpreted only after a successful acquire, where the answer can still stop the
            // work; after a failure the failure itself is returned.
            if (FAILED(hr = Interpret(answer))) return hr;
            hr = Interpret(Call(L"OnCacheVerifyBegin", p.id,
                                [&] { return app_->OnCacheVerifyBegin(p.id.c_str(), payload.c_str()); }));
            if (FAILED(hr)) return hr;
            // Shares its count with the acquire step. If both results are scripted to fail and
            // cacheFailures is 1, the acquire uses up the one failure, and after a retry both the
            // acquire and the verification succeed.
            const HRESULT verified = ScriptedFailure(cacheAttempts_, p.id, p.verifyResult, p.cacheFailures);
            answer = Call(L"OnCacheVerifyComplete", fmt::Format(L"%ls, %ls", p.id.c_str(), Hex(verified).c_str()), [&] {
                return app_->OnCacheVerifyComplete(p.id.c_str(), payload.c_str(), verified, IDNOACTION);
            });
            if (FAILED(verified) && answer == IDRETRY && retry + 1 < kMaxRetries) continue;
            if (FAILED(verified)) return verified;
            return Interpret(answer);
        }
    }

    HRESULT DoExecute(BOOTSTRAPPER_APPLY_RESTART* restart) {
        std::vector<const PlanEntry*> list;
        // Leaves out packages with nothing to do and those whose caching was ignored. The related
        // bundles are added further down.
        for (const auto& entry : plan_)
            if (!entry.related && entry.execute != BOOTSTRAPPER_ACTION_STATE_NONE && !ignored_.count(entry.id))
                list.push_back(&entry);
        // The chain runs backwards when it is removed.
        if (action_ == BOOTSTRAPPER_ACTION_UNINSTALL) std::reverse(list.begin(), list.end());
        // Appended after the reversal, so related bundles come last and in plan order for an
        // uninstall as well.
        for (const auto& entry : plan_)
            if (entry.related && entry.execute != BOOTSTRAPPER_ACTION_STATE_NONE) list.push_back(&entry);

        const DWORD count = static_cast<DWORD>(list.size());
        Note(L"Execute begin: " + Count(count, L"package"));
        // If this is refused the loop does not run, but OnExecuteComplete still reports the
        // outcome.
        HRESULT hr = Interpret(Call(L"OnExecuteBegin", fmt::Format(L"%lu", static_cast<unsigned long>(count)),
                                    [&] { return app_->OnExecuteBegin(count); }));
        // Ids are added after success only. A failed package is not in it and is handed to
        // Rollback separately.
        std::vector<std::wstring> done;  // executed (or begun) in this apply, for the rollback
        // Ends the chain without marking it as failed, for a suspend or a restart; hr alone could
        // not say that, since the last package may have succeeded.
        bool stop = false;
        for (size_t n = 0; SUCCEEDED(hr) && !stop && n < list.size(); ++n) {
            const PlanEntry& entry = *list[n];
            const DWORD overall = static_cast<DWORD>((n + 1) * 100 / list.size());
            // A retry repeats the whole attempt from OnExecutePackageBegin, with started and the
            // package's restart reset.
            for (int retry = 0;; ++retry) {
                bool started = false;
                BOOTSTRAPPER_APPLY_RESTART packageRestart = BOOTSTRAPPER_APPLY_RESTART_NONE;
                HRESULT result = ExecuteOne(entry, overall, &started, &packageRestart);
                if (!started) {
                    // Stopped before the package began: what this apply executed is undone all the same.
                    hr = result;
                    // No failed id is passed because this package never began; it has nothing to
                    // undo and gets no rollback callbacks.
                    if (FAILED(hr)) Rollback(nullptr, done);
                    break;
                }
                const int answer = Call(
                    L"OnExecutePackageComplete",
                    fmt::Format(L"%ls, %ls, restart=%d", entry.id.c_str(), Hex(result).c_str(), packageRestart), [&] {
                        return app_->OnExecutePackageComplete(entry.id.c_str(), result, packageRestart, IDNOACTION);
                    });
                if (FAILED(result) && answer == IDRETRY && retry + 1 < kMaxRetries) continue;
                // A related bundle has no vital flag in the script, so its failure stops the chain
                // unless the application ignores it.
                const bool vital = entry.related || script_.packages[entry.index].vital;
                Note(fmt::Format(L"Executed %ls: %ls, action: %ls, result: %ls, restart: %ls",
                                 entry.related ? L"related bundle" : L"package", entry.id.c_str(),
                                 NameOf(entry.execute), Hex(result).c_str(), NameOf(packageRestart)));
                if (SUCCEEDED(result)) {
                    done.push_back(entry.id);
                    e_.UpdateResult([&](RunResult& r) { r.executed.push_back(entry.id); });
                    // The restart values rise from none through required to initiated, so the
                    // strongest one asked for by any package is kept.
                    if (packageRestart > *restart) *restart = packageRestart;
                } else {
                    // Recorded once per package, after the retries, and also for a failure that is
                    // ignored below.
                    e_.UpdateResult([&](RunResult& r) { r.failed.push_back(entry.id); });
                    if (answer == IDIGNORE || !vital) {
                        Note(L"Execute goes on: the failure of " + entry.id +
                             (vital ? L" was ignored" : L" is not vital"));
                        // From here the failure no longer counts and the chain goes on. The
                        // package is not added to done, so a later rollback passes over it.
                        result = S_OK;
                    }
                }
                // Checked before the failure branch, so what has been executed stays in place. A
                // failed result that was not excused above is still returned in hr.
                if (answer == IDSUSPEND) {
                    e_.UpdateResult([](RunResult& r) { r.suspended = true; });
                    hr = result;
                    stop = true;
                    Note(L"Execute suspended without rollback");
                } else if (answer == IDRESTART || packageRestart == BOOTSTRAPPER_APPLY_RESTART_INITIATED) {
                    *restart = BOOTSTRAPPER_APPLY_RESTART_INITIATED;
                    // The rest of the chain is left for after the restart, so nothing is rolled
                    // back here either.
                    hr = result;
                    stop = true;
                } else if (FAILED(result)) {
                    // A failure that nobody excused: hr ends the loop, and the failed package and
                    // the earlier ones are undone before OnExecuteComplete is called.
                    hr = result;
                    Rollback(&entry.id, done);
                }
                break;
            }
        }
        Note(L"Execute complete, result: " + Hex(hr));
        CallVoid(L"OnExecuteComplete", Hex(hr), [&] { app_->OnExecuteComplete(hr); });
        return hr;
    }

    // One attempt at a package: begin, files in use, progress, the scripted result, OnError.
    HRESULT ExecuteOne(const PlanEntry& entry, DWORD overall, bool* started, BOOTSTRAPPER_APPLY_RESTART* restart) {
        HRESULT hr = Interpret(Call(L"OnExecutePackageBegin", entry.id + L", execute",
                                    [&] { return app_->OnExecutePackageBegin(entry.id.c_str(), TRUE); }));
        // Returns with *started still false, which tells DoExecute to skip
        // OnExecutePackageComplete for this package.
        if (FAILED(hr)) return hr;
        *started = true;
        // Related bundles are not run: their scripted result comes back at once, without attempt
        // counting, files in use or OnError.
        if (entry.related) {
            const auto& b = script_.relatedBundles[entry.index];
            Note(fmt::Format(L"Executing related bundle: %ls, action: %ls", b.id.c_str(), NameOf(entry.execute)));
            return ExecuteProgress(entry.id, overall, b.executeResult);
        }
        const ScriptedPackage& p = script_.packages[entry.index];
        if (!p.filesInUse.empty()) {
            std::vector<LPCWSTR> files;
            // The array borrows the strings of the script, so it is valid for the length of the
            // callback.
            for (const auto& f : p.filesInUse) files.push_back(f.c_str());
            const int answer =
                Call(L"OnExecuteFilesInUse", fmt::Format(L"%ls, %zu files", p.id.c_str(), files.size()), [&] {
                    return app_->OnExecuteFilesInUse(p.id.c_str(), static_cast<DWORD>(files.size()), files.data());
                });
            // Other answers, IDRETRY among them, let the package go on; the files are not checked
            // again. The package counts as started, so OnExecutePackageComplete still reports the
            // cancel.
            if (answer == IDCANCEL || answer == IDABORT) return kUserExit;
        }
        Note(fmt::Format(L"Executing package: %ls, action: %ls", p.id.c_str(), NameOf(entry.execute)));
        HRESULT result = ScriptedFailure(executeAttempts_, p.id, p.executeResult, p.executeFailures);
        BOOTSTRAPPER_APPLY_RESTART realRestart = BOOTSTRAPPER_APPLY_RESTART_NONE;
        // A scripted failure comes first: the real installer is started only when this attempt is
        // not meant to fail.
        if (SUCCEEDED(result) && p.RunsForReal()) result = RunForReal(p, entry.execute, false, &realRestart);
        hr = ExecuteProgress(entry.id, overall, result);
        if (FAILED(hr) || FAILED(result)) {
            if (SUCCEEDED(hr)) hr = result;
            // The comparison tells the package's own failure from a stop during progress. If the
            // package failed with 0x80070643 and the progress callback answered IDCANCEL, hr is
            // 0x80070642, the two differ and OnError is not raised.
            if (!p.errorText.empty() && hr == result) {
                // Without a scripted code the low 16 bits of the result are used: 0x80070643 gives
                // 0x643, which is 1603.
                const DWORD code = p.errorCode ? p.errorCode : static_cast<DWORD>(HRESULT_CODE(result));
                const int answer =
                    ReportError(p.errorType, p.id.c_str(), code, p.errorText, MB_ICONERROR | MB_ABORTRETRYIGNORE);
                // Ignoring here makes the attempt a success, so the package is listed as executed
                // and can be rolled back. IDIGNORE given to OnExecutePackageComplete instead
                // leaves it listed as failed.
                if (answer == IDIGNORE)
                    hr = S_OK;
                else if (answer == IDCANCEL || answer == IDABORT)
                    hr = kUserExit;
            }
            // IDRETRY to OnError does not repeat anything by itself: the failure is returned, and
            // the answer to OnExecutePackageComplete decides on another attempt.
            return hr;
        }
        *restart = std::max(p.restart, realRestart);
        return S_OK;
    }

    // --- Packages run for real --------------------------------------------------------------------------
    std::wstring PayloadPath(const std::wstring& file) const {
        // A drive path such as C:\a.msi or one that begins with a backslash is used as it stands.
        // The size test protects the look at the second character.
        const bool full = file.size() > 1 && (file[1] == L':' || file[0] == L'\\');
        if (full || script_.payloadFolder.empty()) return file;
        std::wstring folder = script_.payloadFolder;
        if (folder.back() != L'\\') folder += L'\\';
        return folder + file;
    }

    // Beside the bundle's log, as the engine names a package's log: "<bundle log>_<package>[_rollback].log". The
    // engine publishes it in WixBundleLog_<package>.
    std::wstring PackageLog(const std::wstring& id, bool rollback) {
        // A variable that is missing or cannot be read is treated like an empty one and leads to
        // the temporary folder.
        std::wstring base = e_.String(kBundleLogVariable).value_or(std::wstring());
        if (base.empty()) {
            wchar_t temp[MAX_PATH + 1] = {};
            ::GetTempPathW(MAX_PATH, temp);
            // GetTempPathW returns the folder with a trailing backslash, so the file name is
            // appended directly.
            base = std::wstring(temp) + L"BundleEngine.log";
        }
        const size_t dot = base.rfind(L'.');
        const size_t slash = base.find_last_of(L"\\/");
        // Cuts the extension only when the dot belongs to the file name. C:\Logs\Setup.log becomes
        // C:\Logs\Setup and, for a package Core, C:\Logs\Setup_Core.log; the dot in
        // C:\logs.d\Setup is left alone.
        if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) base.erase(dot);
        // Creates the last folder of the path only, not its parents. The result is not checked, as
        // the folder usually exists already.
        if (slash != std::wstring::npos) ::CreateDirectoryW(base.substr(0, slash).c_str(), nullptr);
        const std::wstring log = base + L"_" + id + (rollback ? L"_rollback" : L"") + L".log";
        // A rollback overwrites the variable with its own log, so afterwards it names the rollback
        // log.
        e_.SetString(L"WixBundleLog_" + id, log);
        return log;
    }

    std::wstring Formatted(const std::wstring& text) {
        // FormatText reads the shared variables and takes no lock here itself, so the lock is
        // taken around it. The mutex is not recursive: this must not be called by code that
        // already holds it.
        std::lock_guard<std::mutex> guard(e_.mutex_);
        return e_.FormatText(text);
    }

    // The machine's state of a Windows Installer package replaces the scripted one.
    void DetectForReal(ScriptedPackage& p) {
        std::wstring productCode;
        // Starts from the scripted state, which stays in force when the package cannot be read.
        BOOTSTRAPPER_PACKAGE_STATE state = p.state;
        const HRESULT hr = DetectMsiPackage(PayloadPath(p.msi), &state, &productCode);
        if (FAILED(hr)) {
            p.detectResult = hr;
            Note(L"Detect: cannot read the package " + PayloadPath(p.msi) + L", " + Hex(hr));
            return;
        }
        // Changes this run's copy, so the next plan compares its requests with the machine's real
        // state. An apply does not update it; that takes another detect.
        p.state = state;
        Note(fmt::Format(L"Detected by Windows Installer: %ls, product %ls is %ls", p.id.c_str(), productCode.c_str(),
                         NameOf(state)));
    }

    // msiexec with the package, or the exe with the command of the action; the engine's lines name the command
    // line, the exit code and the package's log.
    HRESULT RunForReal(const ScriptedPackage& p, BOOTSTRAPPER_ACTION_STATE action, bool rollback,
                       BOOTSTRAPPER_APPLY_RESTART* restart) {
        // The log's path is published first, so that an exe package's command can hand it on.
        const std::wstring log = PackageLog(p.id, rollback);
        std::wstring line;
        // A package with an msi is run by Windows Installer even if an exe is given too.
        if (!p.msi.empty()) {
            line = MsiCommandLine(PayloadPath(p.msi), action, log, Formatted(p.msiProperties));
        } else {
            // Any action other than uninstall and repair uses the install command, including a
            // rollback that puts an uninstalled package back.
            const std::wstring& command = action == BOOTSTRAPPER_ACTION_STATE_UNINSTALL ? p.uninstallCommand
                                          : action == BOOTSTRAPPER_ACTION_STATE_REPAIR  ? p.repairCommand
                                                                                        : p.installCommand;
            // The path is quoted because it may contain spaces. The command is appended unquoted,
            // since it may hold several arguments.
            line = L"\"" + PayloadPath(p.exe) + L"\"";
            if (!command.empty()) line += L" " + Formatted(command);
        }
        Note(L"Running package " + p.id + L": " + line);
        DWORD exitCode = 0;
        HRESULT hr = RunProcess(line, script_.packageTimeoutMs, &exitCode);
        // The process gave no usable exit code, so the HRESULT of running it is the result and no
        // restart is derived.
        if (FAILED(hr)) {
            Note(L"Package " + p.id + L" could not run: " + Hex(hr));
            return hr;
        }
        hr = ResultOfExitCode(exitCode, restart);
        Note(fmt::Format(L"Package %ls exited with code %lu: %ls, log: %ls", p.id.c_str(),
                         static_cast<unsigned long>(exitCode), Hex(hr).c_str(), log.c_str()));
        return hr;
    }

    HRESULT ExecuteProgress(const std::wstring& id, DWORD overall, HRESULT result) {
        // A failed package is shown stopping halfway. The overall figure is the same either way,
        // as it is computed from the position in the chain.
        const DWORD percent = SUCCEEDED(result) ? 100 : 50;
        HRESULT hr = Interpret(Call(L"OnExecuteProgress",
                                    fmt::Format(L"%ls, %lu, %lu", id.c_str(), static_cast<unsigned long>(percent),
                                                static_cast<unsigned long>(overall)),
                                    [&] { return app_->OnExecuteProgress(id.c_str(), percent, overall); }));
        if (SUCCEEDED(hr))
            hr = Interpret(
                Call(L"OnProgress",
                     fmt::Format(L"%lu, %lu", static_cast<unsigned long>(percent), static_cast<unsigned long>(overall)),
                     [&] { return app_->OnProgress(percent, overall); }));
        // A stop asked for by either progress callback outranks the package's result, even a
        // failure. ExecuteOne relies on this to tell the two apart.
        return FAILED(hr) ? hr : result;
    }

    // The failed package first (when it had begun), then what this apply executed, newest first.
    void Rollback(const std::wstring* failedId, const std::vector<std::wstring>& done) {
        std::vector<std::wstring> order;
        if (failedId) order.push_back(*failedId);
        // If A and B were executed and C then failed, the order is C, B, A. What was installed
        // last may depend on what came before it.
        order.insert(order.end(), done.rbegin(), done.rend());
        for (const auto& id : order) {
            Note(L"Rolling back package: " + id);
            // The real undo runs before the two callbacks, so the application hears of a package's
            // rollback when it is already done.
            RollBackForReal(id, failedId && *failedId == id);
            // FALSE marks the call as rollback. The answers to both callbacks are dropped, so the
            // application cannot stop a rollback once it has begun.
            Call(L"OnExecutePackageBegin", id + L", rollback",
                 [&] { return app_->OnExecutePackageBegin(id.c_str(), FALSE); });
            Call(L"OnExecutePackageComplete", id + L", 0x00000000, restart=0", [&] {
                // S_OK is reported whatever the real undo returned; its exit code appears in the
                // log only.
                return app_->OnExecutePackageComplete(id.c_str(), S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
            });
            e_.UpdateResult([&](RunResult& r) { r.rolledBack.push_back(id); });
        }
    }

    // A package that ran for real is undone for real. The failed one is left alone: its own installer has
    // undone what it began.
    void RollBackForReal(const std::wstring& id, bool failed) {
        if (failed) return;
        // Rollback works with ids, so the plan is searched for the entry with the action that was
        // executed. Related bundles are passed over, as they do not run for real.
        for (const auto& entry : plan_) {
            if (entry.related || entry.id != id) continue;
            const ScriptedPackage& p = script_.packages[entry.index];
            const BOOTSTRAPPER_ACTION_STATE undo = RollbackAction(entry.execute);
            BOOTSTRAPPER_APPLY_RESTART restart = BOOTSTRAPPER_APPLY_RESTART_NONE;
            // The package's rollback command or msiexec run is chosen from the opposite action;
            // after a repair there is none and nothing runs. The restart it may ask for goes into
            // a local and is not passed on.
            if (p.RunsForReal() && undo != BOOTSTRAPPER_ACTION_STATE_NONE) RunForReal(p, undo, true, &restart);
        }
    }

    // --- Quit -------------------------------------------------------------------------------------------
    void DoQuit(DWORD exitCode) {
        // Stored before OnShutdown is called, so the exit code is known even if that callback
        // hangs.
        e_.UpdateResult([&](RunResult& r) { r.exitCode = exitCode; });
        Note(L"Shutdown begin: quitting with exit code " + Hex(static_cast<HRESULT>(exitCode)));
        const int answer = Call(L"OnShutdown", L"", [&] { return app_->OnShutdown(); });
        Note(fmt::Format(L"Shutdown complete: OnShutdown answered %ls; the run ends with exit code %ls",
                         AnswerName(answer), Hex(static_cast<HRESULT>(exitCode)).c_str()));
        e_.UpdateResult([&](RunResult& r) {
            r.shutdownAnswer = answer;
            // The answer is only noted for the test to check; neither a restart nor a reload is
            // carried out.
            r.restartRequested = answer == IDRESTART;
            r.reloadRequested = answer == IDRELOAD_BOOTSTRAPPER;
        });
    }

    BundleEngineDouble& e_;
    // Borrowed: ThreadMain holds the reference and releases it after Play has returned.
    IBootstrapperApplication* app_;
    BundleScript script_;  // the detected states of packages run for real replace the scripted ones
    BOOTSTRAPPER_ACTION action_ = BOOTSTRAPPER_ACTION_UNKNOWN;
    // Written by DoPlan and read by later applies. Without a plan it is empty, and an apply then
    // caches and executes nothing.
    std::vector<PlanEntry> plan_;
    std::set<std::wstring> ignored_;
    // Failed attempts by package id, shared by the acquire and verify steps. Like executeAttempts_
    // it is kept for the whole run.
    std::map<std::wstring, int> cacheAttempts_;
    std::map<std::wstring, int> executeAttempts_;
    int launchFailures_ = 0;
};

// --- Engine-thread plumbing of BundleEngineDouble -----------------------------------------------------------

HRESULT BundleEngineDouble::Start(IBootstrapperApplication* application) {
    if (!application) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The flag stays set after a run has ended, so one engine object plays one run.
        if (result_.started) return E_UNEXPECTED;
        result_.started = true;
        application_ = application;
        // The reference is taken before the thread exists, so the application cannot vanish
        // between Start returning and OnStartup.
        application_->AddRef();
    }
    AddRef();  // the thread's own reference, dropped when it ends
    thread_.reset(::CreateThread(nullptr, 0, &BundleEngineDouble::ThreadMain, this, 0, nullptr));
    // Without a thread nobody would drop the two references, so both are given back here, and
    // started is cleared so that Start can be tried again.
    if (!thread_) {
        const HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
        std::lock_guard<std::mutex> guard(mutex_);
        application_->Release();
        application_ = nullptr;
        result_.started = false;
        // Not the last reference as long as the caller of Start holds its own, which it must: the
        // guard still has to unlock mutex_ after this.
        Release();
        return hr;
    }
    return S_OK;
}

DWORD WINAPI BundleEngineDouble::ThreadMain(void* parameter) {
    auto* self = static_cast<BundleEngineDouble*>(parameter);
    {
        // COM stays initialised until this block ends, which is after the application has been
        // released below.
        raii::CoInit com;
        IBootstrapperApplication* app = nullptr;
        {
            std::lock_guard<std::mutex> guard(self->mutex_);
            app = self->application_;
            // Set before the first callback, so that reads made by the engine's own thread can be
            // told from those of other threads.
            self->engineThreadId_ = ::GetCurrentThreadId();
        }
        // The temporary Run is destroyed at the end of this statement, before the application it
        // points to is released.
        Run(*self, app).Play();
        // The engine lets go of the application after shut-down, as the real one does.
        {
            std::lock_guard<std::mutex> guard(self->mutex_);
            self->application_ = nullptr;
        }
        // Released outside the lock, because this may destroy the application, and its clean-up
        // may call the engine, which would then wait for the lock its own thread holds.
        app->Release();
    }
    {
        std::lock_guard<std::mutex> guard(self->mutex_);
        // Set after the application's release, so a test woken by it finds the engine's reference
        // to the application gone.
        self->result_.ended = true;
        self->inCallback_.clear();
    }
    self->changed_.notify_all();
    // This may destroy the engine if the test has already let go of it, so nothing may touch self
    // afterwards.
    self->Release();
    return 0;
}

bool BundleEngineDouble::WaitForCallback(const std::wstring& name, size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        // Counts finished calls from the start of the run, so a callback that returned before the
        // wait began satisfies it at once. A callback the script repeats counts twice.
        size_t n = 0;
        for (const auto& c : callbacks_)
            if (c.name == name) ++n;
        return n >= count;
    });
}

bool BundleEngineDouble::WaitForElevatedWatch(DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [&] { return elevatedWatches_ > watchesAtElevate_; });
}

bool BundleEngineDouble::NextJob(Job* job) {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [&] { return !jobs_.empty() || abandoned_; });
    // Queued work goes first: even after the watchdog gave up, jobs still in the queue are handed
    // out before false ends the thread.
    if (jobs_.empty()) return false;
    *job = jobs_.front();
    jobs_.pop_front();
    return true;
}

void BundleEngineDouble::BeginCallback(const wchar_t* name, const std::wstring& args) {
    std::lock_guard<std::mutex> guard(mutex_);
    // No notification, as nobody waits for this; the text is read when WaitForShutdown times out.
    inCallback_ = std::wstring(name) + L"(" + args + L")";
}

void BundleEngineDouble::EndCallback(const wchar_t* name, const std::wstring& args, int answer, bool hasAnswer) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The record is added once the call has returned, so a callback that hangs is missing from
        // Callbacks() and shows up only in the time-out message.
        callbacks_.push_back(CallbackRecord{name, args, answer, hasAnswer});
        lastCallback_ = std::wstring(name) + L"(" + args + L")";
        inCallback_.clear();
    }
    // Sent after the lock is released, so a woken waiter does not run straight into a held mutex.
    changed_.notify_all();
}

bool BundleEngineDouble::WaitForShutdown(DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    // Waiting for a run that was never started could only time out, so it is reported at once as a
    // mistake in the test.
    if (!result_.started) {
        violations_.push_back(L"WaitForShutdown before Start: no run to wait for");
        return false;
    }
    if (changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return result_.ended; })) {
        // The thread drops its own reference right after the end: let it finish, so that counts are settled.
        const HANDLE thread = thread_.get();
        // The wait for the thread is made without the lock. It has the full time-out again, so the
        // whole call may take up to twice timeoutMs.
        guard.unlock();
        ::WaitForSingleObject(thread, timeoutMs);
        return true;
    }
    // An empty inCallback_ means the engine is idle, typically because the application never asked
    // to quit; otherwise the text names the callback that has not returned. Both cases add the
    // last finished one.
    std::wstring where = inCallback_.empty()
                             ? L"no callback in progress (the engine waits for a request); last callback: " +
                                   (lastCallback_.empty() ? std::wstring(L"none") : lastCallback_)
                             : L"callback in progress: " + inCallback_ + L"; last finished: " +
                                   (lastCallback_.empty() ? std::wstring(L"none") : lastCallback_);
    violations_.push_back(
        fmt::Format(L"the run did not end within %lu ms; %ls", static_cast<unsigned long>(timeoutMs), where.c_str()));
    abandoned_ = true;  // an idle engine thread ends now; one stuck in a callback keeps its references
    guard.unlock();
    // Wakes an engine thread that sleeps in NextJob, which then sees abandoned_ and lets the
    // thread end.
    changed_.notify_all();
    return false;
}
