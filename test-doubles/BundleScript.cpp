#include "BundleScript.h"

const wchar_t* PackageStateName(BOOTSTRAPPER_PACKAGE_STATE state) {
    switch (state) {
    case BOOTSTRAPPER_PACKAGE_STATE_UNKNOWN: return L"unknown";
    case BOOTSTRAPPER_PACKAGE_STATE_OBSOLETE: return L"obsolete";
    case BOOTSTRAPPER_PACKAGE_STATE_ABSENT: return L"absent";
    case BOOTSTRAPPER_PACKAGE_STATE_CACHED: return L"cached";
    case BOOTSTRAPPER_PACKAGE_STATE_PRESENT: return L"present";
    case BOOTSTRAPPER_PACKAGE_STATE_SUPERSEDED: return L"superseded";
    }
    return L"?";
}

const wchar_t* RequestStateName(BOOTSTRAPPER_REQUEST_STATE state) {
    switch (state) {
    case BOOTSTRAPPER_REQUEST_STATE_NONE: return L"none";
    case BOOTSTRAPPER_REQUEST_STATE_FORCE_ABSENT: return L"force-absent";
    case BOOTSTRAPPER_REQUEST_STATE_ABSENT: return L"absent";
    case BOOTSTRAPPER_REQUEST_STATE_CACHE: return L"cache";
    case BOOTSTRAPPER_REQUEST_STATE_PRESENT: return L"present";
    case BOOTSTRAPPER_REQUEST_STATE_REPAIR: return L"repair";
    }
    return L"?";
}

const wchar_t* ActionStateName(BOOTSTRAPPER_ACTION_STATE state) {
    switch (state) {
    case BOOTSTRAPPER_ACTION_STATE_NONE: return L"none";
    case BOOTSTRAPPER_ACTION_STATE_UNINSTALL: return L"uninstall";
    case BOOTSTRAPPER_ACTION_STATE_INSTALL: return L"install";
    case BOOTSTRAPPER_ACTION_STATE_ADMIN_INSTALL: return L"admin-install";
    case BOOTSTRAPPER_ACTION_STATE_MODIFY: return L"modify";
    case BOOTSTRAPPER_ACTION_STATE_REPAIR: return L"repair";
    case BOOTSTRAPPER_ACTION_STATE_MINOR_UPGRADE: return L"minor-upgrade";
    case BOOTSTRAPPER_ACTION_STATE_MAJOR_UPGRADE: return L"major-upgrade";
    case BOOTSTRAPPER_ACTION_STATE_PATCH: return L"patch";
    }
    return L"?";
}

const wchar_t* ActionName(BOOTSTRAPPER_ACTION action) {
    switch (action) {
    case BOOTSTRAPPER_ACTION_UNKNOWN: return L"unknown";
    case BOOTSTRAPPER_ACTION_HELP: return L"help";
    case BOOTSTRAPPER_ACTION_LAYOUT: return L"layout";
    case BOOTSTRAPPER_ACTION_UNINSTALL: return L"uninstall";
    case BOOTSTRAPPER_ACTION_CACHE: return L"cache";
    case BOOTSTRAPPER_ACTION_INSTALL: return L"install";
    case BOOTSTRAPPER_ACTION_MODIFY: return L"modify";
    case BOOTSTRAPPER_ACTION_REPAIR: return L"repair";
    case BOOTSTRAPPER_ACTION_UPDATE_REPLACE: return L"update-replace";
    case BOOTSTRAPPER_ACTION_UPDATE_REPLACE_EMBEDDED: return L"update-replace-embedded";
    }
    return L"?";
}

const wchar_t* AnswerName(int answer) {
    switch (answer) {
    case IDERROR: return L"IDERROR";
    case IDNOACTION: return L"IDNOACTION";
    case IDOK: return L"IDOK";
    case IDCANCEL: return L"IDCANCEL";
    case IDABORT: return L"IDABORT";
    case IDRETRY: return L"IDRETRY";
    case IDIGNORE: return L"IDIGNORE";
    case IDYES: return L"IDYES";
    case IDNO: return L"IDNO";
    case IDCLOSE: return L"IDCLOSE";
    case IDHELP: return L"IDHELP";
    case IDTRYAGAIN: return L"IDTRYAGAIN";
    case IDCONTINUE: return L"IDCONTINUE";
    case IDDOWNLOAD: return L"IDDOWNLOAD";
    case IDRESTART: return L"IDRESTART";
    case IDSUSPEND: return L"IDSUSPEND";
    case IDRELOAD_BOOTSTRAPPER: return L"IDRELOAD_BOOTSTRAPPER";
    }
    return L"(other)";
}
