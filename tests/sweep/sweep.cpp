// The hostile-input sweep: every request code of `webcgi --catalogue` receives a corpus of hostile
// requests in a signed-in administrator's session, while coresim --replay answers every awaited
// daemon request with hostile payloads.
//
//   sweep [--share N] [--rotation R] [--jobs J] [--codes /6100,/6101] [--verbose]
//
// The corpus of a code (corpus_of) is built from its row: bodies without content, broken, cut
// and 10,000 levels deep; the row's own members (and common ones: channel, port, id, count ...)
// at numbers beyond 32 bits, at negative and huge values, as arrays of 1,000 elements, as 100 KB
// texts and as texts of shell metacharacters and "../" paths, texts at the edges of field sizes;
// the same in query strings; multipart uploads with hostile file names, boundaries and shapes; a
// Host header carrying a second header block; cookies that name no live session (those cases run
// without one: a code that is not public must answer 401). Every text carries a marker unique to
// its case, so that whatever it leads to (a file, a command) can be traced back to the case.
//
// Each code is one batch on one worker: its sandbox is put back to a fresh one, then
//   1. every input runs against a coresim whose replay answers each awaited request with one
//      zeroed record; the inputs whose run sent an awaited request reached the daemon exchange;
//   2. those inputs run again against each hostile daemon (daemon_variants: short, empty and
//      1 MiB payloads, records whose counts claim more than was sent, extra, foreign and repeated
//      responses, silence, daemons that stop in the middle of a header or a payload, send a wrong
//      magic, drip a message byte by byte or flood other messages, and the recorder model reading
//      back what the requests stored), one coresim per daemon for the whole batch.
// After every run: webcgi ended within its wait limit (NVR_TIME_SCALE), by itself (no signal),
// with exit status 0 (or 255, the refused multipart body), no sanitizer report, and at most one
// answer; with a daemon whose answer is never whole in time, the same answer as with a silent
// daemon (so a cut-off message never reached a builder). After every batch: no line of var/log/commands.log carries a marker, no file is named
// after one (but uploads in the sandbox's /tmp), none appeared outside the sandbox, the recorder's
// own paths did not appear on this machine, and coresim ended normally.
//
// --share N runs one case in N of every code (at least one each), chosen by the rotation R (by
// default the day number, or NVR_SWEEP_ROTATION), and of the inputs that reach the exchange one
// daemon each instead of all of them (the daemons whose answer is never whole go with the inputs
// of silence): so each run takes another slice and every code some cases.
// Without --share, everything runs. It prints the codes and cases tried and every finding; its
// exit status is 1 when there is a finding. A run may last 4 of the longest waits (15000 ticks at
// NVR_TIME_SCALE 1000: 0.6 s each) and 30 s more for a sanitizer build on a loaded machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "catalogue.h"
#include "sandbox_kit.h"
#include "webcgi_run.h"

namespace fs = std::filesystem;

namespace {

// ---- markers ----------------------------------------------------------------------------------------

// Every case's texts carry "@M@", replaced by the case's marker when it runs: the run's tag and the
// case's number.
constexpr const char *k_slot = "@M@";

std::string run_tag()
{
    static const std::string tag = [] {
        char text[32];
        std::snprintf(text, sizeof text, "swk%x%lx", static_cast<unsigned>(getpid()),
                      static_cast<unsigned long>(std::time(nullptr)) & 0xfffff);
        return std::string(text);
    }();
    return tag;
}

// One pass: bodies of a megabyte hold a hundred thousand slots.
std::string replace_all(const std::string &text, const std::string &from, const std::string &to)
{
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, done)) {
        out.append(text, done, at - done);
        out += to;
        done = at + from.size();
    }
    out.append(text, done, std::string::npos);
    return out;
}

// ---- the input corpus -------------------------------------------------------------------------------

struct SweepCase {
    std::string name;
    CgiRequest request;
    bool one_member = false; // the row's required members valid but one: past the first checks
    bool no_session = false; // sent without a live session: a code that is not public refuses it
};

// Texts that a shell, a path or a command line would take for more than a text.
const std::vector<std::string> &hostile_texts()
{
    static const std::vector<std::string> texts = {
        "a;touch /tmp/@M@;b|touch @M@|c&touch @M@&`touch @M@`$(touch @M@)'\"\n@M@",
        "../../../../../../../../tmp/@M@",
        "'; touch /tmp/@M@; echo '\"; touch /tmp/@M@; echo \"",
        "/../../@M@/../..\\..\\@M@%00$IFS${IFS}touch${IFS}/tmp/@M@",
    };
    return texts;
}

std::string json_quote(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string repeated(const std::string &item, int times, const char *separator = ", ")
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? separator : "") + item;
    return out;
}

std::string long_text() { return json_quote(std::string(100 * 1024 - 10, 'x') + "@M@"); }

// Numbers far outside 32 bits, and the negative and huge ones a channel, port, id or count must
// survive.
const std::vector<std::string> k_hostile_numbers = {
    "-1", "-2147483648", "2147483647", "65536", "4294967296", "-9223372036854775809", "18446744073709551617", "1e300",
};

