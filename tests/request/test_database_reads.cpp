// Requests that only read settings leave the config database exactly as it was: no byte, no
// modification time, no journal or log file changes. On the recorder the database lives on NAND
// flash; a page view must not wear it or wait for a sync.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "webcgi_run.h"

namespace {

namespace fs = std::filesystem;

struct FileState {
    bool exists = false;
    std::string bytes;
    fs::file_time_type mtime;
    bool operator==(const FileState &) const = default;
};

FileState state_of(const std::string &path)
{
    FileState s;
    std::error_code ec;
    s.exists = fs::exists(path, ec);
    if (!s.exists)
        return s;
    s.mtime = fs::last_write_time(path, ec);
    std::ifstream in(path, std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), {});
    return s;
}

TEST(DatabaseReads, ReadOnlyRequestsChangeNoDatabaseFile)
{
    Sandbox box;
    const std::vector<std::string> files = {"/mnt/nand/app/vkdb.db", "/mnt/nand/app/vkdb.db-journal",
                                            "/mnt/nand/app/vkdb.db-wal", "/mnt/nand/app/vkdb.db-shm"};
    // Age the files, so that a write within the same second would still show in the mtime.
    for (const std::string &f : files)
        if (fs::exists(box.path(f)))
            fs::last_write_time(box.path(f), fs::last_write_time(box.path(f)) - std::chrono::seconds(30));
    std::vector<FileState> before;
    for (const std::string &f : files)
        before.push_back(state_of(box.path(f)));
    ASSERT_TRUE(before[0].exists);

    const CgiRequest reads[] = {
        CgiRequest::get("/6108"),
        CgiRequest::post_json("/6010", R"({"chnid": 0})"),
        CgiRequest::get("/6011", "3"),
        CgiRequest::get("/6070"),
        CgiRequest::get("/6205"),
    };
    for (CgiRequest request : reads) {
        SCOPED_TRACE(request.code);
        request.daemon = Daemon::Recorder;
        CgiResult r = run_webcgi(box, request);
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.out.empty());
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(state_of(box.path(files[i])) == before[i]) << files[i];
    }
}

} // namespace
