#pragma once
// Files for setup-engine tests: the test program's own folder and its fixture folder, a scratch folder that
// is removed with its content, and writers of ANSI and UTF-16 text files.
#include <windows.h>
#include <string>

namespace test_support {

// The folder of the running test program.
std::wstring ExeFolder();
// The folder of this test program's fixture files: "<program>-data" next to it.
std::wstring DataFolder();
// A fixture file of this test program.
std::wstring Fixture(const std::wstring& name);

// A fresh, empty folder under %TEMP%, deleted with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder() { RemoveTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // A folder inside this one whose path is longer than MAX_PATH (created on each call).
    std::wstring LongFolder() const;

    static void RemoveTree(const std::wstring& folder);

private:
    std::wstring path_;
};

// The bytes as they are (creates or replaces the file).
void WriteBytes(const std::wstring& path, const std::string& bytes);
// ASCII text as an ANSI file.
inline void WriteAnsi(const std::wstring& path, const std::string& text) { WriteBytes(path, text); }
// Text as UTF-16 LE with a byte-order mark.
void WriteUtf16(const std::wstring& path, const std::wstring& text);

}  // namespace test_support
