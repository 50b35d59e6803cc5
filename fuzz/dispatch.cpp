// Fuzz target: every request code through intake and dispatch, as webcgi's main serves it, with
// the core daemon answered in the process (daemon_stub.h) and a sandbox root of its own
// (fuzz_sandbox.h: seeded databases, stand-in tools, the session guard off).
//
// The codes are the registered request rows (request_modules()), so a module's new codes are
// fuzzed as soon as they are linked in. The input, read with FuzzedDataProvider:
//   the row (16 bits, modulo the number of rows) and the intake form (GET query, POST JSON, POST
//   form, multipart upload) from the end of the input;
//   from the front: the query string, the body, the multipart boundary (escaped strings: a
//   backslash followed by any other byte ends one);
//   for each message a handler sends: how the daemon answers (silent, the request's response,
//   another answer of the code's module) and the answer's payload.
// seeds.py writes the seed corpus in this form.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgic.h"
#include "daemon_stub.h"
#include "fuzz_sandbox.h"
#include "request_row.h"

namespace {

std::vector<const RequestRow *> g_rows;

// The daemon's answer to each message, as the input says.
bool answer_from(FuzzedDataProvider &in, int request_id, StubAnswer &answer)
{
    const int how = in.ConsumeIntegralInRange(0, 2);
    if (how == 0)
        return false;
    answer.response_id = request_id + 5000;
    if (how == 2) {
        const RequestRow *row = current_request_row();
        const RequestModule *module = row ? find_request_module(row) : nullptr;
        if (module && !module->answers.empty())
            answer.response_id = module->answers[in.ConsumeIntegral<uint8_t>() % module->answers.size()].response_id;
    }
    answer.payload = in.ConsumeRandomLengthString(8192);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_make_webcgi_sandbox();
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows)
            g_rows.push_back(&row);
    if (g_rows.empty())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const RequestRow &row = *g_rows[in.ConsumeIntegral<uint16_t>() % g_rows.size()];
    const int form = in.ConsumeIntegralInRange(0, 3);
    const std::string query = in.ConsumeRandomLengthString(512);
    const std::string body = in.ConsumeRandomLengthString(40000);

    static const char *const methods[] = {"GET", "POST", "POST", "POST"};
    std::string content_type = form == 1 ? "application/json" : form == 2 ? "application/x-www-form-urlencoded" : "";
    if (form == 3)
        content_type = "multipart/form-data; boundary=" + in.ConsumeRandomLengthString(80);
    setenv("REQUEST_METHOD", methods[form], 1);
    setenv("CONTENT_TYPE", content_type.c_str(), 1);
    setenv("CONTENT_LENGTH", std::to_string(body.size()).c_str(), 1);
    setenv("PATH_INFO", row.code, 1);
    setenv("QUERY_STRING", query.c_str(), 1);
    daemon_stub_set_answerer([&in](int request_id, std::string_view, StubAnswer &answer) {
        return answer_from(in, request_id, answer);
    });

    cgi_read_environment();
    FILE *body_in = fuzz_input_stream(body);
    cgiIn = body_in;
    cgiOut = fuzz_null_output();
    cgi_serve_request();
    std::fclose(body_in);
    cgiIn = nullptr;
    daemon_stub_set_answerer(nullptr);
    return 0;
}