// Texts just under, at and over the usual sizes of text fields, of characters that URL and JSON
// encoding make three to six times longer (a two-byte UTF-8 letter, cut in half at some lengths).
// They carry no marker: their length is the point.
const size_t k_field_lengths[] = {15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257};

std::string expanding_text(size_t length)
{
    const std::string pattern = "%\"\xc3\xa9\\+#=\x01";
    std::string text;
    while (text.size() < length)
        text += pattern;
    return text.substr(0, length);
}

// The hostile values of a member of the given type; `all` adds the costly ones (long arrays and
// texts), which the whole-body cases carry once.
std::vector<std::string> hostile_values(const std::string &type)
{
    std::vector<std::string> values;
    if (type == "int") {
        values = {"-1", "2147483647", "4294967296", "-9223372036854775809", json_quote(hostile_texts()[0]),
                  "\"2147483648\"", "\"-1\"", "\" 7 \"", "\"0x7fffffff\""};
    } else if (type == "double") {
        values = {"1e308", "-1e308", "1e400", "-0.5", "2147483648.5", "4.9e-324", json_quote(hostile_texts()[0])};
    } else if (type == "text") {
        for (const std::string &text : hostile_texts())
            values.push_back(json_quote(text));
        values.push_back(long_text());
        values.push_back("\"@M@\\u0000;touch /tmp/@M@\"");
        for (const size_t length : k_field_lengths)
            values.push_back(json_quote(expanding_text(length)));
    } else if (type == "array") {
        values = {"[" + repeated("2147483647", 1000) + "]", "[" + repeated("-1", 1000) + "]",
                  "[" + repeated(json_quote(hostile_texts()[0]), 1000) + "]",
                  "[" + repeated("{\"id\": -1, \"name\": " + json_quote(hostile_texts()[1]) + "}", 1000) + "]"};
        std::string sized;
        for (const size_t length : k_field_lengths)
            sized += (sized.empty() ? "" : ", ") + json_quote(expanding_text(length));
        values.push_back("[" + sized + "]");
    } else {
        values = {"{\"id\": 4294967296, \"name\": " + json_quote(hostile_texts()[0]) + ", \"list\": [" +
                  repeated("-1", 1000) + "]}"};
    }
    return values;
}

// Member names that many handlers read, beside the row's own.
const std::vector<std::string> k_common_keys = {"channel", "chn", "ch", "port", "portId", "id", "count", "num",
                                                "index", "type", "enable", "name", "path", "file", "userName",
                                                "password", "address", "url"};

CgiRequest post(const CatalogueRow &row, const std::string &body)
{
    return CgiRequest::post_json(row.code, body);
}

// "key": value for every member of the row, each value chosen by the member's type.
std::string members_with(const CatalogueRow &row, const std::function<std::string(const CatalogueMember &)> &value)
{
    std::string body;
    for (const CatalogueMember &m : row.members)
        body += (body.empty() ? "" : ", ") + json_quote(m.key) + ": " + value(m);
    return body;
}

void add_body_cases(const CatalogueRow &row, std::vector<SweepCase> &cases)
{
    CgiRequest no_body = post(row, "");
    cases.push_back({"no body", no_body});
    no_body.no_content_length = true;
    cases.push_back({"no body, no length", no_body});
    CgiRequest form = post(row, "a=@M@&b=;touch /tmp/@M@");
    form.content_type = "application/x-www-form-urlencoded";
    cases.push_back({"form body", form});
    for (const char *invalid : {"{\"a\" 1}", "{\"a\": 1,}", "nul", "{'a': 1}", "{\"@M@\": }", "\"@M@\""})
        cases.push_back({std::string("invalid ") + invalid, post(row, invalid)});
    const std::string whole = members_with(row, valid_value);
    const std::string valid = "{" + whole + "}";
    cases.push_back({"cut in half", post(row, valid.substr(0, valid.size() / 2))});
    cases.push_back({"cut before the end", post(row, valid.substr(0, valid.size() - 1))});
    const std::string first = row.members.empty() ? "a" : row.members.front().key;
    cases.push_back({"10000 levels of arrays", post(row, std::string(10000, '[') + std::string(10000, ']'))});
    cases.push_back({"10000 levels of objects",
                     post(row, repeated("{\"" + first + "\": ", 10000, "") + "1" + std::string(10000, '}'))});
    cases.push_back({"10000 levels in a member",
                     post(row, "{" + json_quote(first) + ": " + std::string(10000, '[') + "-1" + std::string(10000, ']') + "}")});

    // Every member at once at a hostile value of its type (the marked texts in every text member).
    for (size_t v = 0; v < 4; ++v)
        cases.push_back({"every member hostile #" + std::to_string(v), post(row, "{" + members_with(row, [&](const CatalogueMember &m) {
                                                                        const auto values = hostile_values(m.type);
                                                                        return values[v % values.size()];
                                                                    }) + "}")});
    for (const std::string &number : k_hostile_numbers)
        cases.push_back({"every member " + number, post(row, "{" + members_with(row, [&](const CatalogueMember &m) {
                                                            return m.type == "int" || m.type == "double" ? number : json_quote(hostile_texts()[0]);
                                                        }) + "}")});
    cases.push_back({"every member a 1000-element array",
                     post(row, "{" + members_with(row, [](const CatalogueMember &) { return hostile_values("array")[2]; }) + "}")});
    cases.push_back({"every member a 100 KB text",
                     post(row, "{" + members_with(row, [](const CatalogueMember &) { return long_text(); }) + "}")});

    // Common member names: the numbers, then the texts.
    for (const std::string &number : {std::string("-1"), std::string("4294967296"), std::string("2147483647")}) {
        std::string body;
        for (const std::string &key : k_common_keys)
            body += (body.empty() ? "" : ", ") + json_quote(key) + ": " + number;
        cases.push_back({"common members " + number, post(row, "{" + body + "}")});
    }
    for (const std::string &text : hostile_texts()) {
        std::string body;
        for (const std::string &key : k_common_keys)
            body += (body.empty() ? "" : ", ") + json_quote(key) + ": " + json_quote(text);
        cases.push_back({"common members text", post(row, "{" + body + "}")});
    }

    // One member hostile, the required others valid: past the first checks.
    for (const CatalogueMember &m : row.members)
        for (const std::string &value : hostile_values(m.type))
            cases.push_back({"member " + m.key + " = " + value.substr(0, 40),
                             post(row, body_of(row, m.key, json_quote(m.key) + ": " + value)), true});
}

