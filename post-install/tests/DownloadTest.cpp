// The download utility against the loopback servers that with-servers.sh runs for this program: each
// outcome of an HTTP, HTTPS or FTP download, redirects, a stalled server, the connection check, the credentials
// prompt and the download log.
#include "InstallerFixture.h"

#include "InternetUtility.h"
#include "Screenshot.h"
#include "TidewellNames.h"

#include <wincrypt.h>

#include "common/Raii.h"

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
const std::wstring HttpsUntrusted = Server(L"TIDEWELL_TEST_HTTPS_UNTRUSTED");

std::wstring Served(const std::wstring& name) { return BuildFolder() + L"\\post-install\\tests\\served\\" + name; }

// The test certificate authority is trusted by the current user for this program's run. It goes into the
// registry before anything of the process builds a certificate chain, which reads the trusted roots once.
class TrustTestAuthority : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string der = ReadBytes(Server(L"TIDEWELL_TEST_CA"));
        Roots roots;
        ASSERT_TRUE(roots.store);
        ASSERT_TRUE(::CertAddEncodedCertificateToStore(
            roots.store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
            CERT_STORE_ADD_REPLACE_EXISTING, &authority_));
    }
    void TearDown() override {
        if (!authority_) return;
        Roots roots;
        if (PCCERT_CONTEXT found = ::CertFindCertificateInStore(roots.store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                                authority_, nullptr))
            ::CertDeleteCertificateFromStore(found);
        ::CertFreeCertificateContext(authority_);
        authority_ = nullptr;
    }

private:
    // The current user's trusted roots, opened on their registry key (the system store would set up the
    // process's chain engine); changes are written when the store closes.
    struct Roots {
        Roots() {
            ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\SystemCertificates\\Root", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
            if (key) store = ::CertOpenStore(CERT_STORE_PROV_REG, 0, 0, 0, key.get());
        }
        ~Roots() {
            if (store) ::CertCloseStore(store, 0);
        }
        raii::RegKey key;
        HCERTSTORE store = nullptr;
    };
    PCCERT_CONTEXT authority_ = nullptr;
};
[[maybe_unused]] const auto* const trust = ::testing::AddGlobalTestEnvironment(new TrustTestAuthority);

class Downloads : public ::testing::Test {
protected:
    Downloads() {
        utility.SetLogPath(log);
        utility.EnableLogging();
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
        {L"https://" + Https + L"/files/ComponentInstaller.exe", 0, true},
        {L"http://" + Http + L"/files/Missing.exe", tidewell::DownloadHttpStatus, false},
        {L"http://" + Http + L"/status/500", tidewell::DownloadHttpStatus, false},
        {L"http://" + Http + L"/html", tidewell::DownloadHtmlPage, true},
        {L"http://" + Http + L"/empty", tidewell::DownloadEmpty, true},
        // The connection closed before the announced length: the cut file stays, but it is no download.
        {L"http://" + Http + L"/truncated", tidewell::DownloadCut, true},
        {L"http://127.0.0.1:9/files/ComponentInstaller.exe", tidewell::DownloadBadRequest, false},
        // A server whose certificate nobody the prefix trusts vouches for: nothing of its answer is kept.
        {L"https://" + HttpsUntrusted + L"/files/ComponentInstaller.exe", tidewell::DownloadBadRequest, false},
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
    EXPECT_NE(std::string::npos, text.find("HttpGet - The server announced 100000 bytes but sent 1000."));
    EXPECT_NE(std::string::npos, text.find("OpenUrlConnection - m_hRequestCompleteEvent Error code: 12045."));
}

// Redirects may lead to other hosts (mirrors), but a download asked for over https never ends over plain http.
TEST_F(Downloads, RedirectsAreFollowedButNeverFromHttpsToHttp) {
    struct Case {
        std::wstring source;
        DWORD expected;
    };
    const Case cases[] = {
        {L"http://" + Http + L"/redirect-same/ComponentInstaller.exe", 0},
        {L"http://" + Http + L"/redirect-other/ComponentInstaller.exe", 0},  // another loopback address
        {L"http://" + Http + L"/redirect-secure/ComponentInstaller.exe", 0},
        {L"https://" + Https + L"/redirect-same/ComponentInstaller.exe", 0},
        {L"https://" + Https + L"/redirect-plain/ComponentInstaller.exe", tidewell::DownloadRedirectRefused},
        {L"https://" + Https + L"/redirect-other/ComponentInstaller.exe", tidewell::DownloadRedirectRefused},
    };
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ::DeleteFileW(target.c_str());
        EXPECT_EQ(c.expected, utility.DownloadUsingHTTP(c.source, target));
        EXPECT_EQ(c.expected == 0, Exists(target));  // a refused answer is not even written
        if (c.expected == 0) {
            EXPECT_TRUE(installer == ReadBytes(target));
        }
    }
    EXPECT_NE(
        std::string::npos,
        LogText().find("HttpGet - The download of 'https://" + std::string(Https.begin(), Https.end()) +
                       "/redirect-plain/ComponentInstaller.exe' was redirected to 'http://" +
                       std::string(Http.begin(), Http.end()) + "/files/ComponentInstaller.exe', which is refused."));
}

