#pragma once
// Helpers of the configuration tests: a logger that records its lines, a scratch folder, UTF-16/ANSI file
// writers, the folder of the test data and the current error.
#include <windows.h>
#include <shlwapi.h>
#include <string>
#include <vector>
#include "IStandardError.h"
#include "IStandardLogging.h"
#include "common/Raii.h"
#include "errors/CurrentErrorInfo.h"
#include "errors/StandardError.h"
#include "xml/XmlSupport.h"

namespace config_test {

struct LogLine {
    char level;  // 'I' info, 'E' error, 'H' with an HRESULT
    HRESULT hr;
    std::wstring text;
};

class RecordingLogger : public IStandardLogging {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IStandardLogging) {
            *object = static_cast<IStandardLogging*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override { return Add('I', S_OK, text); }
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override { return Add('E', S_OK, text); }
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) override { return Add('H', hr, L""); }
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) override { return Add('H', hr, text); }

    bool Has(const std::wstring& text) const {
        for (const auto& line : lines)
            if (line.text == text) return true;
        return false;
    }
    bool HasWithCode(const std::wstring& text, HRESULT hr) const {
        for (const auto& line : lines)
            if (line.text == text && line.hr == hr && line.level == 'H') return true;
        return false;
    }
    size_t CountErrors() const {
        size_t n = 0;
        for (const auto& line : lines) n += line.level != 'I';
        return n;
    }

    std::vector<LogLine> lines;
    ULONG refs = 1;

private:
    HRESULT Add(char level, HRESULT hr, LPCWSTR text) {
        lines.push_back({level, hr, text ? text : L""});
        return S_OK;
    }
};

inline std::wstring ExeFolder() {
    std::wstring path;
    xml::GetModulePath(nullptr, path);
    return path.substr(0, path.find_last_of(L'\\'));
}

// The folder of this test program's fixture files: "<program>-data" next to it.
inline std::wstring DataFolder() {
    std::wstring path;
    xml::GetModulePath(nullptr, path);
    const size_t dot = path.find_last_of(L'.');
    return path.substr(0, dot) + L"-data";
}

// A fresh, empty folder under %TEMP%, deleted with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        wchar_t name[64];
        static int counter = 0;
        swprintf(name, 64, L"cfgtest-%lu-%d", ::GetCurrentProcessId(), ++counter);
        path_ = std::wstring(temp) + name;
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() { RemoveTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    static void RemoveTree(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        raii::UniqueFind find{::FindFirstFileW((folder + L"\\*").c_str(), &data)};
        if (find) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = folder + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
                else {
                    ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileW(child.c_str());
                }
            } while (::FindNextFileW(find.get(), &data));
        }
        find.reset();
        ::RemoveDirectoryW(folder.c_str());
    }

private:
    std::wstring path_;
};

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
    raii::UniqueFileHandle file{::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    if (file) ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// ASCII text as an ANSI file.
inline void WriteAnsi(const std::wstring& path, const std::string& text) { WriteBytes(path, text); }

// Text as UTF-16 LE with a byte-order mark.
inline void WriteUtf16(const std::wstring& path, const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    WriteBytes(path, bytes);
}

// The current error's type, code and first two parameters; type -1 when there is none.
struct CurrentError {
    int type = -1;
    int code = 0;
    std::wstring param1;
    std::wstring param2;
};

inline CurrentError GetCurrentError() {
    CurrentError result;
    CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
    if (!holder) return result;
    raii::ComPtr<IStandardError> error;
    holder->GetError(error.put());
    if (!error) return result;
    error->GetType(&result.type);
    error->GetCode(&result.code);
    raii::Bstr p1, p2;
    error->GetParam1(p1.put());
    error->GetParam2(p2.put());
    result.param1 = p1.get() ? p1.get() : L"";
    result.param2 = p2.get() ? p2.get() : L"";
    return result;
}

// Makes a marker error (type 0, code 0x0A28FFFF) current, so a test can tell whether a later step replaced it.
inline void SetMarkerError() {
    StandardError* error = nullptr;
    if (FAILED(StandardError::Create(0, static_cast<HRESULT>(0x0A28FFFF), L"marker", nullptr, &error))) return;
    CurrentErrorInfo::Instance()->SetError(error);
    error->Release();
}

}  // namespace config_test
