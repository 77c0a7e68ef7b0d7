// The download utility against the loopback servers that with-servers.sh runs for this program: each
// outcome of an HTTP, HTTPS or FTP download, redirects and where credentials go with them, dead, stalled and
// trickling servers, cut and malformed answers, the connection check, the credentials prompt and the download
// log; and the component runner's downloads through the same servers.
#include "RunnerFixture.h"

#include "InternetUtility.h"
#include "Screenshot.h"
#include "TidewellNames.h"

#include <wincrypt.h>

#include "common/Raii.h"

#include <gtest/gtest.h>

#include <algorithm>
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
const std::wstring Silent = Server(L"TIDEWELL_TEST_SILENT");  // accepts connections, never says a word

// The HTTP servers' record of requests ("ORIGIN PATH AUTHORIZATION" lines) from the given line on.
std::vector<std::string> Requests(size_t from = 0) {
    std::vector<std::string> lines;
    const std::string text = ReadBytes(Server(L"TIDEWELL_TEST_REQUESTS"));
    for (size_t start = 0, index = 0; start < text.size(); ++index) {
        const size_t end = text.find('\n', start);
        if (index >= from) lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    size_t count = 0;
    for (const auto& line : lines) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The download log's lines that say a wait or a download ran out of time.
size_t TimeOuts(const std::string& log) {
    return Occurrences(log, "Wait - The download ran out of time waiting for ") +
           Occurrences(log, "Wait - No notification for ") + Occurrences(log, " - The download ran out of time after ");
}

// An environment variable of this process, set for a scope.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
};

std::wstring Served(const std::wstring& name) { return BuildFolder() + L"\\post-install\\tests\\served\\" + name; }

// The served installer under a name of its own that begins with one of the FTP server's hostile modes (see
// test_servers.py): those that break a connection do so for the first connection that asks for the name only.
class ServedCopy {
public:
    explicit ServedCopy(const std::wstring& mode) {
        static int copies = 0;
        name_ = mode + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"x" + std::to_wstring(++copies) + L".exe";
        ::CopyFileW(Served(L"ComponentInstaller.exe").c_str(), Served(name_).c_str(), FALSE);
    }
    ~ServedCopy() { ::DeleteFileW(Served(name_).c_str()); }
    ServedCopy(const ServedCopy&) = delete;
    ServedCopy& operator=(const ServedCopy&) = delete;

    std::string Url() const { return "ftp://" + Narrow(Ftp) + "/" + Narrow(name_); }

private:
    std::wstring name_;
};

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
        EXPECT_EQ(tidewell::kDownloadNotAuthenticated, utility.DownloadUsingHTTP(address, target));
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
        {L"http://" + Http + L"/files/Missing.exe", tidewell::kDownloadHttpStatus, false},
        {L"http://" + Http + L"/status/500", tidewell::kDownloadHttpStatus, false},
        {L"http://" + Http + L"/html", tidewell::kDownloadHtmlPage, true},
        {L"http://" + Http + L"/empty", tidewell::kDownloadEmpty, true},
        // The connection closed before the announced length: the cut file stays, but it is no download.
        {L"http://" + Http + L"/truncated", tidewell::kDownloadCut, true},
        {L"http://127.0.0.1:9/files/ComponentInstaller.exe", tidewell::kDownloadBadRequest, false},
        // A server whose certificate nobody the prefix trusts vouches for: nothing of its answer is kept.
        {L"https://" + HttpsUntrusted + L"/files/ComponentInstaller.exe", tidewell::kDownloadBadRequest, false},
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
        {L"https://" + Https + L"/redirect-plain/ComponentInstaller.exe", tidewell::kDownloadRedirectRefused},
        {L"https://" + Https + L"/redirect-other/ComponentInstaller.exe", tidewell::kDownloadRedirectRefused},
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
    EXPECT_NE(std::string::npos, LogText().find("DownloadUsingHTTP - The redirect from 'https://" + Narrow(Https) +
                                                "/redirect-plain/ComponentInstaller.exe' to 'http://" + Narrow(Http) +
                                                "/files/ComponentInstaller.exe' is refused."));
}

