// Fuzz target: every answer builder fed an arbitrary daemon payload. The builders are those the
// request rows name for their response and those of the modules' answer tables (request_row.h),
// so new ones are fuzzed as soon as their module is linked in. Each runs the way a handler's
// exchange runs it (kit_exchange_request: the module's routing by response id, the record count
// and the padding of a short payload) with the daemon answered in the process (daemon_stub.h),
// in a sandbox root whose seeded databases the builders may read.
//
// Input: the builder (16 bits, modulo their number) in the first two bytes, then the payload.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgic.h"
#include "daemon_stub.h"
#include "fuzz_sandbox.h"
#include "kit.h"
#include "request_row.h"

namespace {

// A builder and the row whose exchange reaches it.
struct BuilderCase {
    const RequestRow *row;
    int response_id;
};
std::vector<BuilderCase> g_cases;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_make_webcgi_sandbox();
    for (const RequestModule *module : request_modules()) {
        for (const RequestRow &row : module->rows)
            if (row.builder != nullptr && row.daemon.response != 0)
                g_cases.push_back({&row, row.daemon.response});
        // A module's extra answers reach it through any of its codes.
        if (!module->rows.empty())
            for (const ModuleAnswer &answer : module->answers)
                g_cases.push_back({&module->rows.front(), answer.response_id});
    }
    if (g_cases.empty())
        std::abort();
    cgiOut = fuzz_null_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const BuilderCase &c = g_cases[(data[0] | data[1] << 8) % g_cases.size()];
    const std::string payload(reinterpret_cast<const char *>(data) + 2, size - 2);
    daemon_stub_set_answerer([&](int, std::string_view, StubAnswer &answer) {
        answer = {c.response_id, payload};
        return true;
    });
    set_current_request_row(c.row);
    kit_exchange_request(c.row->daemon.request != 0 ? c.row->daemon.request : c.response_id - 5000, nullptr, 0);
    set_current_request_row(nullptr);
    daemon_stub_set_answerer(nullptr);
    return 0;
}
