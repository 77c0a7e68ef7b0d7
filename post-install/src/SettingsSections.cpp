// The per-language sections of AdditionalSettings.ini ([Key Assignments], [Configuration Changes],
// [ConfigNames], [Domains]) and [Voice Profiles Changes].
#include "AdditionalSettingsFile.h"

#include "Logger.h"
#include "common/NoCase.h"
#include "Utility.h"
#include "TidewellNames.h"

#include <boost/bind/bind.hpp>

namespace {

const wchar_t* const kKeyAssignments = L"AdditionalSettingsFile::ProcessKeyAssignmentsForLanguage";
const wchar_t* const kConfigurationChanges = L"AdditionalSettingsFile::ProcessConfigurationChangesForLanguage";
const wchar_t* const kConfigNames = L"AdditionalSettingsFile::ProcessConfigNamesForLanguage";
const wchar_t* const kDomains = L"AdditionalSettingsFile::ProcessDomainsForLanguage";
const wchar_t* const kVoiceProfiles = L"AdditionalSettingsFile::ProcessVoiceProfilesChanges";

// The worker and its language as they open a message: "...ForLanguage(deu)".
std::wstring WorkerName(const wchar_t* worker, const std::wstring& lang) {
    return std::wstring(worker) + L"(" + lang + L")";
}

// A null `value` deletes the key, which is how Remove entries work. `file` has to be a full path,
// since Windows looks for a bare file name in its own directory. On false, the caller reads
// GetLastError for its log line.
bool WriteProfileString(const std::wstring& section, const std::wstring& key, const wchar_t* value,
                        const std::wstring& file) {
    return ::WritePrivateProfileStringW(section.c_str(), key.c_str(), value, file.c_str()) != FALSE;
}

}  // namespace

// Reads the section once and hands the same data to `worker` for each product language. A section
// that ReadSection does not deliver counts as success, because there is nothing to do. Otherwise
// one language that succeeds is enough: with "deu|fra", a failure for deu and a success for fra
// give true, and only a failure for both gives false.
bool AdditionalSettingsFile::ProcessForEachLanguage(const wchar_t* step, const wchar_t* section,
                                                    const wchar_t* nothingSpecified, const LanguageWorker& worker) {
    SectionData sectionData;
    if (!StepMayRun(step, true)) return false;
    if (!ReadSection(step, section, nothingSpecified, &sectionData)) return true;
    bool anySucceeded = false;
    for (const auto& lang : Utility::Split(productInfo_.languages)) {
        // The worker is called before the flag is touched, so a language still runs after an
        // earlier one has succeeded or failed.
        if (worker(lang, sectionData)) anySucceeded = true;
    }
    return anySucceeded;
}

bool AdditionalSettingsFile::ProcessKeyAssignments() {
    // The bound worker holds a plain `this` and is called inside ProcessForEachLanguage, while
    // this object is certainly alive. The two placeholders receive the language and the section
    // data; the other per-language steps are bound the same way.
    return ProcessForEachLanguage(L"ProcessKeyAssignments", tidewell::kKeyAssignmentsSection,
                                  L"No key assignment or keyboard layout changes were specified.",
                                  boost::bind(&AdditionalSettingsFile::ProcessKeyAssignmentsForLanguage, this,
                                              boost::placeholders::_1, boost::placeholders::_2));
}

bool AdditionalSettingsFile::ProcessConfigurationChanges() {
    return ProcessForEachLanguage(L"ProcessConfigurationChanges", tidewell::kConfigurationChangesSection,
                                  L"No configuration changes were specified.",
                                  boost::bind(&AdditionalSettingsFile::ProcessConfigurationChangesForLanguage, this,
                                              boost::placeholders::_1, boost::placeholders::_2));
}

bool AdditionalSettingsFile::ProcessConfigNames() {
    return ProcessForEachLanguage(L"ProcessConfigNames", tidewell::kConfigNamesSection,
                                  L"No ConfigNames changes were specified.",
                                  boost::bind(&AdditionalSettingsFile::ProcessConfigNamesForLanguage, this,
                                              boost::placeholders::_1, boost::placeholders::_2));
}