// A server that stops sending fails the download once its bound (here 1 s) has passed, and the wait's
// operation, which ends only later, changes nothing of what follows.
TEST_F(Downloads, AStalledServerFailsAndItsLateEndDisturbsNothing) {
    // A first download of the process settles its credentials check, so that the stall meets the transfer.
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    ASSERT_EQ(0u, utility.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
    {
        InternetUtility stalled{L"http://" + Http + L"/status/200", 1000};
        stalled.SetLogPath(log);
        stalled.EnableLogging();
        EXPECT_EQ(tidewell::kDownloadTimedOut, stalled.DownloadUsingHTTP(L"http://" + Http + L"/slow", target));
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
    EXPECT_NE(std::string::npos, LogText().find("Wait - The download ran out of time waiting for the available data."));
}

TEST_F(Downloads, FtpDownloadsReuseTheirConnection) {
    const std::string installer = ReadBytes(Served(L"ComponentInstaller.exe"));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/ComponentInstaller.exe", target));
    EXPECT_TRUE(installer == ReadBytes(target));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"FTP://" + Ftp + L"/RunA.msi", target));
    EXPECT_TRUE(ReadBytes(Served(L"RunA.msi")) == ReadBytes(target));
    // A remote file that cannot be opened fails with the open's own error (the server's refusal); the connection,
    // which the download used, goes with it.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_EXTENDED_ERROR),
              utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/Missing.exe", target));
    EXPECT_EQ(tidewell::kDownloadBadRequest, utility.DownloadUsingFTP(L"ftp://" + Ftp, target));
    EXPECT_EQ(tidewell::kDownloadBadRequest, utility.DownloadUsingFTP(L"ftp:///file", target));
    // Another server: the connection to the first is closed, and a later download from it connects anew.
    EXPECT_NE(0u, utility.DownloadUsingFTP(L"ftp://127.0.0.1:9/ComponentInstaller.exe", target));
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/ComponentInstaller.exe", target));

    const std::string text = LogText();
    size_t reused = 0;
    for (size_t at = text.find("OpenFtp - Session previously opened."); at != std::string::npos;
         at = text.find("OpenFtp - Session previously opened.", at + 1))
        ++reused;
    EXPECT_EQ(2u, reused);  // the package and the missing file
    EXPECT_NE(std::string::npos, text.find("FtpGet - Failed to open the file for FTP read. Error: 12003."));
    EXPECT_EQ(std::string::npos, text.find("FtpGet - InternetQueryDataAvailable error code 6."));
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
    EXPECT_NE(std::string::npos, text.find("DownloadUsingHTTP - Source: http://***@" + Narrow(Http)));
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
    EXPECT_EQ(tidewell::kDownloadHttpStatus,
              runner->DownloadInstaller(L"gopher://" + Http + L"/x;http://" + Http + L"/files/Missing.exe", fetched));
    EXPECT_EQ(0u, runner->DownloadInstaller(
                      L"http://" + Http + L"/files/Missing.exe;ftp://" + Ftp + L"/ComponentInstaller.exe", fetched));
    EXPECT_TRUE(ReadBytes(Served(L"ComponentInstaller.exe")) == ReadBytes(fetched));
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadFile error: Unknown download protocol."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadInstaller status: DownloadFile result: 87."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadFile status: DownloadUsingFTP result: 0."));
}

// An address that redirects for ever, or to itself through an empty Location, costs a bounded number of requests.
TEST_F(Downloads, RedirectLoopsEndAfterABoundedNumberOfRedirects) {
    for (const std::wstring path : {L"/loop/0", L"/redirect-empty"}) {
        SCOPED_TRACE(path);
        const size_t before = Requests().size();
        EXPECT_EQ(tidewell::kDownloadTooManyRedirects, utility.DownloadUsingHTTP(L"http://" + Http + path, target));
        // The first request and one per redirect followed; the first download of the process may send its first
        // request twice, for the credentials check.
        const size_t sent = Requests(before).size();
        EXPECT_GE(sent, InternetUtility::kMaxRedirects + 1);
        EXPECT_LE(sent, InternetUtility::kMaxRedirects + 2);
    }
    EXPECT_NE(std::string::npos, LogText().find("DownloadUsingHTTP - Still redirected after 20 redirects; giving up."));
}

