#pragma once
// Files for tests, shared by every test tree: the running test program's folder and the data folder the build
// copies next to it, a scratch folder of the test's own that goes with everything in it, small writers and readers.
#include <string>

namespace test_support {

// The folder of the running test program, without a trailing backslash.
std::wstring ProgramFolder();
// The folder of this test program's data files: "<program>-data" next to it.
std::wstring DataFolder();
// A data file of this test program.
std::wstring DataFilePath(const std::wstring& name);

// Whether anything (a file or a folder) is at the path.
bool Exists(const std::wstring& path);

// Removes the path with everything below it; a path that is not there is no failure.
void RemoveTree(const std::wstring& path);

// A fresh, empty folder under the temporary folder, removed with everything in it at scope end.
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

private:
    std::wstring path_;
};

// The bytes as they are (creates or replaces the file).
void WriteBytes(const std::wstring& path, const std::string& bytes);
// ASCII text as an ANSI file.
inline void WriteAnsi(const std::wstring& path, const std::string& text) { WriteBytes(path, text); }
// Text as a UTF-8 file without a byte-order mark.
void WriteUtf8(const std::wstring& path, const std::wstring& text);

// The file's bytes, read while others may still write it; false when it cannot be opened.
bool ReadBytes(const std::wstring& path, std::string* bytes);
// The same, empty when the file cannot be opened.
std::string ReadBytes(const std::wstring& path);
// A UTF-8 (or ASCII) file's text without its byte-order mark; false when it cannot be opened.
bool ReadUtf8(const std::wstring& path, std::wstring* text);
// The same, empty when the file cannot be opened.
std::wstring ReadUtf8(const std::wstring& path);

}  // namespace test_support
