// End to end through a real web server: lighttpd with mod_cgi on a free loopback port runs
// build/bin/webcgi-probe (the real intake with handlers that print what they were handed) for
// http://127.0.0.1:PORT/cgi-bin/webcgi/CODE, inside a fresh sandbox; curl sends a GET with a
// query, a JSON POST and multipart uploads. The server is started and stopped by each test.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "lighttpd_server.h"

namespace {

using namespace e2e;

// The text with the six characters after each "/tmp/cgic" shown as XXXXXX (mkstemp's part of a
// temporary file name), once they are checked to be letters and digits.
std::string temp_names_masked(std::string text)
{
    for (size_t p = text.find("/tmp/cgic"); p != std::string::npos; p = text.find("/tmp/cgic", p + 1)) {
        size_t at = p + 9;
        if (at + 6 > text.size())
            break;
        for (size_t i = at; i < at + 6; ++i)
            if (std::isalnum(static_cast<unsigned char>(text[i])))
                text[i] = 'X';
    }
    return text;
}

class Lighttpd : public ::testing::Test {
protected:
    Sandbox box;
    ScratchDir scratch;
    std::string dir = scratch.path; // server configuration, logs, files to upload
    std::string curl;
    LighttpdServer server;

    void SetUp() override
    {
        curl = find_program("curl");
        if (!LighttpdServer::available() || curl.empty())
            GTEST_SKIP() << "lighttpd or curl is not installed";
        ASSERT_FALSE(dir.empty());
        mkdir((dir + "/www").c_str(), 0755);
        const std::string program = cgi_program(dir, "webcgi-probe");
        const bool started = server.start(
            dir,
            [&](int port) {
                return "server.document-root = \"" + dir + "/www\"\n"
                       "server.bind = \"127.0.0.1\"\n"
                       "server.port = " + std::to_string(port) + "\n"
                       "server.errorlog = \"" + dir + "/error.log\"\n"
                       "server.modules = ( \"mod_alias\", \"mod_setenv\", \"mod_cgi\" )\n"
                       // Queries reach the program as the page sent them ({, } and " unescaped).
                       "server.http-parseopts = ( \"url-normalize\" => \"disable\" )\n"
                       "alias.url = ( \"/cgi-bin/webcgi\" => \"" + program + "\" )\n"
                       "cgi.assign = ( \"/webcgi-probe\" => \"\" )\n"
                       "setenv.add-environment = ( \"NVR_ROOT\" => \"" + box.root + "\", \"NVR_TIME_SCALE\" => \"100\" )\n";
            },
            dir + "/error.log");
        ASSERT_TRUE(started) << server.error();
    }

    std::string url(const std::string &path_and_query) const { return server.url(path_and_query); }

    Response request(std::vector<std::string> args)
    {
        bool ran = false;
        Response r = curl_request(curl, dir, args, &ran);
        EXPECT_TRUE(ran) << "curl failed";
        return r;
    }

    // Names in the sandbox's /tmp.
    std::vector<std::string> tmp_files()
    {
        std::string out;
        run({"/bin/ls", "-A", box.path("/tmp")}, &out);
        std::vector<std::string> names;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            names.push_back(line);
        return names;
    }
};

TEST_F(Lighttpd, GetWithAQuery)
{
    Response r = request({url("/6100?{%22portId%22:3}")});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-type"), "text/plain");
    EXPECT_EQ(r.body, "request=[{\"portId\":3}]\n");

    r = request({url("/probe?a=%7B+b%2F")});
    EXPECT_EQ(r.body, "request=[a=%7B+b%2F]\n");

    // A code that no handler claims: an empty CGI answer, which the server turns into an error.
    r = request({url("/9999?x=1")});
    EXPECT_GE(r.status, 500);
}

TEST_F(Lighttpd, PostOfJson)
{
    const std::string json = "{\"name\":\"disk 1\",\"list\":[1,2,3]}";
    Response r = request({"-H", "Content-Type: application/json; charset=UTF-8", "--data-binary", json,
                          url("/6100")});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-type"), "text/plain");
    EXPECT_EQ(r.body, "request=[" + json + "]\n");

    // A form post is handed on undecoded.
    r = request({"--data-binary", "a=%22b%22&c=d+e", url("/6100")});
    EXPECT_EQ(r.body, "request=[a=%22b%22&c=d+e]\n");
}

TEST_F(Lighttpd, MultipartUploadWithCurl)
{
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content.push_back(static_cast<char>((i * 37) ^ (i >> 7)));
    write_text(dir + "/fw.bin", content);
    const std::string log_before = box.read_file("/var/log/commands.log");

    Response r = request({"-F", "note=hello", "-F", "file=@" + dir + "/fw.bin;filename=C:\\fw\\update.bin",
                          url("/3001?param:2&t=5")});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "request=[/tmp/update.bin & 2]\n"
                      "entry name=[note] length=5 file=[] type=[] temp=no value=[hello]\n"
                      "entry name=[file] length=" + std::to_string(content.size()) +
                      " file=[C:\\fw\\update.bin] type=[application/octet-stream] temp=no\n");
    EXPECT_TRUE(box.read_file("/tmp/update.bin") == content) << "the uploaded file differs";
    EXPECT_EQ(tmp_files(), std::vector<std::string>{"update.bin"});

    // A code that keeps the temporary file: it is gone once the request is answered.
    r = request({"-F", "file=@" + dir + "/fw.bin;filename=pack.tar", url("/1019?lang=en")});
    EXPECT_EQ(temp_names_masked(r.body), "request=[/tmp/cgicXXXXXX & lang=en]\n"
                                         "entry name=[file] length=300000 file=[pack.tar] type=[application/octet-stream] temp=yes\n");
    EXPECT_EQ(tmp_files(), std::vector<std::string>{"update.bin"});

    // A hostile client name is only a name.
    r = request({"-F", "file=@" + dir + "/fw.bin;filename=\"$(reboot);`reboot`;x.bin\"", url("/3001")});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.rfind("request=[/tmp/$(reboot);`reboot`;x.bin]\n", 0), 0u) << r.body;
    EXPECT_TRUE(box.read_file("/tmp/$(reboot);`reboot`;x.bin") == content);
    EXPECT_EQ(box.read_file("/var/log/commands.log"), log_before) << "a command ran";
}

} // namespace