// A server that never answers, or sends its header or its body a few bytes a second, ends each download at the
// bound the utility is given (here 1 s in place of the minute it ships with), also where every single wait gets
// something in time, over HTTPS too; so does an FTP server that stops before the file's data (the FTP servers that
// stall or trickle where WinInet blocks its calling thread: FtpServersThatStallOrTrickleEndAtTheBound).
TEST_F(Downloads, DeadAndTricklingServersEndAtTheBound) {
    InternetUtility bounded{L"http://" + Http + L"/status/200", 1000};
    bounded.SetLogPath(log);
    bounded.EnableLogging();
    const std::wstring sources[] = {
        L"http://" + Silent + L"/files/ComponentInstaller.exe",  // connected, not a byte back
        L"http://" + Http + L"/silent",                          // the request read, no answer
        L"http://" + Http + L"/trickle-header",
        L"http://" + Http + L"/trickle-body",
        L"https://" + Silent + L"/files/ComponentInstaller.exe",  // no answer to the handshake
        L"https://" + Https + L"/trickle-body",
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(tidewell::kDownloadTimedOut, bounded.DownloadUsingHTTP(source, target));
    }
    EXPECT_EQ(tidewell::kDownloadTimedOut,
              bounded.DownloadUsingFTP(L"ftp://" + Ftp + L"/StallComponentInstaller.exe", target));
    // The same utility goes on downloading from a server that answers.
    ::DeleteFileW(target.c_str());
    EXPECT_EQ(0u, bounded.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
    EXPECT_NE(std::string::npos, LogText().find("Wait - The download ran out of time waiting for the opened address."));
}

// A connection check that failed is not made again: every later component that downloads gets its result at
// once instead of waiting for the dead server again.
TEST_F(Downloads, AFailedConnectionCheckIsNotRepeated) {
    InternetUtility dead{L"http://" + Silent + L"/", 1000};
    dead.SetLogPath(log);
    dead.EnableLogging();
    EXPECT_EQ(tidewell::kDownloadTimedOut, dead.CheckInternetConnection());
    EXPECT_EQ(tidewell::kDownloadTimedOut, dead.CheckInternetConnection());
    const std::string text = LogText();
    EXPECT_EQ(1u, Occurrences(text, "OpenUrlConnection - URL: http://" + Narrow(Silent)));
    EXPECT_NE(std::string::npos,
              text.find("CheckInternetConnection - The check failed before in this run with 12002; not trying again."));
    // A probe address that redirects is answered, which is all the check needs.
    InternetUtility redirected{L"http://" + Http + L"/loop/0"};
    EXPECT_EQ(0u, redirected.CheckInternetConnection());
}

// Only a whole 200 answer of the length it announced is a download: not a body cut short or running past its
// length, not a part of the file, not bytes without a status line, and no chunked answer, whose end WinInet does
// not tell from a cut. Nothing is downloaded as complete that the server did not finish.
TEST_F(Downloads, OnlyACompleteAnswerIsADownload) {
    struct Case {
        std::wstring source;
        DWORD expected;
    };
    const Case cases[] = {
        {L"http://" + Http + L"/chunked/complete", tidewell::kDownloadUnverifiableAnswer},
        {L"http://" + Http + L"/chunked/cut", tidewell::kDownloadUnverifiableAnswer},
        {L"http://" + Http + L"/chunked/long-size", tidewell::kDownloadUnverifiableAnswer},
        {L"http://" + Http + L"/chunked/short-size", tidewell::kDownloadUnverifiableAnswer},
        {L"http://" + Http + L"/chunked/garbage", tidewell::kDownloadUnverifiableAnswer},
        {L"http://" + Http + L"/partial", tidewell::kDownloadHttpStatus},
        {L"http://" + Http + L"/http09", tidewell::kDownloadHttpStatus},  // WinInet reads it as status 0
        {L"http://" + Http + L"/overlong", tidewell::kDownloadCut},
        {L"http://" + Http + L"/truncated", tidewell::kDownloadCut},
        {L"ftp://" + Ftp + L"/CutComponentInstaller.exe", tidewell::kDownloadCut},
        {L"ftp://" + Ftp + L"/AbortComponentInstaller.exe", tidewell::kDownloadCut},  // no SIZE, then 426
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const bool ftp = c.source.starts_with(L"ftp:");
        EXPECT_EQ(c.expected,
                  ftp ? utility.DownloadUsingFTP(c.source, target) : utility.DownloadUsingHTTP(c.source, target));
    }
    // The same servers' whole files still come.
    EXPECT_EQ(0u, utility.DownloadUsingFTP(L"ftp://" + Ftp + L"/ComponentInstaller.exe", target));
    EXPECT_EQ(0u, utility.DownloadUsingHTTP(L"http://" + Http + L"/files/ComponentInstaller.exe", target));
    const std::string text = LogText();
    EXPECT_NE(std::string::npos, text.find("HttpGet - The answer gives no length to check the download by "
                                           "(Transfer-Encoding 'chunked', Content-Length '')."));
    EXPECT_NE(std::string::npos, text.find("HttpGet - The server answered with the HTTP status 206."));
    EXPECT_NE(std::string::npos, text.find("HttpGet - The server announced 1000 bytes but sent 3000."));
    EXPECT_NE(std::string::npos, text.find(" bytes but sent 1000."));
    EXPECT_NE(std::string::npos,
              text.find("FtpGet - The server announced " +
                        std::to_string(ReadBytes(Served(L"ComponentInstaller.exe")).size()) + " bytes."));
    EXPECT_NE(std::string::npos, text.find("FtpGet - The server announced no size."));
    EXPECT_NE(std::string::npos, text.find("FtpGet - The server ended the transfer with: 426"));
}

// Credentials written in the address go with a redirect only to the scheme, host and port they were written for,
// decided before the request that would carry them goes out.
TEST_F(Downloads, CredentialsGoOnlyWhereTheyWereWrittenFor) {
    const std::string basic = "Basic_dXNlcjpzZWNyZXQ=";  // user:secret
    struct Case {
        std::wstring source;  // each with a query of its own that the record shows
        DWORD expected;       // 0, or any failure (1)
        const char* origin;   // where the redirect leads
        bool credentialsThere;
    };
    const Case cases[] = {
        {L"http://user:secret@" + Http + L"/to/plain/auth/ComponentInstaller.exe?same", 0, "HTTP", true},
        {L"https://user:secret@" + Https + L"/to/secure/auth/ComponentInstaller.exe?secure", 0, "HTTPS", true},
        {L"http://user:secret@" + Http + L"/to/other/auth/ComponentInstaller.exe?other", 1, "HTTP_OTHER", false},
        {L"https://user:secret@" + Https + L"/to/plain/auth/ComponentInstaller.exe?fall", 1, "HTTP", false},
    };
    // Should the other host's refusal bring up the credentials dialog, nobody confirms it.
    DialogAnswer cancel{false, {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const size_t before = Requests().size();
        const DWORD result = utility.DownloadUsingHTTP(c.source, target);
        if (c.expected == 0)
            EXPECT_EQ(0u, result);
        else
            EXPECT_NE(0u, result);
        const std::string query = Narrow(c.source.substr(c.source.find(L'?')));
        const auto sent = Requests(before);
        std::string there = c.origin;
        there += " /auth/ComponentInstaller.exe" + query;
        EXPECT_EQ(c.credentialsThere, CountContaining(sent, there + " " + basic) > 0);
        // Nowhere but where they belong, and nothing at all over plain http after https.
        if (!c.credentialsThere) {
            EXPECT_EQ(0u, CountContaining(sent, basic));
        }
        if (c.expected != 0 && there.starts_with("HTTP ")) {
            EXPECT_EQ(0u, CountContaining(sent, there));
        }
    }
    EXPECT_NE(std::string::npos, LogText().find("DownloadUsingHTTP - The redirect from 'https://***@" + Narrow(Https) +
                                                "/to/plain/auth/ComponentInstaller.exe?fall' to 'http://" +
                                                Narrow(Http) + "/auth/ComponentInstaller.exe?fall' is refused."));
}

// No spelling of an address that the runner or the utility takes puts its password into Tidewell's log or the
// download log: passwords holding "/", "?", "#" or "@", a scheme in capitals, with backslashes or one slash, and
// no scheme at all.
TEST_F(RunnerFixture, PasswordsReachNeitherLog) {
    const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Http + L"/status/200"};
    const ScopedVariable timeout{L"TIDEWELL_DOWNLOAD_TIMEOUT_MS", L"2000"};  // for host names cut from a password
    const std::wstring file = L"/files/ComponentInstaller.exe";
    const std::wstring spellings[] = {
        L"http://user:hunter2/hunter2@" + Http + file,
        L"http://user:hunter2?hunter2@" + Http + file,
        L"http://user:hunter2#hunter2@" + Http + file,
        L"http://user:hunter2@hunter2@" + Http + file,
        L"HTTPS://USER:hunter2@" + Https + file,
        L"https://user:hunter2/hunter2@" + Https + file,
        L"http:\\\\user:hunter2@" + Http + L"\\files\\ComponentInstaller.exe",
        L"http:/user:hunter2@" + Http + file,
        L"user:hunter2@" + Http + file,
        L"ftp://user:hunter2@" + Ftp + L"/ComponentInstaller.exe",
        L"ftp://user:hunter2/hunter2@" + Ftp + L"/ComponentInstaller.exe",
        L"FTP://user:hunter2#hunter2@" + Ftp + L"/ComponentInstaller.exe",
    };
    {
        const auto runner = Runner();
        int index = 0;
        for (const auto& address : spellings) {
            SCOPED_TRACE(address);
            // A file name of its own each, so that every address is downloaded.
            WriteBytes(settings, "[C]\r\nName=Masked\r\nFile=Masked" + std::to_string(++index) +
                                     ".exe\r\nURL=" + Narrow(address) + "\r\n");
            runner->RunInstaller(L"C", L"install");
        }
    }
    // The utility itself takes an address without a scheme, and one whose scheme it does not recognise.
    const std::wstring log = logs + L"\\InternetUtility.log";
    InternetUtility utility{L"http://" + Http + L"/status/200"};
    utility.SetLogPath(log);
    utility.EnableLogging();
    const std::wstring target = temp / L"Direct\\Setup.exe";
    EXPECT_EQ(0u, utility.DownloadUsingHTTP(L"user:hunter2@" + Http + file, target));
    utility.DownloadUsingHTTP(L"http:\\\\user:hunter2@" + Http + file, target);

    const auto messages = Messages();
    const auto attempts = std::count_if(messages.begin(), messages.end(), [](const std::wstring& message) {
        return message.starts_with(L"InstallUtility::DownloadInstaller status: Attempting to download");
    });
    EXPECT_EQ(std::size(spellings), static_cast<size_t>(attempts));
    for (const auto& message : messages) EXPECT_EQ(std::wstring::npos, message.find(L"hunter2")) << message;
    const std::string downloads = ReadBytes(log);
    EXPECT_NE(std::string::npos, downloads.find("DownloadUsingHTTP - Source: ***@" + Narrow(Http) + Narrow(file)));
    EXPECT_EQ(std::string::npos, downloads.find("hunter2"));
}

// Through the runner: three components to download while the connection check meets a dead server cost one
// wait, and an installer that came cut, or in an answer whose end cannot be checked, is never started, neither
// by its own component nor by a later one of the same file name.
TEST_F(RunnerFixture, DownloadsThatFailStartNoInstaller) {
    const ScopedVariable timeout{L"TIDEWELL_DOWNLOAD_TIMEOUT_MS", L"1000"};
    {
        const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Silent + L"/"};
        WriteSettings("[A]\r\nName=A\r\nFile=A.exe\r\nURL=http://" + Narrow(Http) +
                      "/files/ComponentInstaller.exe\r\n[B]\r\nName=B\r\nFile=B.exe\r\nURL=http://" + Narrow(Http) +
                      "/files/ComponentInstaller.exe\r\n[C]\r\nName=C\r\nFile=C.exe\r\nURL=ftp://" + Narrow(Ftp) +
                      "/ComponentInstaller.exe\r\n");
        const auto runner = Runner();
        for (const wchar_t* name : {L"A", L"B", L"C"})
            EXPECT_EQ(tidewell::kErrorInstallerMissing, runner->RunInstaller(name, L"install"));
    }
    EXPECT_EQ(1u, Occurrences(ReadBytes(logs + L"\\InternetUtility.log"),
                              "OpenUrlConnection - URL: http://" + Narrow(Silent)));

    const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Http + L"/status/200"};
    struct Case {
        std::string url;
        DWORD expected;
    };
    const Case cases[] = {
        {"http://" + Narrow(Http) + "/chunked/cut", tidewell::kDownloadUnverifiableAnswer},
        {"http://" + Narrow(Http) + "/trickle-body", tidewell::kDownloadTimedOut},
        {"ftp://" + Narrow(Ftp) + "/CutComponentInstaller.exe", tidewell::kDownloadCut},
        {"ftp://" + Narrow(Ftp) + "/AbortComponentInstaller.exe", tidewell::kDownloadCut},
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        WriteSettings("[C]\r\nName=C\r\nFile=Fetched.exe\r\nURL=" + c.url + "\r\n");
        EXPECT_EQ(c.expected, runner->RunInstaller(L"C", L"install"));
    }
    EXPECT_TRUE(Calls().empty());
    // The whole file behind the same setting runs.
    WriteSettings("[C]\r\nName=C\r\nFile=Fetched.exe\r\nURL=ftp://" + Narrow(Ftp) + "/ComponentInstaller.exe\r\n");
    EXPECT_EQ(0u, runner->RunInstaller(L"C", L"install"));
    EXPECT_EQ(1u, Calls().size());
}