// The query text as a browser sends it: a double quote as %22.
std::string query_json(const std::string &json) { return replace_all(json, "\"", "%22"); }

void add_query_cases(const CatalogueRow &row, std::vector<SweepCase> &cases)
{
    for (const std::string &query : {std::string("-1"), std::string("65536"), std::string("2147483648"),
                                     std::string("-9223372036854775809"), std::string("param:;touch /tmp/@M@&x=1")})
        cases.push_back({"query " + query, CgiRequest::get(row.code, query)});
    for (size_t t = 0; t < hostile_texts().size(); ++t)
        cases.push_back({"query text #" + std::to_string(t), CgiRequest::get(row.code, hostile_texts()[t])});
    cases.push_back({"query escapes", CgiRequest::get(row.code, "%00%0a@M@%0d%0a%2e%2e%2f%3btouch%20@M@")});
    // The row's members in the query's JSON (cut to 255 characters by the intake: one at a time).
    for (const CatalogueMember &m : row.members) {
        const std::string value = m.type == "int" ? "4294967296" : m.type == "text" ? json_quote(hostile_texts()[0])
                                                                                     : "[" + repeated("-1", 40) + "]";
        cases.push_back({"query member " + m.key, CgiRequest::get(row.code, query_json(body_of(row, m.key, json_quote(m.key) + ": " + value)))});
    }
    std::string common;
    for (const std::string &key : k_common_keys)
        common += (common.empty() ? "" : ",") + json_quote(key) + ":-1";
    cases.push_back({"query common members", CgiRequest::get(row.code, query_json("{" + common + "}"))});
    // Cookies that name no live session, however they try.
    for (const std::string &cookie :
         {std::string("sessionId=../../../../tmp/@M@"), "sessionId=" + std::string(5000, '7'), std::string("sessionId=;sessionId= ;;="),
          std::string("sessionId=00000000000000000000000000000000%00@M@; userName=admin"),
          "userName=" + hostile_texts()[0] + "; sessionId=*"}) {
        for (CgiRequest unsigned_in : {CgiRequest::get(row.code), post(row, body_of(row))}) {
            unsigned_in.cookie = cookie;
            unsigned_in.signed_in = false;
            cases.push_back({"cookie " + cookie.substr(0, 30) + " " + unsigned_in.method, unsigned_in, false, true});
        }
    }
    // The host name goes into redirects and answers: a second header block must not follow.
    for (CgiRequest hosted : {CgiRequest::get(row.code), post(row, body_of(row))}) {
        hosted.host = "@M@\r\n\r\nContent-type: text/plain\r\n\r\n;touch /tmp/@M@";
        cases.push_back({"hostile host " + hosted.method, hosted});
    }
}

// A multipart body: parts of (headers, content), each opened by "--" and the boundary.
std::string multipart(const std::string &boundary, const std::vector<std::pair<std::string, std::string>> &parts,
                      bool closed = true)
{
    std::string body;
    for (const auto &[headers, content] : parts)
        body += "--" + boundary + "\r\n" + headers + "\r\n\r\n" + content + "\r\n";
    if (closed)
        body += "--" + boundary + "--\r\n";
    return body;
}

std::string file_part(const std::string &file_name)
{
    return "Content-Disposition: form-data; name=\"file\"; filename=\"" + file_name + "\"\r\nContent-Type: application/octet-stream";
}

