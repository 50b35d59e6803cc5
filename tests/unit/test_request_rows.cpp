// The request rows of the real handler modules (this program links them all): every code is
// registered once, in the modules' order, dispatches to its row's handler, and its row says what
// the exchange, the intake and the tools need; `webcgi --catalogue` prints exactly these rows.
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "child_run.h"
#include "dispatchreq.h"
#include "request_row.h"

namespace {

int total_rows()
{
    int n = 0;
    for (const RequestModule *module : request_modules())
        n += static_cast<int>(module->rows.size());
    return n;
}

// webcgi --catalogue (or another command-line option) with only PATH (and `extra_env`) in its
// environment, through the test kit's runner (so under the armhf run's emulator too).
std::string run_catalogue(const char *extra_env, int *status, const char *option = "--catalogue")
{
    ChildSpec catalogue{.program = NVR_BIN_DIR "/webcgi", .args = {option}, .env = {"PATH=/usr/bin:/bin"}};
    if (*extra_env != '\0')
        catalogue.env.push_back(extra_env);
    const ChildResult printed = run_child(catalogue);
    *status = printed.status;
    return printed.out;
}

TEST(RequestRows, ModulesRegisterInTheirOrderAndCodesAreUnique)
{
    const std::vector<std::string> order = {"storage", "state",  "video", "camera",  "recording", "playback",
                                            "ptz",     "system", "aging", "network", "alarm"};
    std::vector<std::string> registered;
    for (const RequestModule *module : request_modules())
        registered.push_back(module->name);
    EXPECT_EQ(registered, order);

    std::set<std::string> codes;
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows)
            EXPECT_TRUE(codes.insert(row.code).second) << row.code << " is registered twice";
    EXPECT_EQ(WebResUsedCount(), total_rows()) << "the resource table and the rows disagree";
    EXPECT_GT(total_rows(), 0);
}

TEST(RequestRows, EveryRowSaysWhatItsToolsNeed)
{
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows) {
            SCOPED_TRACE(row.code);
            EXPECT_EQ(find_request_row(row.code), &row);
            EXPECT_EQ(find_request_module(&row), module);
            EXPECT_NE(row.handler, nullptr);
            EXPECT_NE(std::string(row.handler_name), "");
            EXPECT_NE(std::string(row.description), "") << "a row without a description";
            if (row.daemon.response != 0) {
                // An awaited response is the request's own plus 5000, and somebody builds it.
                EXPECT_EQ(row.daemon.response, row.daemon.request + 5000);
                EXPECT_GT(row.daemon.record_size, 0);
                bool built = row.builder != nullptr;
                for (const ModuleAnswer &answer : module->answers)
                    built = built || answer.response_id == row.daemon.response;
                EXPECT_TRUE(built) << "nothing builds response " << row.daemon.response;
                EXPECT_NE(row.no_answer, ErrorAnswer::None) << "a silent daemon must get an answer";
            }
            if (row.builder != nullptr) {
                EXPECT_NE(row.daemon.response, 0) << "a builder without a response";
            }
            for (const MemberSpec &member : row.members) {
                EXPECT_EQ(find_member(row, member.key), &member) << member.key << " listed twice";
                EXPECT_LE(member.min, member.max) << member.key;
            }
            if (!row.members.empty()) {
                EXPECT_EQ(row.intake, Intake::Json) << "members of a request that is not JSON";
            }
        }
}

TEST(RequestRows, CatalogueListsEveryRowInOrder)
{
    int status = -1;
    const std::string text = run_catalogue("", &status);
    ASSERT_EQ(status, 0);
    json_object *catalogue = json_tokener_parse(text.c_str());
    ASSERT_NE(catalogue, nullptr) << text.substr(0, 200);
    ASSERT_TRUE(json_object_is_type(catalogue, json_type_array));
    // The program registers the same modules as this test.
    ASSERT_EQ(static_cast<int>(json_object_array_length(catalogue)), total_rows());
    size_t i = 0;
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows) {
            json_object *entry = json_object_array_get_idx(catalogue, i++);
            json_object *value = nullptr;
            ASSERT_TRUE(json_object_object_get_ex(entry, "code", &value));
            EXPECT_STREQ(json_object_get_string(value), row.code);
            ASSERT_TRUE(json_object_object_get_ex(entry, "handler", &value));
            EXPECT_STREQ(json_object_get_string(value), row.handler_name);
            ASSERT_TRUE(json_object_object_get_ex(entry, "module", &value));
            EXPECT_STREQ(json_object_get_string(value), module->name);
            ASSERT_TRUE(json_object_object_get_ex(entry, "request", &value));
            EXPECT_EQ(json_object_get_int(value), row.daemon.request);
            ASSERT_TRUE(json_object_object_get_ex(entry, "members", &value));
            EXPECT_EQ(json_object_array_length(value), row.members.size());
        }
    json_object_put(catalogue);
}

TEST(RequestRows, TheCatalogueIsNeverACgiAnswer)
{
    // Run as the web server runs it, the argument is no reason to print anything but an answer.
    for (const char *env : {"GATEWAY_INTERFACE=CGI/1.1", "REQUEST_METHOD=GET"}) {
        int status = -1;
        const std::string out = run_catalogue(env, &status);
        EXPECT_EQ(out.find("\"code\""), std::string::npos) << env;
    }
}

TEST(RequestRows, WaitLimitsComeFromTheRows)
{
    // A row's own limit; the default for a request no row names.
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows)
            if (row.daemon.wait_ticks > 0) {
                EXPECT_EQ(request_wait_ticks(row.daemon.request), row.daemon.wait_ticks) << row.code;
            }
    EXPECT_EQ(request_wait_ticks(987654), IPC_DEFAULT_WAIT_TICKS);
    // The long waits of the storage codes: formatting a disk, creating an array.
    EXPECT_EQ(request_wait_ticks(3434), 15000);
    EXPECT_EQ(request_wait_ticks(3420), 6000);
}

// The README's table of rights is the rows' own: scripts/rights-table.sh (or `ninja rights-table`)
// rewrites it from `webcgi --rights` when a row is added or its right changes.
TEST(RequestRows, ReadmeRightsTableIsTheRows)
{
    std::ifstream in(NVR_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string begin = "<!-- rights table: the output of build/bin/webcgi --rights -->\n";
    const std::string end = "<!-- end of the rights table -->";
    const size_t from = readme.find(begin);
    const size_t to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "README.md has no rights table";
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), request_rights_table())
        << "README.md's rights table is stale: run scripts/rights-table.sh (or ninja -C build rights-table)";

    int status = -1;
    EXPECT_EQ(run_catalogue("", &status, "--rights"), request_rights_table());
    EXPECT_EQ(status, 0);
}

} // namespace