// FTP servers that stall or trickle where WinInet blocks the thread that calls it: a data connection that goes
// quiet half-way, and a reply to SIZE, a reply to the transfer or a greeting that goes on a line at a time and
// never ends. Through the runner each download ends at the bound with a time-out line and leaves nothing to run;
// the component goes on to its next address, whose installer runs, and the runner's end waits for none of them.
TEST_F(RunnerFixture, FtpServersThatStallOrTrickleEndAtTheBound) {
    const ScopedVariable timeout{L"TIDEWELL_DOWNLOAD_TIMEOUT_MS", L"2000"};
    const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Http + L"/status/200"};
    const std::string ftp = "ftp://" + Narrow(Ftp);
    const std::string working = ftp + "/ComponentInstaller.exe";
    const std::string stalling[] = {
        ftp + "/HalfStallComponentInstaller.exe",
        ftp + "/SlowSizeComponentInstaller.exe",
        ftp + "/SlowReplyComponentInstaller.exe",
        "ftp://" + Narrow(Server(L"TIDEWELL_TEST_FTP_SLOW_GREETING")) + "/ComponentInstaller.exe",
    };
    const std::wstring downloadLog = logs + L"\\InternetUtility.log";
    {
        const auto runner = Runner();
        // Alone: the time-out is the component's result, and the half that came is not left to run.
        WriteSettings("[C]\r\nName=C\r\nFile=Fetched.exe\r\nURL=" + stalling[0] + "\r\n");
        EXPECT_EQ(tidewell::kDownloadTimedOut, runner->RunInstaller(L"C", L"install"));
        EXPECT_FALSE(Exists(runner->GetDownloadFolder() + L"\\Fetched.exe"));
        EXPECT_TRUE(Calls().empty());
        int index = 0;
        for (const auto& url : stalling) {
            SCOPED_TRACE(url);
            const size_t before = TimeOuts(ReadBytes(downloadLog));
            // A file name of its own each, so that every one is downloaded.
            WriteSettings("[C]\r\nName=C\r\nFile=Fetched" + std::to_string(++index) + ".exe\r\nURL=" + url + ";" +
                          working + "\r\n");
            EXPECT_EQ(0u, runner->RunInstaller(L"C", L"install"));
            EXPECT_LT(before, TimeOuts(ReadBytes(downloadLog)));
        }
    }
    EXPECT_EQ(std::size(stalling), Calls().size());
    const auto messages = Messages();
    const auto count = [&](const std::wstring& line) { return std::count(messages.begin(), messages.end(), line); };
    EXPECT_EQ(5, count(L"InstallUtility::DownloadFile status: DownloadUsingFTP result: 12002."));
    EXPECT_EQ(4, count(L"InstallUtility::DownloadFile status: DownloadUsingFTP result: 0."));
    EXPECT_NE(std::string::npos,
              ReadBytes(downloadLog).find("CloseFtp - The connection is given up and closes on its own."));
}