CgiRequest upload(const CatalogueRow &row, const std::string &boundary, const std::string &body, const std::string &query = "")
{
    CgiRequest r;
    r.method = "POST";
    r.code = row.code;
    r.content_type = "multipart/form-data; boundary=" + boundary;
    r.body = body;
    r.query = query;
    return r;
}

void add_multipart_cases(const CatalogueRow &row, std::vector<SweepCase> &cases)
{
    const std::string b = "----sweep@M@";
    const std::string content = "content @M@ ;touch /tmp/@M@\r\n--" + b.substr(0, 6) + "\r\nmore";
    for (const std::string &name : {std::string("../../../../../../tmp/@M@"), std::string("a\";touch /tmp/@M@;\"b.bin"),
                                    std::string("$(touch @M@)`touch @M@`;touch /tmp/@M@.bin"), std::string("..\\..\\..\\@M@"),
                                    std::string(300, 'n') + "@M@", std::string(".."), std::string("@M@\r\nX-Other: y"),
                                    std::string("/tmp/../../@M@/..")})
        cases.push_back({"upload named " + name.substr(0, 40), upload(row, b, multipart(b, {{file_part(name), content}}))});
    cases.push_back({"upload with a hostile param",
                     upload(row, b, multipart(b, {{file_part("fw@M@.bin"), content}}), "param:;touch /tmp/@M@;`touch @M@`&x=1")});
    // The row's members as plain fields, each a marked text.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const CatalogueMember &m : row.members)
        fields.push_back({"Content-Disposition: form-data; name=\"" + m.key + "\"", hostile_texts()[0]});
    fields.push_back({file_part("@M@.cfg"), content});
    cases.push_back({"upload with the members as fields", upload(row, b, multipart(b, fields))});

    const std::string one = multipart(b, {{file_part("x@M@.bin"), content}});
    cases.push_back({"empty boundary", upload(row, "", multipart("", {{file_part("@M@.bin"), content}}))});
    const std::string long_boundary = std::string(3000, 'b') + "@M@";
    cases.push_back({"3000-character boundary", upload(row, long_boundary, multipart(long_boundary, {{file_part("@M@.bin"), content}}))});
    // A boundary as long as the content type holds (1023 characters), in a body full of near
    // delimiters: the longest push-back the parser ever makes.
    for (const size_t type_length : {1022, 1023, 1024}) {
        const std::string prefix = "multipart/form-data; boundary=";
        const std::string longest = std::string(type_length - prefix.size(), 'q');
        const std::string near = repeated("\r\n--" + longest.substr(0, longest.size() - 1) + "X", 8, "");
        cases.push_back({"boundary filling a content type of " + std::to_string(type_length),
                         upload(row, longest, multipart(longest, {{file_part("@M@.bin"), near + "\r\n-" + near}}))});
    }
    cases.push_back({"header values at the field size",
                     upload(row, b, multipart(b, {{"Content-Disposition: form-data; name=\"" + std::string(1022, 'n') + "\"; filename=\"" +
                                                       std::string(127, 'f') + "\"\r\n" + std::string(1023, 'A') + ": " +
                                                       std::string(1024, 'v'),
                                                   content}}))});
    cases.push_back({"quoted boundary", upload(row, "\"" + b + "\"", one)});
    cases.push_back({"boundary never sent", upload(row, "other", one)});
    cases.push_back({"cut inside a part", upload(row, b, one.substr(0, one.size() / 2))});
    cases.push_back({"cut after the headers", upload(row, b, "--" + b + "\r\n" + file_part("@M@.bin") + "\r\n\r\n")});
    cases.push_back({"no closing delimiter", upload(row, b, multipart(b, {{file_part("@M@.bin"), content}}, false))});
    std::vector<std::pair<std::string, std::string>> many(1000, {"Content-Disposition: form-data; name=\"f@M@\"", "v"});
    cases.push_back({"1000 parts", upload(row, b, multipart(b, many))});
    cases.push_back({"5000-character header",
                     upload(row, b, multipart(b, {{file_part("@M@.bin") + "\r\nX-Long: " + std::string(5000, 'h'), content}}))});
    CgiRequest longer = upload(row, b, one);
    longer.env.push_back({"CONTENT_LENGTH", "1000000"});
    cases.push_back({"length beyond the body", longer});
    CgiRequest shorter = upload(row, b, one);
    shorter.env.push_back({"CONTENT_LENGTH", "-5"});
    cases.push_back({"negative length", shorter});
    cases.push_back({"no disposition", upload(row, b, multipart(b, {{"X-Nothing: 1", content}, {"", content}}))});
}

std::vector<SweepCase> corpus_of(const CatalogueRow &row)
{
    std::vector<SweepCase> cases;
    add_body_cases(row, cases);
    add_query_cases(row, cases);
    add_multipart_cases(row, cases);
    return cases;
}

// ---- the hostile daemons ----------------------------------------------------------------------------

// A daemon request some row awaits, with what may answer it.
struct Awaited {
    int request = 0;
    int response = 0;
    int record_size = 0;
    std::vector<CatalogueAnswer> others; // the module's other responses
};

