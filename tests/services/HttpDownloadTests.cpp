/*
 * Downloads a response body straight into a file and checks the bytes, the file time, the progress
 * and the cases where the download is skipped or fails. The fixture's Download sets the address
 * and target path, then sends and receives; the file is looked at afterwards through the file
 * system. Content registered with AddFile is the server's normal answer, and a scripted reply
 * takes its place for one request. The time stored on the file links one download to the next:
 * together with the size it decides whether the body is fetched again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "WebServerFixture.h"
#include "core/Time.h"
#include "services/HttpConnection.h"
#include "support/Events.h"
#include "support/TempFolder.h"

namespace {

using Reply = WebServer::Reply;
using std::chrono::steady_clock;

constexpr char kLastModified[] = "Wed, 21 Oct 2015 07:28:00 GMT";

// Bytes that a line-based or text reader would change: line ends, lone CRs and NULs.
std::string InstallerBytes(size_t size) {
    std::string bytes(size, '\0');
    // The pattern has eight bytes with a NUL at index 4; picking them by index reaches the bytes
    // behind it, which a C string copy would lose.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = "MZ\r\n\0\r\x90\xff"[i % 8];
    return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Binary mode keeps LF from becoming CR LF.
    std::ofstream(path, std::ios::binary) << bytes;
}

Time LastWriteTime(const std::filesystem::path& path) {
    // Zeroed first, so a file that cannot be queried gives the zero file time instead of random
    // bytes.
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes);
    return Time::FromFileTime(attributes.ftLastWriteTime);
}

// Builds a head only, so a test can announce a length and send fewer bytes or none. An empty date
// leaves the header out altogether.
std::string FileHead(size_t length, const std::string& lastModified) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n";
    if (!lastModified.empty())
        head += "Last-Modified: " + lastModified + "\r\n";
    return head + "\r\n";
}

class HttpDownload : public WebServerFixture {
protected:
    std::filesystem::path File() const { return folder.Path() / L"installer.msi"; }

    bool Download(HttpConnection& connection, int timeoutMs = test_events::kWait) {
        connection.url = L"/setup.msi";
        connection.downloadPath = File().c_str();
        return connection.SendRequest() && connection.ReceiveResponse(timeoutMs);
    }

    // A fixture member outlives the connections in the test bodies, so their files are closed
    // before the folder goes.
    TempFolder folder{L"http-download"};
};

TEST_F(HttpDownload, BodyGoesIntoTheFileWhichTakesTheServersTime) {
    const std::string content = InstallerBytes(300000);
    server.AddFile("/setup.msi", content, WebServer::Coding::kContentLength, kLastModified);
    // Being longer than the 300000 new bytes, it would leave a tail of "x" if the file were not
    // cut.
    WriteFileBytes(File(), std::string(1000000, 'x'));  // an older, longer download

    HttpConnection connection(Host(), server.Port());
    // The server keeps the connection open: the announced length alone ends the download.
    const auto start = steady_clock::now();
    ASSERT_TRUE(Download(connection));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count(), 3000);
    EXPECT_TRUE(connection.IsComplete());
    EXPECT_EQ(connection.Progress(), 100);
    EXPECT_EQ(connection.Response().received, 300000);
    EXPECT_EQ(connection.Response().body, L"");
    // A plain comparison keeps 300000 bytes out of the failure message.
    EXPECT_TRUE(ReadFileBytes(File()) == content);
    EXPECT_EQ(LastWriteTime(File()), ParseHttpDate(StringW(L"Wed, 21 Oct 2015 07:28:00 GMT")));
}

TEST_F(HttpDownload, OnlyAnUnchangedFileIsKeptWithoutReadingTheBody) {
    const std::string content = InstallerBytes(5000);
    server.AddFile("/setup.msi", content, WebServer::Coding::kContentLength, kLastModified);
    {
        // Puts a file with the server's size and time on disk; the block ends the connection
        // before the cases run.
        HttpConnection first(Host(), server.Port());
        ASSERT_TRUE(Download(first));
    }
    struct Case {
        const char* name;
        std::string newContent;
        std::string lastModified;
        bool kept;
    };
    // Size and time must both match. Where the size is the same, the first two bytes are changed
    // to "PK", so a file wrongly kept would show in the comparison.
    const Case cases[] = {
        {"same size and time", content, kLastModified, true},
        {"other time", InstallerBytes(5000).replace(0, 2, "PK"), "Thu, 22 Oct 2015 07:28:00 GMT", false},
        {"other size", InstallerBytes(4999), kLastModified, false},
        {"no time", InstallerBytes(5000).replace(0, 2, "PK"), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A kept file must not wait for the body: the server sends none for that case.
        const std::string head = FileHead(c.newContent.size(), c.lastModified);
        server.Script(Reply::Raw({c.kept ? head : head + c.newContent}));
        HttpConnection connection(Host(), server.Port());
        ASSERT_TRUE(Download(connection));
        EXPECT_EQ(connection.Progress(), 100);
        // A kept file counts no received bytes although its progress is 100.
        EXPECT_EQ(connection.Response().received, c.kept ? 0 : static_cast<int32_t>(c.newContent.size()));
        EXPECT_TRUE(ReadFileBytes(File()) == c.newContent);
        // Put the original back for the next case.
        HttpConnection restore(Host(), server.Port());
        // The scripted reply is used up by now, so this request gets the registered file again.
        ASSERT_TRUE(Download(restore));
    }
}

TEST_F(HttpDownload, ProgressIsTheShareOfTheAnnouncedLength) {
    // Beyond 21 MB, received bytes × 100 no longer fit 32 bits.
    const size_t size = 25000000;
    server.AddFile("/setup.msi", std::string(size, 'i'), WebServer::Coding::kContentLength, kLastModified);
    Reply broken = Reply::Raw({FileHead(size, kLastModified), std::string(24000000, 'i')});
    broken.closeAfterAnswer = true;
    server.Script(broken);

    {
        HttpConnection partial(Host(), server.Port());  // keeps its file open while it exists
        EXPECT_FALSE(Download(partial));
        EXPECT_FALSE(partial.IsComplete());
        EXPECT_EQ(partial.Response().received, 24000000);
        // 24000000 of 25000000 bytes is 96 percent. The product 2400000000 is beyond the signed
        // 32-bit limit of 2147483647, so a calculation in that type would go wrong here.
        EXPECT_EQ(partial.Progress(), 96);
    }

    HttpConnection whole(Host(), server.Port());
    ASSERT_TRUE(Download(whole));
    EXPECT_EQ(whole.Progress(), 100);
    EXPECT_EQ(std::filesystem::file_size(File()), size);
}

TEST_F(HttpDownload, EmptyBodyReplacesAnOlderFile) {
    WriteFileBytes(File(), "old installer");
    // The body is complete as soon as the head ends, yet the old content must still go.
    server.Script(Reply::Raw({FileHead(0, "")}));
    HttpConnection connection(Host(), server.Port());
    ASSERT_TRUE(Download(connection));
    EXPECT_TRUE(connection.IsComplete());
    EXPECT_EQ(std::filesystem::file_size(File()), 0u);
}

TEST_F(HttpDownload, DownloadWithoutLengthFailsWhenThePeerCloses) {
    server.AddFile("/setup.msi", InstallerBytes(10000), WebServer::Coding::kChunked, kLastModified, 1000);
    Reply closing = Reply::Serve();
    closing.closeAfterAnswer = true;
    server.Script(closing);
    HttpConnection connection(Host(), server.Port());
    // There is no time limit, so only the peer's closing can end this call.
    EXPECT_FALSE(Download(connection, -1));
    EXPECT_FALSE(connection.IsComplete());
    // Chunked coding announces no total, so there is nothing to take a share of.
    EXPECT_EQ(connection.Progress(), 0);
}

TEST_F(HttpDownload, FileThatCannotBeOpenedFailsTheDownload) {
    server.AddFile("/setup.msi", InstallerBytes(1000), WebServer::Coding::kContentLength, kLastModified);
    HttpConnection connection(Host(), server.Port());
    connection.url = L"/setup.msi";
    connection.downloadPath = (folder.Path() / L"missing folder" / L"installer.msi").c_str();
    // Sending succeeds: the target is opened only while the response is received. Its parent
    // folder does not exist, and opening a file creates none.
    ASSERT_TRUE(connection.SendRequest());
    EXPECT_FALSE(connection.ReceiveResponse(-1));
    EXPECT_FALSE(connection.IsComplete());
}

}  // namespace