// An FTP transfer is whole only by the server's word: its positive reply to the transfer, or, where none came, the
// size it gave for the file before. A server that gives no size and drops both connections part-way leaves nothing
// to run, and the next component from it connects anew and runs.
TEST_F(RunnerFixture, AnFtpTransferCountsOnlyWhatTheServerConfirmed) {
    const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Http + L"/status/200"};
    const ServedCopy cut{L"NoReplyCut"};
    const ServedCopy whole{L"NoReplyWhole"};
    struct Case {
        std::string url;
        DWORD expected;
        const char* logged;
    };
    const Case cases[] = {
        {cut.Url(), tidewell::kDownloadCut,
         "FtpGet - No reply to the transfer came, and the server announced no size: the file may be cut."},
        {whole.Url(), 0, "FtpGet - No reply to the transfer came; the size the server announced decides."},
        {"ftp://" + Narrow(Ftp) + "/ComponentInstaller.exe", 0, "FtpGet - Result: 0"},
    };
    const auto runner = Runner();
    const std::wstring downloadLog = logs + L"\\InternetUtility.log";
    size_t runs = 0;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t logged = ReadBytes(downloadLog).size();
        // A file name of its own each, so that every one is downloaded.
        WriteSettings("[C]\r\nName=C\r\nFile=Fetched" + std::to_string(++index) + ".exe\r\nURL=" + c.url + "\r\n");
        EXPECT_EQ(c.expected, runner->RunInstaller(L"C", L"install"));
        runs += c.expected == 0 ? 1 : 0;
        EXPECT_EQ(runs, Calls().size());
        const std::string text = ReadBytes(downloadLog).substr(logged);
        EXPECT_NE(std::string::npos, text.find(c.logged)) << text;
        // A connection that ended a transfer without its reply serves no other.
        EXPECT_EQ(std::string::npos, text.find("OpenFtp - Session previously opened."));
    }
}