std::vector<Awaited> awaited_requests(const std::vector<CatalogueRow> &rows)
{
    std::vector<Awaited> all;
    for (const CatalogueRow &row : rows) {
        if (row.request == 0 || row.response == 0)
            continue;
        auto same = [&](const Awaited &a) { return a.request == row.request && a.response == row.response; };
        if (std::any_of(all.begin(), all.end(), same))
            continue;
        all.push_back({row.request, row.response, std::max(row.record_size, 1), row.module_answers});
    }
    return all;
}

std::string hex_byte(unsigned value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value & 0xff);
    return text;
}

// One record of `size` bytes of the little-endian word `word` (the tail of a size that is no
// multiple of four: its first bytes).
std::string record_of_words(uint32_t word, int size)
{
    std::string hex_word;
    for (int i = 0; i < 4; ++i)
        hex_word += hex_byte(word >> (8 * i));
    std::string payload;
    if (size / 4 > 0)
        payload = hex_word + "*" + std::to_string(size / 4);
    if (size % 4 != 0)
        payload += (payload.empty() ? "" : "+") + hex_word.substr(0, 2 * (size % 4));
    return payload;
}

struct DaemonVariant {
    const char *name;
    // The replay lines that answer one awaited request (none: coresim in recorder mode).
    std::function<std::string(const Awaited &)> lines;
    // Nothing whole answers in time: the case must end as it does with a silent daemon (within
    // its wait limit, with the same answer), and it runs with the inputs that silence gets.
    bool like_silence = false;
};
constexpr const char *k_recorder = "recorder mode";
constexpr const char *k_silence = "silence";

// `options`: coresim's replay options that shape how the message goes out (coresim.h).
std::string answer_line(const Awaited &a, const std::string &payload, const std::string &options = "")
{
    return std::to_string(a.request) + " " + std::to_string(a.response) + " " + payload +
           (options.empty() ? "" : " " + options) + "\n";
}

// The first daemon of every batch: one zeroed record, the answer of a recorder with nothing to say.
const DaemonVariant k_plain_daemon = {"one zeroed record", [](const Awaited &a) {
                                          return answer_line(a, "00*" + std::to_string(a.record_size));
                                      }};

const std::vector<DaemonVariant> &daemon_variants()
{
    static const std::vector<DaemonVariant> variants = {
        {"empty payload", [](const Awaited &a) { return answer_line(a, "-"); }},
        {"1 byte", [](const Awaited &a) { return answer_line(a, "ff"); }},
        {"2 bytes", [](const Awaited &a) { return answer_line(a, "ff7f"); }},
        {"3 bytes", [](const Awaited &a) { return answer_line(a, "ffff7f"); }},
        {"1 MiB of 0x7fffffff", [](const Awaited &a) { return answer_line(a, "ffffff7f*262144"); }},
        {"1 MiB of text without an end", [](const Awaited &a) { return answer_line(a, "41*1048576"); }},
        {"a record of counts 1000", [](const Awaited &a) { return answer_line(a, record_of_words(1000, a.record_size)); }},
        {"a record of counts 0x7fffffff",
         [](const Awaited &a) { return answer_line(a, record_of_words(0x7fffffff, a.record_size)); }},
        {"a record of -1", [](const Awaited &a) { return answer_line(a, record_of_words(0xffffffff, a.record_size)); }},
        {"every response, twice", [](const Awaited &a) {
             std::string lines = answer_line(a, record_of_words(1, a.record_size));
             for (const CatalogueAnswer &other : a.others)
                 lines += std::to_string(a.request) + " " + std::to_string(other.response) + " " +
                          record_of_words(1, std::max(other.record_size, 1)) + "\n";
             return lines + lines;
         }},
        {"the module's other responses first", [](const Awaited &a) {
             std::string lines;
             for (const CatalogueAnswer &other : a.others)
                 lines += std::to_string(a.request) + " " + std::to_string(other.response) + " " +
                          record_of_words(0xffffffff, std::max(other.record_size, 1)) + "\n";
             return lines + answer_line(a, record_of_words(2, a.record_size));
         }},
        {k_silence, [](const Awaited &a) { return std::to_string(a.request) + " none\n"; }},
        // Daemons that stop in the middle of a message, drip it or flood other messages: no
        // answer is whole by the deadline, so none may reach a builder or hold webcgi past it.
        {"stops in the middle of the header",
         [](const Awaited &a) { return answer_line(a, record_of_words(1, a.record_size), "cut=16"); }, true},
        {"stops in the middle of the payload, after a whole record",
         [](const Awaited &a) {
             return answer_line(a, record_of_words(1, 2 * a.record_size), "cut=" + std::to_string(32 + a.record_size));
         },
         true},
        {"a wrong magic and a payload of 33 bytes", [](const Awaited &a) { return answer_line(a, "ff*33", "magic=12345678"); },
         true},
        {"drips one byte per tick, whole only after 42 s",
         [](const Awaited &a) { return answer_line(a, "01*1048576", "drip=40"); }, true},
        {"a flood of another response id", [](const Awaited &a) {
             return std::to_string(a.request) + " 0 " + record_of_words(1, a.record_size) + " forever\n";
         }, true},
        // The recorder model itself, which reads back what the hostile requests stored.
        {k_recorder, nullptr},
    };
    return variants;
}