bool AdditionalSettingsFile::ProcessDomains() {
    return ProcessForEachLanguage(L"ProcessDomains", tidewell::kDomainsSection, L"No Domains changes were specified.",
                                  boost::bind(&AdditionalSettingsFile::ProcessDomainsForLanguage, this,
                                              boost::placeholders::_1, boost::placeholders::_2));
}

namespace {

// The argument checks every per-language worker makes first.
bool CheckWorkerArguments(Logger& logger, const wchar_t* worker, const std::wstring& lang,
                          const AdditionalSettingsFile::SectionData& sectionData) {
    if (lang.empty()) {
        logger.Log(L"%ls failed: Invalid lang parameter.", worker);
        return false;
    }
    if (sectionData.empty()) {
        logger.Log(L"%ls failed: Invalid sectionData parameter.", worker);
        return false;
    }
    return true;
}

}  // namespace

// Applies the [Key Assignments] entries for one language. Add and Remove entries change a file
// found through the scripts directory, KeyboardLayout entries the default settings file in the
// settings directory. Both directories must be found before the first entry is applied, so a
// language without a settings directory gets no script assignments either.
bool AdditionalSettingsFile::ProcessKeyAssignmentsForLanguage(const std::wstring& lang,
                                                              const SectionData& sectionData) {
    if (!CheckWorkerArguments(logger_, kKeyAssignments, lang, sectionData)) return false;
    const std::wstring scripts = GetLanguageScriptsDirectory(lang);
    if (scripts.empty()) {
        logger_.Log(L"%ls(%ls) failed: The scripts directory could not be found.", kKeyAssignments, lang.c_str());
        return false;
    }
    const std::wstring settings = GetLanguageSettingsDirectory(lang);
    if (settings.empty()) {
        logger_.Log(L"%ls(%ls) failed: The settings directory could not be found.", kKeyAssignments, lang.c_str());
        return false;
    }

    const auto invalid = [&](const std::wstring& entry) {
        logger_.Log(L"%ls(%ls) status: The entry '%ls' is invalid. Both key and value are required.", kKeyAssignments,
                    lang.c_str(), entry.c_str());
    };
    // The callback returns whether its entry went well, and ApplyEntries makes the language's
    // result from that. It captures locals by reference, so it may run only while this method
    // does.
    return ApplyEntries(sectionData, false, invalid, [&](const std::wstring& key, const std::wstring& value) {
        const std::vector<std::wstring> items = Utility::Split(value);
        // An Add entry, "file|section|key|script", writes the script to the key; a Remove entry,
        // "file|section|key", deletes the key.
        const auto assign = [&](bool add) {
            const size_t tokens = add ? 4 : 3;
            // The count must match exactly, which also makes the indexes below valid.
            // "a.ini|Keys|F2|Play" has 4 tokens: good for Add, refused for Remove, which wants 3.
            if (items.size() != tokens) {
                logger_.Log(
                    L"%ls(%ls) status: The format of the %ls entry '%ls' is not valid. %zu tokens are required. "
                    L"%zu tokens are present.",
                    kKeyAssignments, lang.c_str(), add ? L"Add" : L"Remove", value.c_str(), tokens, items.size());
                return false;
            }
            std::wstring target;
            // Nothing is written unless the entry's file name resolves to a target.
            if (!ResolveDataFile(WorkerName(kKeyAssignments, lang), scripts, items[0], &target)) return false;
            if (add) {
                logger_.Log(
                    L"%ls(%ls) status: Adding an assignment for the script '%ls' to the key '%ls' to the '%ls' "
                    L"section of '%ls'.",
                    kKeyAssignments, lang.c_str(), items[3].c_str(), items[2].c_str(), items[1].c_str(),
                    target.c_str());
            } else {
                logger_.Log(L"%ls(%ls) status: Removing the key assignment '%ls' from the '%ls' section of '%ls'.",
                            kKeyAssignments, lang.c_str(), items[2].c_str(), items[1].c_str(), target.c_str());
            }
            // For "a.ini|Keys|F2|Play", Add writes F2=Play into [Keys] of the resolved file,
            // replacing a value that F2 already has. Remove on "a.ini|Keys|F2" passes null instead
            // and so deletes F2.
            if (WriteProfileString(items[1], items[2], add ? items[3].c_str() : nullptr, target)) return true;
            // GetLastError is evaluated as an argument, before Log makes Win32 calls of its own
            // that could overwrite the code.
            logger_.Log(L"%ls(%ls) status: Failed to %ls the key assignment: %#x", kKeyAssignments, lang.c_str(),
                        add ? L"add" : L"remove", ::GetLastError());
            return false;
        };
        // Only the start of the key counts, in any case, so "Add1" and "add2" are both Add entries
        // and a section can hold several under different keys. No prefix here begins another, so
        // the order of the tests does not matter.
        if (NoCase::StartsWith(key, L"Add")) return assign(true);
        if (NoCase::StartsWith(key, L"Remove")) return assign(false);
        // The layout is the whole value, not split into tokens, and its file, section and key are
        // fixed.
        if (NoCase::StartsWith(key, L"KeyboardLayout")) {
            std::wstring target = settings;
            Utility::PathAppendW(&target, tidewell::kDefaultSettingsFile);
            logger_.Log(L"%ls(%ls) status: Setting the keyboard layout to '%ls'.", kKeyAssignments, lang.c_str(),
                        value.c_str());
            if (WriteProfileString(tidewell::kKeyboardTypeSection, tidewell::kKeyboardTypeKey, value.c_str(), target))
                return true;
            logger_.Log(L"%ls(%ls) status: Failed to set the keyboard layout: %#x", kKeyAssignments, lang.c_str(),
                        ::GetLastError());
            return false;
        }
        return true;  // not ours to act on; it does not make the language fail
    });
}