// A kept FTP connection that the server closed or broke since its last transfer (reset or closed at SIZE, PASV or
// RETR, a reply out of step, a 421 after it sat idle) is found out before the file's first byte and replaced once
// within the same download. A new connection that breaks fails its download; the address listed again connects
// anew. Each component runs its installer.
TEST_F(RunnerFixture, ABrokenFtpConnectionIsNeverUsedAgain) {
    const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Http + L"/status/200"};
    const std::string working = "ftp://" + Narrow(Ftp) + "/ComponentInstaller.exe";
    const std::wstring downloadLog = logs + L"\\InternetUtility.log";
    // A file name of its own each time, so that every one is downloaded.
    int installs = 0;
    const auto install = [&](CustomInstallUtility& runner, const std::string& urls) {
        WriteSettings("[C]\r\nName=C\r\nFile=Fetched" + std::to_string(++installs) + ".exe\r\nURL=" + urls + "\r\n");
        return runner.RunInstaller(L"C", L"install");
    };
    const auto logSince = [&](size_t from) { return ReadBytes(downloadLog).substr(from); };
    size_t runs = 0;
    const wchar_t* modes[] = {L"ResetAtSize",     L"CloseAtSize", L"LongSizeReply",
                              L"BinarySizeReply", L"ResetAtPasv", L"CloseAtRetr"};
    for (const wchar_t* mode : modes) {
        SCOPED_TRACE(Narrow(mode));
        {
            const auto runner = Runner();
            EXPECT_EQ(0u, install(*runner, working));
            const size_t from = ReadBytes(downloadLog).size();
            const ServedCopy broken{mode};
            EXPECT_EQ(0u, install(*runner, broken.Url()));
            const std::string text = logSince(from);
            EXPECT_EQ(1u, Occurrences(text, "FtpGet - The connection is broken: "));
            EXPECT_EQ(1u, Occurrences(text, "DownloadUsingFTP - The kept connection was broken before the file came"));
            EXPECT_EQ(1u, Occurrences(text, "DownloadUsingFTP - FtpGet result: 0"));
        }
        {
            const auto runner = Runner();
            const size_t from = ReadBytes(downloadLog).size();
            const ServedCopy broken{mode};
            EXPECT_EQ(0u, install(*runner, broken.Url() + ";" + broken.Url()));
            const std::string text = logSince(from);
            EXPECT_EQ(1u, Occurrences(text, "FtpGet - The connection is broken: "));
            EXPECT_EQ(0u, Occurrences(text, "OpenFtp - Session previously opened."));
            EXPECT_EQ(2u, Occurrences(text, "OpenFtp - InternetConnect waiting for m_hOpenHandleEvent"));
        }
        runs += 3;
        EXPECT_EQ(runs, Calls().size());
    }

    // The server closes the connection as idle (421) while the first component's installer runs.
    const auto runner = Runner();
    const ServedCopy idle{L"IdleClose"};
    EXPECT_EQ(0u, install(*runner, idle.Url()));
    const size_t from = ReadBytes(downloadLog).size();
    EXPECT_EQ(0u, install(*runner, working));
    const std::string text = logSince(from);
    EXPECT_NE(
        std::string::npos,
        text.find("FtpGet - The connection is broken: TYPE was answered with '421 Control connection timed out.'."));
    EXPECT_EQ(1u, Occurrences(text, "DownloadUsingFTP - The kept connection was broken before the file came"));
    EXPECT_EQ(runs + 2, Calls().size());
}