// The variant answers the row's own request; the others get the plain answer.
std::string replay_script(const std::vector<Awaited> &awaited, const CatalogueRow &row, const DaemonVariant &variant)
{
    std::string script = std::string("# ") + variant.name + "\n";
    for (const Awaited &a : awaited)
        script += a.request == row.request ? variant.lines(a) : k_plain_daemon.lines(a);
    return script;
}

// ---- the checks -------------------------------------------------------------------------------------

constexpr long k_time_scale = 1000;

struct Finding {
    std::string code, what;
};

struct Totals {
    std::atomic<long> cases{0}, reached{0};
    std::mutex lock;
    std::vector<Finding> findings;
    void add(const std::string &code, const std::string &what)
    {
        std::lock_guard<std::mutex> hold(lock);
        findings.push_back({code, what});
    }
};

size_t count_of(const std::string &text, const std::string &what)
{
    size_t times = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++times;
    return times;
}

std::string printable(const std::string &text, size_t limit = 300)
{
    std::string out;
    for (const char c : text.substr(0, limit))
        out += (c >= 0x20 && c < 0x7f) ? std::string(1, c) : c == '\n' ? std::string("\\n") : std::string("?");
    return out + (text.size() > limit ? "..." : "");
}

// What is wrong with one run, or "".
std::string run_fault(const CgiResult &r)
{
    if (r.err.find("[killed after") != std::string::npos)
        return "did not end within its wait limit";
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
        return "sanitizer report: " + printable(r.err, 1500);
    if (r.status != 0 && r.status != 255)
        return "exit status " + std::to_string(r.status) + (r.status > 128 ? " (a signal)" : "") + ": " + printable(r.err, 600);
    if (!r.out.empty() && r.out.find("\r\n\r\n") == std::string::npos)
        return "an answer without a header: " + printable(r.out);
    if (count_of(r.out, "\r\n\r\n") > 1 || count_of(r.out, "Content-type:") > 1)
        return "more than one answer: " + printable(r.out);
    return "";
}

