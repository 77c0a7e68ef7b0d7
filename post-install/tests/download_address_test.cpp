// Where a redirect may lead a download and which credentials go along; what of an address the logs may show.
#include "DownloadAddress.h"
#include "Utility.h"

#include <gtest/gtest.h>

TEST(FollowRedirect, CredentialsStayWithTheirOriginAndHttpsStaysHttps) {
    struct Case {
        const wchar_t* requested;
        const wchar_t* current;  // the address that answered with the redirect
        const wchar_t* location;
        bool followed;
        const wchar_t* next;
    };
    const Case cases[] = {
        {L"http://u:p@a.example/x", L"http://u:p@a.example/x", L"/y", true, L"http://u:p@a.example/y"},
        {L"http://u:p@a.example/x", L"http://u:p@a.example/x", L"http://a.example/y?q", true,
         L"http://u:p@a.example/y?q"},
        {L"http://u:p@a.example/x", L"http://u:p@a.example/x", L"http://b.example/y", true, L"http://b.example/y"},
        {L"http://u:p@a.example/x", L"http://u:p@a.example/x", L"http://a.example:8080/y", true,
         L"http://a.example:8080/y"},
        {L"http://u:p@a.example/x", L"http://u:p@a.example/x", L"https://a.example/y", true, L"https://a.example/y"},
        // Back on the origin after a stop elsewhere: the credentials are its own.
        {L"http://u:p@a.example/x", L"http://b.example/z", L"http://a.example/y", true, L"http://u:p@a.example/y"},
        // Credentials a server names are never sent on its word.
        {L"http://a.example/x", L"http://a.example/x", L"http://v:w@b.example/y", true, L"http://b.example/y"},
        {L"https://u:p@a.example/x", L"https://u:p@a.example/x", L"/y", true, L"https://u:p@a.example/y"},
        {L"https://u:p@a.example/x", L"https://u:p@a.example/x", L"https://b.example/y", true, L"https://b.example/y"},
        {L"https://u:p@a.example/x", L"https://u:p@a.example/x", L"http://a.example/y", false, L""},
        {L"https://a.example/x", L"https://b.example/z", L"http://c.example/", false, L""},
        {L"http://a.example/x", L"http://a.example/x", L"ftp://a.example/y", false, L""},
        {L"http://a.example/x", L"http://a.example/x", L"file:///C:/y", false, L""},
        {L"http://a.example/x", L"http://a.example/x", L"", true, L"http://a.example/x"},  // the address itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.current) + L" -> " + c.location);
        std::wstring next = L"old";
        EXPECT_EQ(c.followed, DownloadAddress::FollowRedirect(c.requested, c.current, c.location, &next));
        EXPECT_EQ(c.next, next);
    }
}

// Whatever lies before the last "@" may be a user name or a password, however the address is spelt.
TEST(WithoutCredentials, HidesAllBeforeTheLastAt) {
    struct Case {
        const wchar_t* address;
        const wchar_t* logged;
    };
    const Case cases[] = {
        {L"http://user:secret@host/x", L"http://***@host/x"},
        {L"http://user:pa/ss@host/x", L"http://***@host/x"},
        {L"http://user:pa?ss@host/x", L"http://***@host/x"},
        {L"http://user:pa#ss@host/x", L"http://***@host/x"},
        {L"http://user:pa@ss@host/x", L"http://***@host/x"},
        {L"HTTPS://user:secret@host/x", L"HTTPS://***@host/x"},
        {L"http:\\\\user:secret@host\\x", L"http:\\\\***@host\\x"},
        {L"http:/user:secret@host/x", L"http:/***@host/x"},
        {L"user:secret@host/x", L"***@host/x"},
        {L"ftp://user:secret@host:21/dir/setup.exe", L"ftp://***@host:21/dir/setup.exe"},
        {L"gopher://user:secret@host/x", L"***@host/x"},
        {L"http://host/x?mail=a@b", L"http://***@b"},  // an "@" in the path hides the host as well
        {L"https://host/path", L"https://host/path"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.logged, Utility::WithoutCredentials(c.address)) << c.address;
}