// With the default bound, WinInet's own wait for a reply (30 seconds under Wine) ends a PASV that the server never
// answers before the bound does: the open fails with that time-out, its own error, and the address listed again
// connects anew instead of waiting out its bound on the same connection.
TEST_F(RunnerFixture, AnFtpOpenThatWinInetTimesOutFailsOnItsOwnError) {
    const ScopedVariable probe{L"TIDEWELL_PROBE_ADDRESS", L"http://" + Http + L"/status/200"};
    const ServedCopy silent{L"SilentPasv"};
    WriteSettings("[C]\r\nName=C\r\nFile=Fetched.exe\r\nURL=" + silent.Url() + ";" + silent.Url() + "\r\n");
    EXPECT_EQ(0u, Runner()->RunInstaller(L"C", L"install"));
    EXPECT_EQ(1u, Calls().size());
    const std::string text = ReadBytes(logs + L"\\InternetUtility.log");
    EXPECT_NE(std::string::npos, text.find("FtpGet - Failed to open the file for FTP read. Error: 12002."));
    EXPECT_NE(std::string::npos,
              text.find("FtpGet - The connection is broken: no reply came to the opening of the remote file."));
    EXPECT_EQ(std::string::npos, text.find("InternetQueryDataAvailable error code 6."));
    EXPECT_EQ(0u, Occurrences(text, "OpenFtp - Session previously opened."));
    EXPECT_EQ(1u, Occurrences(text, "DownloadUsingFTP - FtpGet result: 12002"));
    EXPECT_EQ(1u, Occurrences(text, "DownloadUsingFTP - FtpGet result: 0"));
}