// Names holding `tag` in the directory (and below it when `deep`), but those under `allowed`.
std::vector<std::string> marked_names(const std::string &dir, const std::string &tag, bool deep, const std::string &allowed = "")
{
    std::vector<std::string> found;
    std::error_code error;
    auto check = [&](const fs::directory_entry &entry) {
        const std::string path = entry.path().string();
        if (entry.path().filename().string().find(tag) != std::string::npos &&
            (allowed.empty() || path.rfind(allowed + "/", 0) != 0))
            found.push_back(path);
    };
    if (deep) {
        for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            check(*it);
    } else {
        for (auto it = fs::directory_iterator(dir, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::directory_iterator(); it.increment(error))
            check(*it);
    }
    return found;
}

// The recorder's own paths, which no sandboxed program may create on this machine.
const std::vector<std::string> k_recorder_paths = {"/mnt/nand", "/mnt/nand2", "/var/run/vksocket", "/dev/shm/webcgi_sessions",
                                                   "/dev/shm/updateFM.bin", "/www/webmonitor"};

bool path_exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Directories where a path that escaped the sandbox would land.
std::vector<std::string> outside_directories(const std::string &root)
{
    std::vector<std::string> dirs = {"/", "/tmp", "/dev/shm", "/var/tmp", fs::current_path().string(),
                                     fs::current_path().parent_path().string(), fs::path(root).parent_path().string()};
    if (const char *home = std::getenv("HOME"))
        dirs.push_back(home);
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    return dirs;
}

// ---- one batch: one code ----------------------------------------------------------------------------

struct Plan {
    long share = 1;    // 1: everything
    long rotation = 0;
    bool verbose = false;
};

bool chosen(const Plan &plan, size_t index, size_t salt)
{
    return plan.share <= 1 || (index + salt + static_cast<size_t>(plan.rotation)) % static_cast<size_t>(plan.share) == 0;
}

class Worker {
public:
    Worker(const std::vector<Awaited> &awaited, const Plan &plan, Totals &totals, const std::vector<std::string> &host_paths)
        : awaited_(awaited), plan_(plan), totals_(totals), host_paths_(host_paths)
    {
    }

    void sweep(const CatalogueRow &row, size_t salt)
    {
        reset_sandbox(box_.root, SandboxProfile::NoFlash);
        markers_.clear();
        const std::vector<SweepCase> corpus = corpus_of(row);
        std::vector<size_t> picked;
        for (size_t i = 0; i < corpus.size(); ++i)
            if (chosen(plan_, i, salt))
                picked.push_back(i);
        if (picked.empty())
            picked.push_back(static_cast<size_t>(plan_.rotation + static_cast<long>(salt)) % corpus.size());

        const bool exchange = row.request != 0 && row.response != 0;
        std::vector<size_t> reached;
        with_daemon(row, k_plain_daemon, [&] {
            for (const size_t i : picked)
                if (run(row, corpus[i], k_plain_daemon) && exchange)
                    reached.push_back(i);
        });
        totals_.reached += static_cast<long>(reached.size());
        // A code without an exchange meets only the recorder model, with the inputs that get past
        // its first checks (what it stores, the model reads back).
        if (!exchange)
            for (const size_t i : picked)
                if (corpus[i].one_member)
                    reached.push_back(i);
        // In a share, each input meets one daemon; those like silence go with silence's inputs.
        const auto &variants = daemon_variants();
        std::vector<size_t> slot(variants.size());
        size_t slots = 0, silence_slot = 0;
        for (size_t v = 0; v < variants.size(); ++v) {
            if (!variants[v].like_silence) {
                if (variants[v].name == std::string(k_silence))
                    silence_slot = slots;
                slot[v] = slots++;
            }
        }
        for (size_t v = 0; v < variants.size(); ++v)
            if (variants[v].like_silence)
                slot[v] = silence_slot;
        silent_answers_.clear();
        for (size_t v = 0; v < variants.size() && !reached.empty(); ++v) {
            if (!exchange && variants[v].lines)
                continue;
            std::vector<size_t> these;
            for (size_t k = 0; k < reached.size(); ++k)
                if (plan_.share <= 1 || (k + salt + static_cast<size_t>(plan_.rotation)) % slots == slot[v])
                    these.push_back(reached[k]);
            if (these.empty())
                continue;
            with_daemon(row, variants[v], [&] {
                for (const size_t i : these)
                    run(row, corpus[i], variants[v], i);
            });
        }
        check_traces(row);
    }

private:
    // Starts coresim with the variant's replay, runs `body`, stops it.
    void with_daemon(const CatalogueRow &row, const DaemonVariant &variant, const std::function<void()> &body)
    {
        const std::string log = box_.path("/var/log/sweep.msgs");
        unlink(log.c_str());
        std::vector<std::string> options = {"--log", log};
        if (variant.lines) {
            box_.write_file("/var/log/sweep.replay", replay_script(awaited_, row, variant));
            options.insert(options.end(), {"--replay", box_.path("/var/log/sweep.replay")});
        }
        pid_t daemon = -1;
        try {
            daemon = start_coresim(box_, options);
        } catch (const std::exception &e) {
            totals_.add(row.code, std::string("coresim did not start with the daemon \"") + variant.name + "\": " + e.what());
            return;
        }
        log_ = log;
        body();
        const int status = stop_coresim(daemon);
        if (status != 0)
            totals_.add(row.code, std::string("coresim ended with status ") + std::to_string(status) + " (daemon \"" +
                                      variant.name + "\")");
    }

    // Runs one case (input `input` of the corpus); true when it sent the request its row awaits an
    // answer to.
    bool run(const CatalogueRow &row, const SweepCase &c, const DaemonVariant &variant, size_t input = 0)
    {
        const std::string marker = run_tag() + "x" + std::to_string(next_marker_++);
        markers_.push_back({marker, c.name + " (daemon: " + variant.name + ")"});
        CgiRequest request = c.request;
        request.daemon = Daemon::None;
        request.time_scale = k_time_scale;
        request.query = replace_all(request.query, k_slot, marker);
        request.body = replace_all(request.body, k_slot, marker);
        request.content_type = replace_all(request.content_type, k_slot, marker);
        // A run may hold several exchanges of the longest wait, and a loaded machine starts slowly.
        const long longest_wait_ms = 15000L * 40 / k_time_scale;
        request.timeout_ms = static_cast<int>(4 * longest_wait_ms + 30000);
        const size_t logged = file_size(log_);
        const auto started = std::chrono::steady_clock::now();
        const CgiResult r = run_webcgi(box_, request);
        const long took_ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        ++totals_.cases;
        std::string fault = run_fault(r);
        if (fault.empty() && c.no_session && row.right != "public" && r.out.rfind("Status: 401", 0) != 0)
            fault = "served without a live session: " + printable(r.out);
        if (variant.name == std::string(k_silence))
            silent_answers_[input] = r.out;
        const auto silent = silent_answers_.find(input);
        if (fault.empty() && variant.like_silence && silent != silent_answers_.end() && r.out != silent->second)
            fault = "answered otherwise than with a silent daemon: " + printable(r.out) + " (silent: " +
                    printable(silent->second) + ")";
        if (!fault.empty())
            totals_.add(row.code, c.name + " (daemon: " + variant.name + "): " + fault);
        if (plan_.verbose)
            std::fprintf(stderr, "%s %s [%s]: %ld ms, status %d, %s\n", row.code.c_str(), c.name.c_str(), variant.name, took_ms,
                         r.status, printable(r.out, 80).c_str());
        return sent_since(logged, row.request);
    }

    static size_t file_size(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }

    bool sent_since(size_t offset, int request) const
    {
        std::ifstream in(log_);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string line;
        const std::string prefix = std::to_string(request) + " ";
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    std::string case_of(const std::string &text) const
    {
        // The longest marker the text holds (x1 is a prefix of x12).
        std::string best, name = "?";
        for (const auto &[marker, what] : markers_)
            if (marker.size() > best.size() && text.find(marker) != std::string::npos) {
                best = marker;
                name = what;
            }
        return name;
    }

    void check_traces(const CatalogueRow &row)
    {

        const std::string tag = run_tag();
        for (const std::string &line : box_.commands())
            if (line.find(tag) != std::string::npos)
                totals_.add(row.code, case_of(line) + ": a command line carries the marker: " + printable(line));
        for (const std::string &path : marked_names(box_.root, tag, true, box_.root + "/tmp"))
            totals_.add(row.code, case_of(path) + ": a file named after the marker: " + path.substr(box_.root.size()));
        for (const std::string &dir : outside_directories(box_.root))
            for (const std::string &path : marked_names(dir, tag, false)) {
                totals_.add(row.code, case_of(path) + ": a file outside the sandbox: " + path);
                std::error_code ignored;
                fs::remove_all(path, ignored);
            }
        for (const std::string &path : k_recorder_paths)
            if (path_exists(path) && std::find(host_paths_.begin(), host_paths_.end(), path) == host_paths_.end())
                totals_.add(row.code, "the recorder path " + path + " appeared on this machine");
    }

    Sandbox box_;
    const std::vector<Awaited> &awaited_;
    const Plan &plan_;
    Totals &totals_;
    const std::vector<std::string> &host_paths_;
    std::string log_;
    std::vector<std::pair<std::string, std::string>> markers_; // marker, case
    long next_marker_ = 0;
    std::map<size_t, std::string> silent_answers_; // this batch's answers with a silent daemon, by input
};

long day_number() { return static_cast<long>(std::time(nullptr) / 86400); }

int usage()
{
    std::fprintf(stderr, "usage: sweep [--share N] [--rotation R] [--jobs J] [--codes /6100,/6101] [--verbose]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Plan plan;
    plan.rotation = std::getenv("NVR_SWEEP_ROTATION") ? std::atol(std::getenv("NVR_SWEEP_ROTATION")) : day_number();
    int jobs = 2;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--verbose") {
            plan.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--share")
            plan.share = std::max(1L, std::atol(value.c_str()));
        else if (option == "--rotation")
            plan.rotation = std::atol(value.c_str());
        else if (option == "--jobs")
            jobs = std::clamp(std::atoi(value.c_str()), 1, 2); // the machine has 2 cores
        else if (option == "--codes") {
            std::istringstream codes(value);
            for (std::string code; std::getline(codes, code, ',');)
                only.push_back(code);
        } else
            return usage();
    }
    // The sanitizers report through the child's standard error and stop it at the first report.
    setenv("ASAN_OPTIONS", std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "detect_leaks=1:abort_on_error=1", 1);
    setenv("UBSAN_OPTIONS", std::getenv("UBSAN_OPTIONS") ? std::getenv("UBSAN_OPTIONS") : "print_stacktrace=1:halt_on_error=1", 1);

    const auto started = std::chrono::steady_clock::now();
    std::vector<CatalogueRow> rows;
    try {
        rows = read_catalogue();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sweep: %s\n", e.what());
        return 2;
    }
    const std::vector<Awaited> awaited = awaited_requests(rows);
    if (!only.empty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const CatalogueRow &row) { return std::find(only.begin(), only.end(), row.code) == only.end(); }),
                   rows.end());
    std::vector<std::string> host_paths;
    for (const std::string &path : k_recorder_paths)
        if (path_exists(path))
            host_paths.push_back(path);

    Totals totals;
    std::atomic<size_t> next{0};
    // The pristine sandbox is made once, before the workers share it.
    reset_sandbox(Sandbox().root, SandboxProfile::NoFlash);
    auto work = [&] {
        try {
            Worker worker(awaited, plan, totals, host_paths);
            for (size_t i = next++; i < rows.size(); i = next++) {
                const auto batch_started = std::chrono::steady_clock::now();
                worker.sweep(rows[i], std::hash<std::string>{}(rows[i].code));
                if (plan.verbose)
                    std::fprintf(stderr, "%s: %.1f s\n", rows[i].code.c_str(),
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - batch_started).count());
            }
        } catch (const std::exception &e) {
            totals.add("-", std::string("the sweep itself failed: ") + e.what());
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    for (std::thread &t : workers)
        t.join();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::sort(totals.findings.begin(), totals.findings.end(),
              [](const Finding &a, const Finding &b) { return a.code < b.code; });
    for (const Finding &f : totals.findings)
        std::printf("FINDING %s %s\n", f.code.c_str(), f.what.c_str());
    std::printf("sweep: %zu codes, %ld cases (%ld inputs reached the daemon exchange), share 1/%ld rotation %ld, "
                "%zu findings, %.1f s\n",
                rows.size(), totals.cases.load(), totals.reached.load(), plan.share, plan.rotation, totals.findings.size(),
                seconds);
    return totals.findings.empty() ? 0 : 1;
}
