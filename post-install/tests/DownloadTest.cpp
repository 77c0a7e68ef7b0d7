// The download utility against the loopback servers that with-servers.sh runs for this program: each
// outcome of an HTTP, HTTPS or FTP download, the connection check, the credentials prompt and the download log.
#include "InstallerFixture.h"

#include "InternetUtility.h"
#include "Screenshot.h"
#include "TidewellNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tidewell_test;

namespace {

std::wstring Server(const wchar_t* name) {
    wchar_t value[256] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 256);
    if (length == 0 || length >= 256) throw std::runtime_error("the test servers are not running");
    return value;
}

const std::wstring Http = Server(L"TIDEWELL_TEST_HTTP");
const std::wstring Ftp = Server(L"TIDEWELL_TEST_FTP");
const std::wstring Https = Server(L"TIDEWELL_TEST_HTTPS");

std::wstring Served(const std::wstring& name) { return BuildFolder() + L"\\post-install\\tests\\served\\" + name; }

class Downloads : public ::testing::Test {
protected:
    Downloads() {
        utility.SetLogPath(log);
        utility.EnableLogging();
        utility.SetTimeout(1500);
    }
    // The download log's lines as ANSI text.
    std::string LogText() const { return ReadBytes(log); }

    ScratchFolder temp;
    const std::wstring target = temp / L"Downloads\\Setup.exe";
    const std::wstring log = temp / L"InternetUtility.log";
    InternetUtility utility{L"http://" + Http + L"/status/200"};
};