// Applies the [Configuration Changes] entries for one language to files found through its settings
// directory. The entry's key does not matter here: what to change stands entirely in the value,
// which ApplySettingChange takes apart.
bool AdditionalSettingsFile::ProcessConfigurationChangesForLanguage(const std::wstring& lang,
                                                                    const SectionData& sectionData) {
    if (!CheckWorkerArguments(logger_, kConfigurationChanges, lang, sectionData)) return false;
    const std::wstring settings = GetLanguageSettingsDirectory(lang);
    if (settings.empty()) {
        logger_.Log(L"%ls(%ls) failed: The settings directory could not be found.", kConfigurationChanges,
                    lang.c_str());
        return false;
    }

    const std::wstring caller = WorkerName(kConfigurationChanges, lang);
    const auto invalid = [&](const std::wstring& entry) {
        logger_.Log(L"%ls status: The entry '%ls' is invalid. Both key and value are required.", caller.c_str(),
                    entry.c_str());
    };
    return ApplyEntries(sectionData, false, invalid, [&](const std::wstring&, const std::wstring& value) {
        // `caller` goes to ResolveDataFile, while the longer prefix opens the messages that
        // ApplySettingChange logs itself.
        return ApplySettingChange(caller, caller + L" status: ", settings, value);
    });
}

bool AdditionalSettingsFile::ProcessConfigNamesForLanguage(const std::wstring& lang, const SectionData& sectionData) {
    return ProcessConfigNamesOrDomains(kConfigNames, tidewell::kConfigNamesSection,
                                       L"because ConfigNames.ini could not be found.", lang, sectionData);
}

bool AdditionalSettingsFile::ProcessDomainsForLanguage(const std::wstring& lang, const SectionData& sectionData) {
    return ProcessConfigNamesOrDomains(kDomains, tidewell::kDomainsSection, L"ConfigNames.ini could not be found.",
                                       lang, sectionData);
}