// Where a redirect leads: http or https to any host, but from https only https, at every step.
TEST(RedirectRule, HttpsStaysHttpsAndOnlyHttpOrHttpsIsKept) {
    struct Case {
        const wchar_t* requested;
        const wchar_t* answered;
        bool leftHttpsOnTheWay;
        bool accepted;
    };
    const Case cases[] = {
        {L"http://a.example/x", L"http://b.example:8080/y", false, true},
        {L"http://a.example/x", L"https://b.example/y", false, true},
        {L"https://a.example/x", L"https://mirror.example/y", false, true},
        {L"HTTPS://a.example/x", L"https://a.example/y", false, true},
        {L"https://a.example/x", L"http://a.example/x", true, false},
        {L"https://a.example/x", L"https://b.example/y", true, false},  // through plain http on the way
        {L"http://a.example/x", L"ftp://b.example/y", false, false},
        {L"http://a.example/x", L"", false, false},  // nowhere known
        {L"a.example/x", L"http://a.example/x", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.accepted, InternetUtility::AcceptsAnswerFrom(c.requested, c.answered, c.leftHttpsOnTheWay))
            << c.requested << L" -> " << c.answered;
    }
}

// A server that stops sending fails the download once WinInet's time-out (here 1 s) has passed three times over,
// and the wait's operation, which ends only later, changes nothing of what follows.
TEST_F(Downloads, AStalledServerFailsAndItsLateEndDisturbsNothing) {
    // A first download of the process settles its credentials check, so that the stall meets the transfer.
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    ASSERT_EQ(0u, utility.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
    {
        InternetUtility stalled{L"http://" + Http + L"/status/200"};
        stalled.SetLogPath(log);
        stalled.EnableLogging();
        stalled.SetTimeout(1000);
        EXPECT_EQ(tidewell::DownloadTimedOut, stalled.DownloadUsingHTTP(L"http://" + Http + L"/slow", target));
        EXPECT_TRUE(Exists(target));
    }
    // The stalled answer ends now, while the next downloads wait for their own.
    const std::wstring released = temp / L"released.txt";
    EXPECT_EQ(0u, utility.DownloadUsingHTTP(L"http://" + Http + L"/release", released));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ::DeleteFileW(target.c_str());
        EXPECT_EQ(0u, utility.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
        EXPECT_TRUE(installer == ReadBytes(target));
    }
    EXPECT_NE(std::string::npos, LogText().find("within 3000 ms."));
}

TEST_F(Downloads, FtpDownloadsReuseTheirConnection) {
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/ComponentInstaller.exe", target));
    EXPECT_TRUE(installer == ReadBytes(target));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"FTP://" + Ftp + L"/RunA.msi", target));
    EXPECT_TRUE(ReadBytes(Served(L"RunA.msi")) == ReadBytes(target));
    // A remote file that cannot be opened leaves no handle; the first read on it reports that.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE),
              utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/Missing.exe", target));
    EXPECT_EQ(tidewell::DownloadBadRequest, utility.DownloadUsingFTP(L"ftp://" + Ftp, target));
    EXPECT_EQ(tidewell::DownloadBadRequest, utility.DownloadUsingFTP(L"ftp:///file", target));
    // Another server: the connection to the first is closed, and a later download from it connects anew.
    EXPECT_NE(0u, utility.DownloadUsingFTP(L"ftp://127.0.0.1:9/ComponentInstaller.exe", target));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/ComponentInstaller.exe", target));

    const std::string text = LogText();
    size_t reused = 0;
    for (size_t at = text.find("OpenFtp - Session previously opened."); at != std::string::npos;
         at = text.find("OpenFtp - Session previously opened.", at + 1))
        ++reused;
    EXPECT_EQ(2u, reused);  // the package and the missing file
    EXPECT_NE(std::string::npos, text.find("FtpGet - InternetQueryDataAvailable error code 6."));
    EXPECT_NE(std::string::npos, text.find("CloseFtp - InternetCloseHandle succeeded with error: 0."));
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

// The errors the log names are those of the calls that failed, never one left by writing the log itself.
TEST_F(Downloads, LoggedErrorsAreThoseOfTheFailedCalls) {
    EXPECT_EQ(0, utility.GetFileSize(temp / L"Missing.bin"));
    const std::string text = LogText();
    EXPECT_NE(std::string::npos, text.find("GetFileSize - CreateFile result: 4294967295 \r\n"));
    EXPECT_NE(std::string::npos, text.find("GetFileSize - CreateFile error code: 2 \r\n"));
}

// The runner tries each address of a component's list in turn until one download succeeds.
TEST_F(RunnerFixture, EachAddressOfTheListIsTriedInTurn) {
    const auto runner = Runner();
    const std::wstring fetched = temp / L"Fetched\\Setup.exe";
    EXPECT_EQ(tidewell::DownloadHttpStatus,
              runner->DownloadInstaller(L"gopher://" + Http + L"/x;http://" + Http + L"/files/Missing.exe", fetched));
    EXPECT_EQ(0u, runner->DownloadInstaller(
                      L"http://" + Http + L"/files/Missing.exe;ftp://" + Ftp + L"/ComponentInstaller.exe", fetched));
    EXPECT_TRUE(ReadBytes(Served(L"ComponentInstaller.exe")) == ReadBytes(fetched));
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadFile error: Unknown download protocol."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadInstaller status: DownloadFile result: 87."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadFile status: DownloadUsingFTP result: 0."));
}