// Answers the credentials dialog that this process shows: fills user and password and confirms, or cancels.
class DialogAnswer {
public:
    DialogAnswer(bool confirm, std::wstring screenshot)
        : thread_([this, confirm, screenshot] { Run(confirm, screenshot); }) {}
    ~DialogAnswer() {
        stop_ = true;
        thread_.join();
    }
    bool Seen() const { return seen_; }

private:
    struct Search {
        DWORD process;
        HWND found;
    };
    static BOOL CALLBACK FindInProcess(HWND window, LPARAM parameter) {
        auto* search = reinterpret_cast<Search*>(parameter);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        wchar_t name[32] = {};
        ::GetClassNameW(window, name, 32);
        if (process != search->process || std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
        search->found = window;
        return FALSE;
    }
    static BOOL CALLBACK CollectEdits(HWND child, LPARAM parameter) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"Edit") == 0) reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(child);
        return TRUE;
    }
    static HWND FindDialog() {
        Search search{::GetCurrentProcessId(), nullptr};
        ::EnumWindows(FindInProcess, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    void Run(bool confirm, const std::wstring& screenshot) {
        for (int i = 0; i < 400 && !stop_; ++i) {
            const HWND dialog = FindDialog();
            if (!dialog) {
                ::Sleep(50);
                continue;
            }
            seen_ = true;
            ::Sleep(300);
            if (!screenshot.empty()) test_support::SaveScreenshot(screenshot);
            if (confirm) {
                std::vector<HWND> edits;
                ::EnumChildWindows(dialog, CollectEdits, reinterpret_cast<LPARAM>(&edits));
                if (edits.size() >= 2) {
                    ::SendMessageW(edits[edits.size() - 2], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"user"));
                    ::SendMessageW(edits[edits.size() - 1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"secret"));
                }
                ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else {
                ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::thread thread_;
};

}  // namespace

// First of this program's tests: once a download of the process got past the credentials check, the later ones
// skip it.
TEST_F(Downloads, AServerThatAsksForCredentialsPromptsOnce) {
    const std::wstring address = L"http://" + Http + L"/auth/ComponentInstaller.exe";
    {
        DialogAnswer cancel{false, {}};
        EXPECT_EQ(tidewell::DownloadNotAuthenticated, utility.DownloadUsingHTTP(address, target));
        EXPECT_TRUE(cancel.Seen());
    }
    {
        DialogAnswer confirm{true, L"tidewell-credentials-dialog"};
        EXPECT_EQ(0u, utility.DownloadUsingHTTP(address, target));
        EXPECT_TRUE(confirm.Seen());
    }
    EXPECT_TRUE(ReadBytes(Served(L"ComponentInstaller.exe")) == ReadBytes(target));
    // Authentication was done for this process: the next download sends no request of its own for it.
    EXPECT_EQ(0u, utility.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
    const std::string text = LogText();
    EXPECT_NE(std::string::npos, text.find("AuthenticateUser - Authentication cancelled."));
    EXPECT_NE(std::string::npos, text.find("AuthenticateUser - User entered username and password."));
    EXPECT_NE(std::string::npos, text.find("AuthenticateUser - Authentication was already done."));
}

TEST_F(Downloads, EachHttpOutcomeHasItsResult) {
    struct Case {
        std::wstring source;
        DWORD expected;
        bool fileKept;  // the target is on disk afterwards
    };
    const Case cases[] = {
        {L"http://" + Http + L"/files/ComponentInstaller.exe", 0, true},
        {L"HTTP://" + Http + L"/files/ComponentInstaller.exe", 0, true},  // any letter case
        {Http + L"/files/ComponentInstaller.exe", 0, true},               // no scheme: http
        {L"http://" + Http + L"/redirect-same/ComponentInstaller.exe", 0, true},
        {L"http://" + Http + L"/files/Missing.exe", tidewell::DownloadHttpStatus, false},
        {L"http://" + Http + L"/status/500", tidewell::DownloadHttpStatus, false},
        {L"http://" + Http + L"/html", tidewell::DownloadHtmlPage, true},
        {L"http://" + Http + L"/empty", tidewell::DownloadEmpty, true},
        {L"http://" + Http + L"/redirect-other/ComponentInstaller.exe", tidewell::DownloadLeftOrigin, false},
        {L"http://127.0.0.1:9/files/ComponentInstaller.exe", tidewell::DownloadBadRequest, false},
        {L"http://" + Http + L"/slow", tidewell::DownloadTimedOut, true},
    };
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    ASSERT_FALSE(installer.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ::DeleteFileW(target.c_str());
        EXPECT_EQ(c.expected, utility.DownloadUsingHTTP(c.source, target));
        EXPECT_EQ(c.fileKept, Exists(target));
        if (c.expected == 0) {
            EXPECT_TRUE(installer == ReadBytes(target));
        }
    }
    const std::string text = LogText();
    EXPECT_NE(std::string::npos, text.find("HttpGet - Downloaded file contained an <html> tag."));
    EXPECT_NE(std::string::npos, text.find("<body>File not found</body>"));
    EXPECT_NE(std::string::npos, text.find("HttpGet - The server answered with the HTTP status 404."));
}

TEST_F(Downloads, FtpDownloadsReuseTheirConnection) {
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/ComponentInstaller.exe", target));
    EXPECT_TRUE(installer == ReadBytes(target));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"FTP://" + Ftp + L"/RunA.msi", target));
    EXPECT_TRUE(ReadBytes(Served(L"RunA.msi")) == ReadBytes(target));
    EXPECT_NE(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/Missing.exe", target));
    EXPECT_EQ(tidewell::DownloadBadRequest, utility.DownloadUsingFTP(L"ftp://" + Ftp, target));
    EXPECT_EQ(tidewell::DownloadBadRequest, utility.DownloadUsingFTP(L"ftp:///file", target));

    const std::string text = LogText();
    EXPECT_NE(std::string::npos, text.find("OpenFtp - Session previously opened."));
    EXPECT_NE(std::string::npos,
              text.find("DownloadUsingFTP - Could not extract the remote file name from the source address."));
    EXPECT_NE(std::string::npos,
              text.find("DownloadUsingFTP - Could not extract the FTP server name from the source address."));
}

TEST_F(Downloads, TheConnectionCheckOpensTheProbeAddress) {
    EXPECT_EQ(0u, utility.CheckInternetConnection());
    InternetUtility unreachable{L"http://127.0.0.1:9/"};
    EXPECT_NE(0u, unreachable.CheckInternetConnection());
    EXPECT_NE(std::string::npos, LogText().find("CheckInternetConnection - Result: 0."));
}

TEST_F(Downloads, TheLogKeepsNoCredentials) {
    EXPECT_EQ(0u,
              utility.DownloadUsingHTTP(L"http://someone:hunter2@" + Http + L"/files/ComponentInstaller.exe", target));
    const std::string text = LogText();
    EXPECT_EQ(std::string::npos, text.find("hunter2"));
    EXPECT_NE(std::string::npos,
              text.find("DownloadUsingHTTP - Source: http://" + std::string(Http.begin(), Http.end())));
    // Lines: "year/month/day - hours:minutes:seconds:milliseconds - message \r\n".
    EXPECT_NE(std::string::npos, text.find(" - DownloadUsingHTTP - Target: "));
    EXPECT_NE(std::string::npos, text.find(" \r\n"));

    InternetUtility silent{L"http://" + Http + L"/status/200"};
    const std::wstring never = temp / L"never.log";
    silent.SetLogPath(never);
    EXPECT_EQ(0u, silent.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
    EXPECT_FALSE(Exists(never));  // the log stays off until switched on
}

// The test authority is not trusted by the prefix: the server's certificate is refused, and nothing of the
// answer is kept.
TEST_F(Downloads, HttpsRefusesAServerItCannotTrust) {
    EXPECT_EQ(tidewell::DownloadBadRequest,
              utility.DownloadUsingHTTP(L"https://" + Https + L"/files/ComponentInstaller.exe", target));
    EXPECT_FALSE(Exists(target));
    EXPECT_NE(std::string::npos, LogText().find("OpenUrlConnection - m_hRequestCompleteEvent Error code: 120"));
}