// Shared by [ConfigNames] and [Domains], which differ in the section and in the wording of their
// messages. `section` names both the place the entries were read from and the section of
// ConfigNames.ini they are written to, so an entry "x=y" under [Domains] arrives there as x=y
// under the same section name.
bool AdditionalSettingsFile::ProcessConfigNamesOrDomains(const wchar_t* worker, const wchar_t* section,
                                                         const wchar_t* notFoundMessage, const std::wstring& lang,
                                                         const SectionData& sectionData) {
    if (!CheckWorkerArguments(logger_, worker, lang, sectionData)) return false;
    const std::wstring settings = GetLanguageSettingsDirectory(lang);
    if (settings.empty()) {
        logger_.Log(L"%ls(%ls) failed: The settings directory could not be found.", worker, lang.c_str());
        return false;
    }
    std::wstring target = settings;
    // The file must exist already: WritePrivateProfileStringW would create a missing one, and the
    // settings directory would then hold a ConfigNames.ini with nothing but these entries.
    if (!Utility::PathAppendW(&target, tidewell::kConfigNamesFile) || !Utility::PathExists(target)) {
        logger_.Log(L"%ls(%ls) failed: %ls", worker, lang.c_str(), notFoundMessage);
        return false;
    }

    // Key and value are copied as they stand, without splitting into tokens. Unlike the other
    // workers, this one gives no callback for invalid entries, so it logs no message of its own
    // for them.
    return ApplyEntries(sectionData, true, {}, [&](const std::wstring& key, const std::wstring& value) {
        logger_.Log(L"%ls(%ls) status: Adding the entry '%ls=%ls' to the %ls section of ConfigNames.ini.", worker,
                    lang.c_str(), key.c_str(), value.c_str(), section);
        // A key that the section already has gets the new value.
        if (WriteProfileString(section, key, value.c_str(), target)) return true;
        logger_.Log(L"%ls(%ls) status: Write failed: %#x", worker, lang.c_str(), ::GetLastError());
        return false;
    });
}

// Runs once for the product, not per language, so its result is simply that of ApplyEntries. The
// folder is looked for before the section is read: without it the step fails even when no changes
// were specified, whereas the per-language steps read their section first and succeed if it offers
// nothing.
bool AdditionalSettingsFile::ProcessVoiceProfilesChanges() {
    if (!StepMayRun(L"ProcessVoiceProfilesChanges", true)) return false;
    const std::wstring folder = GetVoiceProfilesDirectory();
    if (folder.empty()) {
        logger_.Log(L"%lsfailed: The VoiceProfiles directory could not be found.", kVoiceProfiles);
        return false;
    }
    SectionData sectionData;
    if (!ReadSection(L"ProcessVoiceProfilesChanges", tidewell::kVoiceProfilesChangesSection,
                     L"No Voice Profiles changes were specified.", &sectionData))
        return true;

    const auto invalid = [&](const std::wstring& entry) {
        logger_.Log(L"%lsstatus: The entry '%ls' is invalid. Both key and value are required.", kVoiceProfiles,
                    entry.c_str());
    };
    // As with the configuration changes, the entry's key is ignored and its value describes the
    // whole change; only the folder and the message prefix differ.
    return ApplyEntries(sectionData, false, invalid, [&](const std::wstring&, const std::wstring& value) {
        return ApplySettingChange(kVoiceProfiles, std::wstring(kVoiceProfiles) + L"status: ", folder, value);
    });
}

// Carries out one "file|section|key|value" change for both the configuration and the voice profile
// steps. "user.ini|Voice|Rate|50" sets Rate=50 in [Voice] of the file that ResolveDataFile finds
// for "user.ini" with `folder`. False means that this entry changed nothing: too few tokens, no
// target, or a failed write.
bool AdditionalSettingsFile::ApplySettingChange(const std::wstring& caller, const std::wstring& prefix,
                                                const std::wstring& folder, const std::wstring& value) {
    // `prefix` opens the step's own messages, up to and including its "status: ".
    std::vector<std::wstring> items;
    // Fewer than four tokens, as in "user.ini|Voice|Rate", are refused here, so items[0] to
    // items[3] exist below.
    if (Utility::SplitLimited(&items, value, 4) < 4) {
        logger_.Log(L"%lsThe format of the entry '%ls' is not valid. 4 tokens are required. %zu tokens are present.",
                    prefix.c_str(), value.c_str(), items.size());
        return false;
    }
    std::wstring target;
    if (!ResolveDataFile(caller, folder, items[0], &target)) return false;
    // Logged before the write, so that a "Write failed" line follows the setting and file it
    // belongs to.
    logger_.Log(L"%lsSetting the setting '%ls' to the value '%ls' in the '%ls' section of '%ls'.", prefix.c_str(),
                items[2].c_str(), items[3].c_str(), items[1].c_str(), target.c_str());
    if (WriteProfileString(items[1], items[2], items[3].c_str(), target)) return true;
    logger_.Log(L"%lsWrite failed: %#x", prefix.c_str(), ::GetLastError());
    return false;
}
